#pragma once
// SharedBlock: the layout of the block both programs share, and each party's step on it. The
// block is every account's (0666), so it is untrusted input: readers clamp the count of
// announced letters to 0..26 and skip letters outside 'A'..'Z', read the ignore list only up
// to its first zero unit or the end of the block, and every wait for the lock ends at the
// caller's deadline or stop flag when it gives one. Fields are read and written by offset
// under the lock (SharedBlockLock.h), so a shrunk file reads as zeros and never faults.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/SharedBlockLock.h"

class SharedMemory;

struct SharedBlock {
  std::uint32_t lock;             // 0 free, 1 held
  std::uint8_t serviceRunning;    // 1 while the service's writer thread runs
  std::uint8_t guiListening;      // 1 while a GUI's change listener runs
  std::int16_t pollingFrequency;  // seconds
  std::uint8_t verbose;
  std::uint8_t padding;
  std::uint16_t driveLetter;       // unused
  std::int16_t changedDriveCount;  // letters announced in changedDrives
  char16_t changedDrives[26];
  std::uint8_t ignoreListChanged;  // the GUI wrote a new list
  std::uint8_t ignoreListCut;      // the GUI's list did not fit
  char16_t ignoreList[5122];       // line-feed separated patterns, zero-ended, at most 1023 units
};

static_assert(offsetof(SharedBlock, serviceRunning) == 4);
static_assert(offsetof(SharedBlock, guiListening) == 5);
static_assert(offsetof(SharedBlock, pollingFrequency) == 6);
static_assert(offsetof(SharedBlock, verbose) == 8);
static_assert(offsetof(SharedBlock, driveLetter) == 10);
static_assert(offsetof(SharedBlock, changedDriveCount) == 12);
static_assert(offsetof(SharedBlock, changedDrives) == 14);
static_assert(offsetof(SharedBlock, ignoreListChanged) == 66);
static_assert(offsetof(SharedBlock, ignoreListCut) == 67);
static_assert(offsetof(SharedBlock, ignoreList) == 68);
static_assert(sizeof(SharedBlock) == 10312);

// The lock held over one mapped block for one scope, with typed access to its fields.
class SharedBlockSection {
 public:
  SharedBlockSection(SharedMemory& memory, const BlockLockWait& wait);
  ~SharedBlockSection();
  SharedBlockSection(const SharedBlockSection&) = delete;
  SharedBlockSection& operator=(const SharedBlockSection&) = delete;

  bool held() const { return blockLockHeld(result_); }
  // The file was found shorter than the block (cut by another account) and was extended with
  // zeros when the lock was taken.
  bool restored() const { return restored_; }
  BlockLockResult result() const { return result_; }

  // Field access by offset (offsetof(SharedBlock, field)); a failed read gives zeros.
  template <class T>
  T read(std::size_t offset) const {
    T value{};
    readBytes(offset, &value, sizeof value);
    return value;
  }
  template <class T>
  void write(std::size_t offset, T value) {
    writeBytes(offset, &value, sizeof value);
  }
  void readBytes(std::size_t offset, void* out, std::size_t size) const;
  void writeBytes(std::size_t offset, const void* data, std::size_t size);

 private:
  int fd_;
  BlockLockResult result_;
  bool restored_ = false;
};

// The change listener's steps. Each returns nothing useful when the lock was not taken
// (stop flag set): `held` says so. A block found cut (`restored`) has lost the listener's
// guiListening with the rest; the listener's step sets it again and goes on.
struct ListenerStart {
  bool held = false;
};
struct ListenerCheck {
  bool held = false;
  bool listening = false;
  bool restored = false;
};
// Sets guiListening to 1, unless the stop flag is found set once the lock is held (the GUI's
// exit has begun: the flag must stay as the exit leaves it).
ListenerStart startListening(SharedMemory& memory, const std::atomic<bool>& stop);

struct AnnouncedDrives {
  bool held = false;
  bool listening = false;
  bool restored = false;
  std::wstring letters;  // upper-case letters in announced order; others skipped
  int count = 0;         // entries taken (0..26), whatever they held
  int pollingFrequency = 0;
};
// Reads guiListening and, while it is set, the polling period and the first changedDriveCount
// letters (0..26).
AnnouncedDrives takeAnnouncedDrives(SharedMemory& memory, const std::atomic<bool>& stop);

struct BatchDone {
  bool held = false;
  bool listening = false;
  bool restored = false;
  int pollingFrequency = 0;  // as the block holds it
};
// Every announced entry, for a caller that ends the batch without having taken it.
constexpr int allAnnounced = 26;
// While guiListening is set: removes the first `taken` entries of changedDrives (the ones the
// batch took; any announced since stay, moved to the front) and reads the polling period.
BatchDone finishBatch(SharedMemory& memory, const std::atomic<bool>& stop, int taken);

// Reads guiListening.
ListenerCheck stillListening(SharedMemory& memory, const std::atomic<bool>& stop);

// The GUI's exit: clears guiListening when the lock comes before the deadline. True when it
// was cleared; otherwise the flag stays as it is.
bool stopListening(SharedMemory& memory, std::chrono::steady_clock::time_point deadline);

// The settings dialog: writes pollingFrequency, verbose when given and, when a list is given,
// the ignore list (at most 1023 UTF-16 units; a longer one is cut and ignoreListCut set),
// setting ignoreListChanged last. False, with nothing written, when the lock was not taken
// within the wait.
bool writeServiceSettings(SharedMemory& memory, std::int16_t pollingFrequency, std::optional<bool> verbose,
                          const std::wstring* ignoreList, const BlockLockWait& wait = BlockLockWait::forever());

struct ServiceStatus {
  bool held = false;  // the lock was taken; otherwise the rest is zero
  bool serviceRunning = false;
  int pollingFrequency = 0;
  int changedDriveCount = 0;  // clamped to 0..26
};
// The settings page's view of the block.
ServiceStatus readServiceStatus(SharedMemory& memory, const BlockLockWait& wait = BlockLockWait::forever());

// The service's steps, inside the section it holds for its tick.
struct ServiceTick {
  int pollingFrequency = 0;
  bool verbose = false;
  bool serviceRunning = false;
  bool guiListening = false;
  int changedDriveCount = 0;  // clamped to 0..26
};
// What the writer thread reads every tick.
ServiceTick readServiceTick(SharedBlockSection& block);
// At the writer thread's start: serviceRunning 1 and the settings it has stored.
void serviceStarted(SharedBlockSection& block, std::optional<std::uint32_t> pollingFrequency,
                    std::optional<std::uint32_t> verbose);
// The list when ignoreListChanged is set, up to its first zero unit (a cut list loses everything
// from its last line feed on), clearing both flags; nothing otherwise. A list that is no valid
// ignore list (ignoreListFault), or that runs past 1023 units without its zero unit, is refused:
// nothing is returned and, when fault is given, it says why.
std::optional<std::wstring> takeIgnoreList(SharedBlockSection& block, std::wstring* fault = nullptr);
// Appends a letter to changedDrives; false when 26 are already announced.
bool announceDrive(SharedBlockSection& block, wchar_t letter);

// The values the block may carry, which both programs and the settings dialog hold to. Every
// account may write the block, so a value outside them is refused, never clamped or stored.
constexpr int maxPollingPeriod = 600;       // seconds; 0 publishes at every tick
constexpr std::size_t maxIgnoreListUnits = 1023;
constexpr std::size_t maxIgnoreLineUnits = 255;
// Why a polling period is not valid (0 to maxPollingPeriod seconds); empty when it is.
std::wstring pollingPeriodFault(long seconds);
// Why a text is not a valid ignore list; empty when it is. Valid: no control character but the
// line feed, no unpaired surrogate, each line at most 255 UTF-16 units and the whole at most
// 1023. The wide form counts its characters as they are sent (UTF-16); a surrogate or a value
// past U+10FFFF in it is unpaired.
std::wstring ignoreListFault(const std::u16string& units);
std::wstring ignoreListFault(const std::wstring& list);

// The count of announced letters as a reader takes it: 0..26.
int clampDriveCount(int count);
// The UTF-16 units of an ignore list as written into the block (cut to 1023) and whether it
// was cut.
std::u16string ignoreListUnits(const std::wstring& list, bool& cut);
