#pragma once
// What the engine's tests share: an owner that records the engine's events, a temporary system
// root, the process-wide volume tables emptied before and after each test, a fake GUI on the
// shared block and an engine over fixture drives.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "disk/ChangeFile.h"
#include "disk/DriveFixture.h"
#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "platform/files/OwnedFiles.h"
#include "service/ChangeWatch.h"
#include "service/ServiceFolders.h"
#include "service/SharedMemoryWriter.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

class RecordingOwner : public ChangeWatchOwner {
 public:
  void writeEventLogEntry(const std::wstring& message, WORD type) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.emplace_back(message, type);
  }
  std::vector<std::pair<std::wstring, WORD>> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // The messages of one type.
  std::vector<std::wstring> messages(WORD type) const {
    std::vector<std::wstring> out;
    for (const auto& [message, kind] : events())
      if (kind == type) out.push_back(message);
    return out;
  }
  // How many messages begin with the text.
  int count(const std::wstring& prefix) const {
    int n = 0;
    for (const auto& event : events()) n += event.first.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::wstring, WORD>> events_;
};

// Empties the volume list and every slot.
inline void clearVolumeTables() {
  volumeList().clear();
  for (std::size_t i = 0; i < volumeSlotCount; ++i) {
    VolumeSlot& volume = volumeSlots()[i];
    volume.records.clear();
    volume.root.clear();
    volume.published = 0;
    volume.owner = nullptr;
    watchSlots()[i].directory = nullptr;
    watchSlots()[i].volume = nullptr;
    resetPublication(i);
  }
}

// True once the condition holds, checked every 10 ms until the time-out.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A temporary system root with the volume tables cleared; slots get roots through useRoots.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    sys_.folder("sysroot");
    clearVolumeTables();
  }
  ~EngineTest() override { clearVolumeTables(); }

  // Gives slot i the root roots[i] (no watching).
  void useRoots(const std::vector<std::wstring>& roots) {
    volumeList() = roots;
    for (std::size_t i = 0; i < roots.size(); ++i) volumeSlots()[i].root = roots[i];
  }
  std::string dataFolder() const { return sys_ / "sysroot/ProgramData/Brelvox/Kestrix/Service"; }
  std::string changeFile(char letter) const { return dataFolder() + "/disk_" + letter + ".txt"; }
  ServiceFolder openData() {
    ServiceFolder folder;
    std::wstring why;
    EXPECT_TRUE(folder.openDataFolder(why)) << std::string(why.begin(), why.end());
    return folder;
  }

  TempTree sys_;
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", (sys_ / "sysroot").c_str()};
  RecordingOwner owner_;
};

// The GUI's side of the block, as its change listener and settings dialog use it.
class FakeGui {
 public:
  // Opens (or creates) the block; the service's shared folder must exist.
  bool open() {
    std::wstring error;
    return memory_.open_or_create(error);
  }
  void listen() { startListening(memory_, stop_); }
  // The announced letters (empty unless listening).
  std::wstring letters() { return takeAnnouncedDrives(memory_, stop_).letters; }
  // Reads and deletes the change file of a letter as the GUI does, and ends the batch.
  std::vector<ChangeFileRecord> consume(const std::wstring& folder, wchar_t letter) {
    std::string content;
    std::vector<ChangeFileRecord> records;
    if (readOwnedFile(folder, changeFileLeafName(letter), content) == OwnedFileRead::read) {
      std::istringstream in(content);
      std::string error;
      readChangeRecords(in, records, error);
      removeOwnedFile(folder, changeFileLeafName(letter));
    }
    finishBatch(memory_, stop_, allAnnounced);
    return records;
  }
  SharedMemory& memory() { return memory_; }

 private:
  SharedMemory memory_;
  std::atomic<bool> stop_{false};
};

inline std::vector<std::wstring> recordPaths(const std::vector<ChangeFileRecord>& records) {
  std::vector<std::wstring> out;
  for (const ChangeFileRecord& record : records) out.push_back(record.path + (record.flag != 0 ? L"*" : L""));
  return out;
}

// An engine over fixture drives (KESTRIX_DRIVES) with a short writer tick.
class WatchingEngine : public EngineTest {
 protected:
  // Maps the drives, binds every volume of the list and starts the engine.
  void startEngine(const std::vector<std::pair<char, std::string>>& drives = {{'T', "T"}}) {
    drives_.mapDrives(drives);
    enumerateVolumes();
    engine_ = std::make_unique<ChangeWatch>(&owner_, timing_);
    for (std::size_t i = 0; i < usedSlotCount(); ++i) {
      watchVolume(*engine_, volumeList()[i], i);
      resetPublication(i);
    }
    engine_->start();
  }
  // Waits until the writer has opened the block, then opens it as the GUI.
  void openGui() {
    ASSERT_TRUE(eventually([&] { return owner_.count(L"shm.open_or_create") > 0; }));
    ASSERT_TRUE(gui_.open());
  }
  std::vector<std::wstring> pending(std::size_t slot = 0) {
    std::lock_guard<std::mutex> lock(volumeSlots()[slot].mutex);
    std::vector<std::wstring> out;
    for (const ChangeRecord& record : volumeSlots()[slot].records) out.push_back(record.path + (record.subtree ? L"*" : L""));
    return out;
  }
  std::wstring dataFolderWide() const { return serviceDataFolderPath(); }

  DriveFixture drives_;
  FakeGui gui_;
  WriterTiming timing_{std::chrono::milliseconds(50)};
  std::unique_ptr<ChangeWatch> engine_;
};
