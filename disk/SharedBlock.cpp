/*
 * Exchanges settings and changed-drive letters between a GUI program and a service through one
 * fixed record in a locked file. Every access goes through a SharedBlockSection, which holds the
 * lock from constructor to destructor; without the lock, reads give zeros and writes do nothing.
 * The service appends letters, the listener copies them with takeAnnouncedDrives, and finishBatch
 * later removes as many as were taken. The ignore list goes the other way, with a changed flag
 * that takeIgnoreList lowers and a cut flag for text that did not fit.
 */
#include "disk/SharedBlock.h"

#include <algorithm>

#include "disk/SharedMemory.h"

namespace {

constexpr std::size_t listUnits = maxIgnoreListUnits;
// The array must hold at least one unit more than listUnits, because writeServiceSettings puts a
// closing NUL at index listUnits.
constexpr std::size_t listCapacity = sizeof(SharedBlock::ignoreList) / sizeof(char16_t);

// Gives a byte offset and no type, so the type named in each read or write must match the
// member's.
#define FIELD(name) offsetof(SharedBlock, name)

// Splits values from 0x10000 up into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits
// give 0xD83D and whose lower ten give 0xDE00. Values above 0x10FFFF are not caught here;
// ignoreListFault refuses them before it converts.
std::u16string toUtf16(const std::wstring& text) {
  std::u16string units;
  for (const wchar_t c : text) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(code);
    }
  }
  return units;
}

// Unpaired surrogates (a list cut inside a pair, or planted) are dropped.
std::wstring fromUtf16(const std::u16string& units) {
  std::wstring text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // Reverses the split: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (unit < 0xD800 || unit >= 0xE000) {
      text += static_cast<wchar_t>(unit);
    }
  }
  return text;
}

// Line feed counts as a control character here, so callers must handle it first. Carriage return
// and tab count too, which means a list with CR LF line ends is refused.
bool controlUnit(std::uint32_t unit) { return unit < 0x20 || (unit >= 0x7F && unit < 0xA0); }

bool surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit < 0xE000; }

std::wstring hexUnit(std::uint32_t unit) {
  static const wchar_t digits[] = L"0123456789ABCDEF";
  std::wstring text = L"U+";
  // Starts at the highest digit: shift 12 gives four digits, as in U+0009, and shift 20 gives six
  // for larger values.
  for (int shift = unit > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) text += digits[(unit >> shift) & 0xF];
  return text;
}

std::wstring lineFault(std::size_t line, const std::wstring& what) {
  return L"line " + std::to_wstring(line) + L" " + what;
}

}  // namespace

// An empty result means no fault, here and in both ignoreListFault functions. Both ends of the
// range are allowed.
std::wstring pollingPeriodFault(long seconds) {
  if (seconds >= 0 && seconds <= maxPollingPeriod) return {};
  return L"the polling period " + std::to_wstring(seconds) + L" s is outside 0 to " +
         std::to_wstring(maxPollingPeriod) + L" s";
}

// Reports the first fault met from the start, with line numbers from 1. The total length is tested
// last, so a bad line is named before an overlong list.
std::wstring ignoreListFault(const std::u16string& units) {
  std::size_t line = 1, lineUnits = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    // Must come before controlUnit, which would refuse the line feed.
    if (unit == u'\n') {
      ++line;
      lineUnits = 0;
      continue;
    }
    if (controlUnit(unit)) return lineFault(line, L"holds the control character " + hexUnit(unit));
    if (surrogate(unit)) {
      const bool paired = unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
      if (!paired) return lineFault(line, L"holds the unpaired surrogate " + hexUnit(unit));
      ++i;
      // The low half is counted here and the high half below, so a pair takes two units of the
      // line limit.
      ++lineUnits;
    }
    if (++lineUnits > maxIgnoreLineUnits)
      return lineFault(line, L"is longer than " + std::to_wstring(maxIgnoreLineUnits) + L" units");
  }
  if (units.size() > listUnits)
    return L"the list is " + std::to_wstring(units.size()) + L" units long, more than " + std::to_wstring(listUnits);
  return {};
}

// Checks first what the conversion would hide: two separate surrogate values could join into a
// valid-looking pair, and a value above 0x10FFFF would turn into wrong units. Everything else is
// left to the UTF-16 version.
std::wstring ignoreListFault(const std::wstring& list) {
  std::size_t line = 1;
  for (const wchar_t c : list) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code == L'\n') ++line;
    if (surrogate(code)) return lineFault(line, L"holds the unpaired surrogate " + hexUnit(code));
    if (code > 0x10FFFF) return lineFault(line, L"holds a value that is no character");
  }
  return ignoreListFault(toUtf16(list));
}

// A negative descriptor counts as a failed lock without any wait. The lock result is computed from
// fd_, so fd_ must stay declared before result_.
SharedBlockSection::SharedBlockSection(SharedMemory& memory, const BlockLockWait& wait)
    : fd_(memory.descriptor()), result_(fd_ < 0 ? BlockLockResult::failed : lockBlockFile(fd_, wait)) {
  // Done under the lock, so no other section sees the file while its size is being put right.
  if (held()) restored_ = restoreBlockFileSize(fd_, sizeof(SharedBlock));
}

SharedBlockSection::~SharedBlockSection() {
  if (held()) unlockBlockFile(fd_);
}

void SharedBlockSection::readBytes(std::size_t offset, void* out, std::size_t size) const {
  // The whole output is zeroed on failure, so a partly read value never reaches the caller; flags
  // read as false and counts as 0.
  if (!held() || !readBlockBytes(fd_, offset, out, size)) std::fill_n(static_cast<char*>(out), size, 0);
}

void SharedBlockSection::writeBytes(std::size_t offset, const void* data, std::size_t size) {
  if (held()) writeBlockBytes(fd_, offset, data, size);
}

// The count comes from a file that another process writes, and it sizes reads into arrays of 26
// letters. A stored -3 becomes 0 and 300 becomes 26.
int clampDriveCount(int count) { return std::clamp(count, 0, 26); }

namespace {

// The listener's view of guiListening inside its section; a restored block gets it back.
template <class Result>
void readListening(SharedBlockSection& block, Result& out) {
  out.held = block.held();
  out.restored = block.restored();
  // Comes before the read below, so a rebuilt block does not look to the listener like a request
  // to stop.
  if (out.restored) block.write<std::uint8_t>(FIELD(guiListening), 1);
  out.listening = block.read<std::uint8_t>(FIELD(guiListening)) != 0;
}

}  // namespace

ListenerStart startListening(SharedMemory& memory, const std::atomic<bool>& stop) {
  SharedBlockSection block(memory, BlockLockWait::whileRunning(stop));
  // stop is tested again after the wait, as it may have been set meanwhile; raising the flag then
  // would undo a stopListening.
  if (!block.held() || stop.load()) return {};
  block.write<std::uint8_t>(FIELD(guiListening), 1);
  return {true};
}

// Only copies the letters; they stay in the block until finishBatch. That call needs count, not
// the length of letters: for C, ?, D the letters are "CD" but count is 3.
AnnouncedDrives takeAnnouncedDrives(SharedMemory& memory, const std::atomic<bool>& stop) {
  SharedBlockSection block(memory, BlockLockWait::whileRunning(stop));
  AnnouncedDrives out;
  readListening(block, out);
  if (!out.held || !out.listening) return out;
  out.pollingFrequency = block.read<std::int16_t>(FIELD(pollingFrequency));
  const int count = clampDriveCount(block.read<std::int16_t>(FIELD(changedDriveCount)));
  out.count = count;
  char16_t letters[26] = {};
  block.readBytes(FIELD(changedDrives), letters, sizeof(char16_t) * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    if (letters[i] >= u'A' && letters[i] <= u'Z') out.letters += static_cast<wchar_t>(letters[i]);
  return out;
}

// taken is the number of entries to drop from the front of the list. Letters announced during the
// batch stand behind them and move to the front.
BatchDone finishBatch(SharedMemory& memory, const std::atomic<bool>& stop, int taken) {
  SharedBlockSection block(memory, BlockLockWait::whileRunning(stop));
  BatchDone out;
  readListening(block, out);
  if (!out.held || !out.listening) return out;
  // The service announces only into an empty list, so a letter it added while an empty batch
  // ran must survive that batch's end.
  const int count = clampDriveCount(block.read<std::int16_t>(FIELD(changedDriveCount)));
  // With 3 in the list and 2 taken, 1 is left, and the letter at index 2 moves to index 0. The
  // result stays at 0 if the list has become shorter than what was taken.
  const int left = std::max(0, count - std::clamp(taken, 0, 26));
  if (left > 0) {
    char16_t letters[26] = {};
    // Goes through a local array, so it does not matter that the old and new places can overlap.
    block.readBytes(FIELD(changedDrives) + sizeof(char16_t) * static_cast<std::size_t>(count - left), letters,
                    sizeof(char16_t) * static_cast<std::size_t>(left));
    block.writeBytes(FIELD(changedDrives), letters, sizeof(char16_t) * static_cast<std::size_t>(left));
  }
  block.write<std::int16_t>(FIELD(changedDriveCount), static_cast<std::int16_t>(left));
  out.pollingFrequency = block.read<std::int16_t>(FIELD(pollingFrequency));
  return out;
}

// Not a pure read: on a restored block it raises guiListening again. Without the lock listening is
// false as well, so held must be looked at first.
ListenerCheck stillListening(SharedMemory& memory, const std::atomic<bool>& stop) {
  SharedBlockSection block(memory, BlockLockWait::whileRunning(stop));
  ListenerCheck out;
  readListening(block, out);
  return out;
}

// Waits up to a deadline instead of watching a stop flag, so it can be used while the program is
// stopping. On false guiListening is left as it was.
bool stopListening(SharedMemory& memory, std::chrono::steady_clock::time_point deadline) {
  SharedBlockSection block(memory, BlockLockWait::until(deadline));
  if (!block.held()) return false;
  block.write<std::uint8_t>(FIELD(guiListening), 0);
  return true;
}

// Cuts at a unit count, which can fall inside a line or a surrogate pair; cut tells the reader to
// drop that tail. A list of exactly listUnits units is not cut.
std::u16string ignoreListUnits(const std::wstring& list, bool& cut) {
  std::u16string units = toUtf16(list);
  cut = units.size() > listUnits;
  if (cut) units.resize(listUnits);
  return units;
}

// An empty verbose and a null ignoreList leave those parts of the block alone. An empty list is
// different from a null one: it is written and announced as a change.
bool writeServiceSettings(SharedMemory& memory, std::int16_t pollingFrequency, std::optional<bool> verbose,
                          const std::wstring* ignoreList, const BlockLockWait& wait) {
  SharedBlockSection block(memory, wait);
  if (!block.held()) return false;
  block.write<std::int16_t>(FIELD(pollingFrequency), pollingFrequency);
  if (verbose) block.write<std::uint8_t>(FIELD(verbose), *verbose ? 1 : 0);
  if (ignoreList == nullptr) return true;
  bool cut = false;
  std::u16string units = ignoreListUnits(*ignoreList, cut);
  units += u'\0';
  block.writeBytes(FIELD(ignoreList), units.data(), units.size() * sizeof(char16_t));
  // Old text may remain behind the NUL of a shorter list; this fixed one ends any scan at the
  // limit.
  block.write<char16_t>(FIELD(ignoreList) + listUnits * sizeof(char16_t), u'\0');
  block.write<std::uint8_t>(FIELD(ignoreListCut), cut ? 1 : 0);
  // Raised last, so a writer that ends halfway has not announced an incomplete list.
  block.write<std::uint8_t>(FIELD(ignoreListChanged), 1);
  return true;
}

// Without the lock everything reads as zero, so held tells an unreadable block from a stopped
// service. serviceRunning is the stored flag, not a check of the process.
ServiceStatus readServiceStatus(SharedMemory& memory, const BlockLockWait& wait) {
  SharedBlockSection block(memory, wait);
  ServiceStatus out;
  out.held = block.held();
  out.serviceRunning = block.read<std::uint8_t>(FIELD(serviceRunning)) != 0;
  out.pollingFrequency = block.read<std::int16_t>(FIELD(pollingFrequency));
  out.changedDriveCount = clampDriveCount(block.read<std::int16_t>(FIELD(changedDriveCount)));
  return out;
}

// Like the functions after it, this works in the caller's section, so that several steps can run
// under one lock.
ServiceTick readServiceTick(SharedBlockSection& block) {
  ServiceTick out;
  out.pollingFrequency = block.read<std::int16_t>(FIELD(pollingFrequency));
  out.verbose = block.read<std::uint8_t>(FIELD(verbose)) != 0;
  out.serviceRunning = block.read<std::uint8_t>(FIELD(serviceRunning)) != 0;
  out.guiListening = block.read<std::uint8_t>(FIELD(guiListening)) != 0;
  out.changedDriveCount = clampDriveCount(block.read<std::int16_t>(FIELD(changedDriveCount)));
  return out;
}

// An empty optional keeps the value already in the block. Of a given polling frequency only the
// low 16 bits are stored.
void serviceStarted(SharedBlockSection& block, std::optional<std::uint32_t> pollingFrequency,
                    std::optional<std::uint32_t> verbose) {
  block.write<std::uint8_t>(FIELD(serviceRunning), 1);
  if (pollingFrequency) block.write<std::int16_t>(FIELD(pollingFrequency), static_cast<std::int16_t>(*pollingFrequency & 0xFFFF));
  if (verbose) block.write<std::uint8_t>(FIELD(verbose), *verbose != 0 ? 1 : 0);
}

// Without a change it returns nullopt and leaves fault untouched, so a caller that reuses the
// string must empty it first. A refused list also gives nullopt, with the reason in fault; an
// empty list is a valid result.
std::optional<std::wstring> takeIgnoreList(SharedBlockSection& block, std::wstring* fault) {
  if (block.read<std::uint8_t>(FIELD(ignoreListChanged)) == 0) return std::nullopt;
  std::u16string units(listCapacity, u'\0');
  block.readBytes(FIELD(ignoreList), units.data(), listCapacity * sizeof(char16_t));
  const bool cut = block.read<std::uint8_t>(FIELD(ignoreListCut)) != 0;
  // Lowered before the list is checked, so a refused list is reported once and not again on each
  // call.
  block.write<std::uint8_t>(FIELD(ignoreListChanged), 0);
  block.write<std::uint8_t>(FIELD(ignoreListCut), 0);
  // Without any NUL this is listCapacity, which is above listUnits and is refused below.
  const std::size_t end = std::find(units.begin(), units.end(), u'\0') - units.begin();
  std::wstring why;
  if (end > listUnits) {
    why = L"the list is not ended within " + std::to_wstring(listUnits) + L" units";
  } else {
    units.resize(end);
    if (cut && !units.empty()) {
      // The last line of a cut list may be only part of a pattern, and a partial pattern could
      // match other names, so it goes: "abc\nde" becomes "abc". That also removes a pair split by
      // the cut. Without a line feed the text stays as it is for the check below.
      const std::size_t lastFeed = units.rfind(u'\n');
      if (lastFeed != std::u16string::npos) units.resize(lastFeed);
    }
    why = ignoreListFault(units);
  }
  if (fault != nullptr) *fault = why;
  if (!why.empty()) return std::nullopt;
  return fromUtf16(units);
}

// Needs a held section, since the result does not tell whether the lock was there. It does not
// look for duplicates, and a letter outside A to Z would be counted but left out by
// takeAnnouncedDrives. A full list of 26 gives false and stays unchanged.
bool announceDrive(SharedBlockSection& block, wchar_t letter) {
  const int count = clampDriveCount(block.read<std::int16_t>(FIELD(changedDriveCount)));
  if (count >= 26) return false;
  block.write<char16_t>(FIELD(changedDrives) + sizeof(char16_t) * static_cast<std::size_t>(count),
                        static_cast<char16_t>(letter));
  // The count follows the letter, so it never covers a place that has not been written yet.
  block.write<std::int16_t>(FIELD(changedDriveCount), static_cast<std::int16_t>(count + 1));
  return true;
}
