#include "service/SharedMemoryWriter.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <stdexcept>

#include <boost/interprocess/exceptions.hpp>

#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "framework/TextConversion.h"
#include "platform/drives/Environment.h"
#include "service/ChangeFiles.h"
#include "service/ChangeWatch.h"
#include "service/IgnorePatterns.h"
#include "service/ServiceFolders.h"
#include "service/ServiceSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t publicationLimit = 300;
// How long a stopping engine waits for a lock another process holds.
constexpr std::chrono::milliseconds stopLockWait{500};

// The last single path a slot published, and the opportunities it still waits.
struct PublicationMemory {
  std::wstring lastSingle;
  int countdown = 0;
};
std::array<PublicationMemory, volumeSlotCount> publications;

// Whether a slot with records publishes at this opportunity; updates its memory.
bool publishes(PublicationMemory& memory, const ChangeRecordSet& records) {
  if (records.size() > 1) {
    memory.lastSingle.clear();
    memory.countdown = 0;
    return true;
  }
  const std::wstring& path = records.begin()->path;
  if (path != memory.lastSingle) {
    memory.lastSingle = path;
    memory.countdown = 3;
    return true;
  }
  if (memory.countdown < 1) {
    memory.countdown = 3;
    return true;
  }
  --memory.countdown;
  return false;
}

std::wstring folderNote() {
  const std::wstring folder = commonAppDataFolder();
  return folder.empty() ? std::wstring() : L" (" + folder + L")";
}

// Every account may write the block: a block found cut, or with serviceRunning cleared while
// the service runs, is mended (the writer ends only when its engine stops) and reported once
// for each time it was found so.
void mendDamage(ChangeWatch& engine, SharedBlockSection& block, const ServiceTick& state) {
  if (block.restored()) {
    engine.reportWarning(L"The shared block was cut by another process; it is restored to its size");
  } else if (!state.serviceRunning) {
    engine.reportWarning(L"The shared block was cleared by another process; the service marks itself running again");
  } else {
    return;
  }
  block.write<std::uint8_t>(offsetof(SharedBlock, serviceRunning), 1);
}

// The polling period in force follows the block: a valid value is taken and said once with the
// one it replaces; an invalid one is refused, said once, and the block gets the period in force
// back, so the GUIs read what the service uses. At the start (nothing in force) a valid value
// is taken silently and an invalid one gives way to 0, a new block's period.
void followPollingPeriod(ChangeWatch& engine, SharedBlockSection& block, int value, std::optional<int>& period) {
  if (period && value == *period) return;
  const std::wstring fault = pollingPeriodFault(value);
  if (fault.empty()) {
    if (period) {
      engine.reportInfo(L"Polling period taken from the shared block: " + std::to_wstring(value) + L" s (was " +
                        std::to_wstring(*period) + L" s)");
    }
    period = value;
    return;
  }
  period = period.value_or(0);
  engine.reportWarning(L"Polling period in the shared block refused: " + fault + L"; the service keeps " +
                       std::to_wstring(*period) + L" s");
  block.write<std::int16_t>(offsetof(SharedBlock, pollingFrequency), static_cast<std::int16_t>(*period));
}

// The writer's count of ticks: since its start (total) and since its last publication.
struct TickCount {
  int sincePublication = 0;
  int total = 0;
  std::atomic<int>& lastPublication;  // the total at the last publication
};

// One tick under the lock; true when the thread ends normally.
bool tick(ChangeWatch& engine, SharedBlockSection& block, RegKey* key, bool stopping, TickCount& ticks,
          std::optional<int>& period) {
  const ServiceTick state = readServiceTick(block);
  serviceVerbose.store(state.verbose);
  followPollingPeriod(engine, block, state.pollingFrequency, period);
  // The stop flag is set before the stop clears serviceRunning, so it is read again here.
  if (stopping || engine.stopping().load()) {
    if (key != nullptr) saveServiceSettings(*key, block);
    block.write<std::uint8_t>(offsetof(SharedBlock, serviceRunning), 0);
    return true;
  }
  mendDamage(engine, block, state);
  takeIgnoreList(engine, key, block);
  ++ticks.sincePublication;
  ++ticks.total;
  if (state.guiListening && state.changedDriveCount == 0 && ticks.sincePublication >= 2 * *period) {
    engine.publish(block);
    ticks.sincePublication = 0;
    ticks.lastPublication.store(ticks.total);
  }
  return false;
}

// The lock while the engine runs: a wait past the report time is said once (another account
// holds the lock, and nothing is delivered meanwhile), then the wait goes on.
BlockLockResult takeRunningLock(ChangeWatch& engine, std::optional<SharedBlockSection>& section, SharedMemory& memory,
                                std::chrono::milliseconds reportAfter) {
  const auto reportAt = Clock::now() + reportAfter;
  section.emplace(memory, BlockLockWait{reportAt, &engine.stopping()});
  if (section->result() != BlockLockResult::timedOut) return section->result();
  section.reset();
  engine.reportWarning(L"The shared block's lock has been held elsewhere for over " +
                       std::to_wstring(reportAfter.count() / 1000) +
                       L" s; nothing is delivered to the GUI until it is released");
  section.emplace(memory, BlockLockWait::whileRunning(engine.stopping()));
  return section->result();
}

// The ticks until the normal end; failures propagate.
void writerLoop(ChangeWatch& engine, SharedMemory& memory, RegKey* key, const WriterTiming& timing,
                std::atomic<int>& lastPublication) {
  TickCount ticks{0, 0, lastPublication};
  std::optional<int> period;
  lastPublication.store(0);
  for (;;) {
    const bool stopping = engine.stopping().load();
    {
      std::optional<SharedBlockSection> block;
      if (stopping) {
        block.emplace(memory, BlockLockWait::until(Clock::now() + stopLockWait));
      } else {
        takeRunningLock(engine, block, memory, timing.lockHeldReport);
      }
      if (block->result() == BlockLockResult::stopped) continue;
      if (block->result() == BlockLockResult::timedOut) {
        engine.reportWarning(L"The shared block's lock is held elsewhere; the service settings are not saved");
        return;
      }
      if (!block->held()) throw std::runtime_error("the shared block's lock cannot be taken");
      if (tick(engine, *block, key, stopping, ticks, period)) return;
    }
    engine.sleepUnlessStopping(Clock::now() + timing.tick);
  }
}

}  // namespace

void resetPublication(std::size_t slot) {
  if (slot < volumeSlotCount) publications[slot] = PublicationMemory();
}

int openSharedBlock(SharedMemory& memory, ChangeWatch& engine, std::unique_ptr<RegKey>& key) {
  try {
    key = openServiceKey();
    // The block is opened only in a folder no one else can write: one where another account
    // could have planted a link or a file under the block's name is refused.
    ServiceFolder shared;
    std::wstring error;
    if (!shared.openSharedFolder(error) || !memory.open_or_create(error, shared.descriptor()) ||
        memory.base() == nullptr) {
      std::wstring text = L"Error in SharedMemoryWriter thread : failed to open or create shared memory";
      if (!error.empty()) text += L" " + error;
      engine.reportError(text + folderNote());
      return 1;
    }
    engine.reportInfo(L"shm.open_or_create : " + folderNote());
    SharedBlockSection block(memory, BlockLockWait::whileRunning(engine.stopping()));
    if (block.result() == BlockLockResult::stopped) return 0;
    if (!block.held()) throw std::runtime_error("the shared block's lock cannot be taken");
    if (key) {
      const std::wstring refused = loadServiceSettings(*key, block);
      if (!refused.empty()) engine.reportWarning(L"Stored polling period refused: " + refused);
    } else {
      serviceStarted(block, std::nullopt, std::nullopt);
      serviceVerbose.store(readServiceTick(block).verbose);
    }
    return 0;
  } catch (const std::exception& error) {
    engine.reportError(L"Error in SharedMemoryWriter thread : " + utf8ToWide(error.what()));
  } catch (...) {
    engine.reportError(L"Error in SharedMemoryWriter thread");
  }
  return 1;
}

void takeIgnoreList(ChangeWatch& engine, RegKey* key, SharedBlockSection& block) {
  std::wstring fault;
  const std::optional<std::wstring> list = takeIgnoreList(block, &fault);
  if (!fault.empty()) {
    engine.reportWarning(L"Ignore list in the shared block refused: " + fault + L"; the list in force stays");
    return;
  }
  if (!list) return;
  const std::wstring was = ignoreListInForce();
  if (key != nullptr) key->SetValue("IgnoreList", wxString(*list));
  setIgnorePatterns(*list);
  if (*list != was) engine.reportInfo(L"Ignore list taken from the shared block: \"" + *list + L"\" (was \"" + was + L"\")");
}

int sharedMemoryWriter(ChangeWatch& engine) {
  SharedMemory memory;
  std::unique_ptr<RegKey> key;
  if (openSharedBlock(memory, engine, key) != 0) return 1;
  int result = 0;
  try {
    writerLoop(engine, memory, key.get(), engine.writerTiming_, engine.lastPublicationTick_);
    return 0;
  } catch (const std::exception& error) {
    engine.reportError(L"Error in SharedMemoryWriter thread : " + utf8ToWide(error.what()));
    result = 2;
  } catch (...) {
    engine.reportError(L"Unknown error in SharedMemoryWriter thread");
    result = 3;
  }
  engine.reportError(L"SharedMemoryWriter thread has stopped abnormally");
  return result;
}

void ChangeWatch::publish(SharedBlockSection& block) {
  if (readServiceTick(block).changedDriveCount != 0) return;
  ServiceFolder folder;
  std::wstring why;
  if (!folder.openDataFolder(why)) return;
  for (std::size_t i = 0; i < usedSlotCount(); ++i) {
    VolumeSlot& volume = volumeSlots()[i];
    if (volume.root.empty()) continue;
    std::lock_guard<std::mutex> lock(volume.mutex);
    loadChanges(*this, folder, i, LoadMode::merge);
    if (volume.records.empty() || !publishes(publications[i], volume.records)) continue;
    // The count goes up only with a batch written: a GUI that finds it more than one past the
    // last batch it took reads the drive whole. A count that cannot be written keeps the batch
    // unannounced; the next publication takes its file back.
    if (saveChanges(*this, folder, i, publicationLimit) && savePublicationNumber(*this, folder, i, volume.published + 1))
      announceDrive(block, volume.root[0]);
  }
}

void ChangeWatch::clearServiceRunning() {
  try {
    SharedMemory memory;
    ServiceFolder shared;
    std::wstring error;
    if (!shared.openSharedFolder(error) || !memory.open(error, shared.descriptor())) {
      std::wstring text = L"Cannot open shared memory when stopping ChangeWatch";
      if (!error.empty()) text += L" - " + error;
      reportWarning(text);
      return;
    }
    SharedBlockSection block(memory, BlockLockWait::until(Clock::now() + stopLockWait));
    if (!block.held()) {
      reportWarning(L"Cannot take the shared block's lock when stopping ChangeWatch");
      return;
    }
    block.write<std::uint8_t>(offsetof(SharedBlock, serviceRunning), 0);
  } catch (const boost::interprocess::interprocess_exception& error) {
    reportError(utf8ToWide(error.what()));
  } catch (...) {
    reportError(L"ChangeWatch::stop error");
  }
}
