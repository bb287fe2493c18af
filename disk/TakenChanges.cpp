/*
 * Stores taken batches as numbered text files and tracks, per drive letter, how far the account
 * has followed the published numbers. At start loadNumbers and readKept restore both; afterwards
 * observe decides whether a drive must be read whole, keep writes a batch and applied marks its
 * file as removable. A save calls hold before and saved after the cache is written: the snapshot
 * limits what is deleted, so a batch applied in between waits for the next save.
 */
#include "disk/TakenChanges.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>

#include "disk/DiskLog.h"
#include "framework/TextConversion.h"
#include "platform/base/RegularFiles.h"

namespace {

constexpr const char* keptPrefix = "kept_";
constexpr const char* keptSuffix = ".txt";
constexpr const char* numbersName = "numbers.txt";

// The sequence number of a kept batch's file name ("kept_0000000042.txt"), or nullopt.
std::optional<std::uint64_t> keptSequence(const std::string& name) {
  // At least one character must stand between the two ends: "kept_7.txt" has 10 characters against
  // 5 + 4, leaving "7". A leftover temporary ending in ".txt.new" fails the suffix test and is
  // ignored.
  const std::size_t prefix = std::strlen(keptPrefix), suffix = std::strlen(keptSuffix);
  if (name.size() <= prefix + suffix || name.compare(0, prefix, keptPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, keptSuffix) != 0)
    return std::nullopt;
  return parsePublicationNumber(name.substr(prefix, name.size() - prefix - suffix));
}

// Makes the folder and its missing parents, for the owner alone.
void makePrivateFolders(const std::string& path) {
  // For "/a/b" this makes "/a", then "/a/b" once no slash is left. Results of mkdir are ignored
  // because existing folders fail too; a real failure shows when the file is written.
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    ::mkdir(path.substr(0, at).c_str(), 0700);
    if (at == std::string::npos) return;
  }
}

std::string keptName(std::uint64_t sequence) {
  std::string digits = std::to_string(sequence);
  // Padding keeps names in numeric order in a plain listing. A number longer than ten digits stays
  // whole, and readKept sorts by value anyway.
  if (digits.size() < 10) digits.insert(0, 10 - digits.size(), '0');
  return keptPrefix + digits + keptSuffix;
}

// One line without its end (LF, one CR before it dropped); false at the end of the text.
bool takeLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool keptDriveLetter(const std::string& text, wchar_t& letter) {
  if (text.size() != 1 || text[0] < 'A' || text[0] > 'Z') return false;
  letter = static_cast<wchar_t>(text[0]);
  return true;
}

}  // namespace

// Letter C with number 17 gives the lines "C" and "17", then the batch unchanged; parseKeptBatch
// takes the same two lines off again.
std::string keptBatchText(wchar_t letter, std::optional<std::uint64_t> number, const std::string& batch) {
  return std::string(1, static_cast<char>(letter)) + "\r\n" + (number ? std::to_string(*number) : "-") + "\r\n" +
         batch;
}

bool parseKeptBatch(const std::string& text, TakenChanges::Kept& kept) {
  std::istringstream in(text);
  std::string letter, number;
  if (!takeLine(in, letter) || !keptDriveLetter(letter, kept.letter) || !takeLine(in, number)) return false;
  if (number != "-") {
    kept.number = parsePublicationNumber(number);
    if (!kept.number) return false;
  }
  std::string error;
  // A fault in the records still counts as success, since the intact head tells which drive has to
  // be read whole.
  kept.malformed = !readChangeRecords(in, kept.records, error);
  return true;
}

std::size_t TakenChanges::slot(wchar_t letter) {
  // Anything but a capital A to Z shares slot 26, which hold leaves out of the saved numbers.
  return letter >= L'A' && letter <= L'Z' ? static_cast<std::size_t>(letter - L'A') : 26;
}

void TakenChanges::setFolder(const std::string& hostFolder) {
  std::lock_guard<std::mutex> lock(mutex_);
  folder_ = hostFolder;
}

void TakenChanges::loadNumbers() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Drive& drive : drives_) drive = Drive{Standing::stale, 0, false};
  if (folder_.empty()) return;
  std::string content;
  const RegularFileOpen outcome = readRegularFile(folder_ + "/" + numbersName, false, content);
  if (outcome == RegularFileOpen::missing) return;
  // Lines are parsed into a copy, so damage found halfway leaves every drive stale instead of some
  // known and some not.
  std::array<Drive, 27> read = drives_;
  std::istringstream in(content);
  bool damaged = outcome != RegularFileOpen::opened;
  for (std::string line; !damaged && takeLine(in, line);) {
    wchar_t letter = 0;
    // "C 17" gives the number from its third character on. A line too short for that, even an
    // empty one, makes the whole file damaged.
    const std::optional<std::uint64_t> number =
        line.size() > 2 && line[1] == ' ' ? parsePublicationNumber(line.substr(2)) : std::nullopt;
    if (!keptDriveLetter(line.substr(0, 1), letter) || !number) {
      damaged = true;
      break;
    }
    read[slot(letter)] = Drive{Standing::known, *number, false};
  }
  if (damaged) {
    diskLog(DiskLogKind::brown, L"The file " + utf8ToWide(folder_ + "/" + numbersName) +
                                    L" is damaged: drives whose changes another account's program may have taken "
                                    L"are read whole");
    return;
  }
  drives_ = read;
}

void TakenChanges::setFresh(wchar_t letter) {
  std::lock_guard<std::mutex> lock(mutex_);
  drives_[slot(letter)] = Drive{};
}

void TakenChanges::setAllFresh() {
  std::lock_guard<std::mutex> lock(mutex_);
  drives_.fill(Drive{});
}

void TakenChanges::setKnown(wchar_t letter, std::uint64_t number) {
  std::lock_guard<std::mutex> lock(mutex_);
  drives_[slot(letter)] = Drive{Standing::known, number, false};
}

TakenChanges::Standing TakenChanges::standing(wchar_t letter) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return drives_[slot(letter)].standing;
}

std::vector<TakenChanges::Kept> TakenChanges::readKept() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<std::uint64_t, std::string>> names;
  if (DIR* folder = folder_.empty() ? nullptr : ::opendir(folder_.c_str())) {
    while (const dirent* entry = ::readdir(folder))
      if (const std::optional<std::uint64_t> sequence = keptSequence(entry->d_name))
        names.emplace_back(*sequence, entry->d_name);
    ::closedir(folder);
  }
  std::sort(names.begin(), names.end());
  std::vector<Kept> batches;
  for (const auto& [sequence, name] : names) {
    // Raised for unreadable files as well, so a new batch sorts after everything found here.
    next_ = std::max(next_, sequence + 1);
    Kept kept;
    std::string content;
    // A failed parse may have filled part of kept, so it is reset; letter 0 then marks the batch
    // as unreadable while its name is still returned.
    if (readRegularFile(folder_ + "/" + name, false, content) != RegularFileOpen::opened ||
        !parseKeptBatch(content, kept))
      kept = Kept{};
    kept.name = name;
    batches.push_back(std::move(kept));
  }
  return batches;
}

bool TakenChanges::observe(wchar_t letter, std::optional<std::uint64_t> published, bool taking, bool serviceRunning) {
  std::lock_guard<std::mutex> lock(mutex_);
  Drive& drive = drives_[slot(letter)];
  if (!published) {
    // Only the first miss in a row returns true, or each poll would ask for another whole read.
    // The drive's standing and number stay as they were.
    if (!serviceRunning || drive.missingSeen) return false;
    drive.missingSeen = true;
    return true;
  }
  drive.missingSeen = false;
  const std::uint64_t number = *published;
  bool whole = drive.standing == Standing::stale;
  // With 17 known, 17 and 18 are in order, while 16 or 19 means a whole read. If 18 is seen but
  // not taken, 17 stays recorded, so a later 19 reveals the gap.
  if (drive.standing == Standing::known) whole = number < drive.number || number > drive.number + 1;
  // A number one past the account's own that this GUI does not take is a batch still on its
  // way to it (or taken elsewhere, which the next number shows).
  if (whole || taking || drive.standing != Standing::known) drive = Drive{Standing::known, number, false};
  return whole;
}

std::string TakenChanges::keep(wchar_t letter, std::optional<std::uint64_t> number, const std::string& batch) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (folder_.empty()) return {};
  const std::string text = keptBatchText(letter, number, batch);
  makePrivateFolders(folder_);
  // A name counts as free only when the check reports ENOENT; otherwise the next number is tried,
  // up to 100 times. A failed write ends the loop at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = keptName(next_++);
    const std::string path = folder_ + "/" + name;
    // A name left by another copy of the program is never replaced.
    if (::access(path.c_str(), F_OK) == 0 || errno != ENOENT) continue;
    if (replaceFileDurably(path, path + ".new", text, 0600)) return name;
    break;
  }
  if (!keepFailureLogged_) {
    keepFailureLogged_ = true;
    diskLog(DiskLogKind::brown, L"Taken changes cannot be kept in " + utf8ToWide(folder_) + L" (" +
                                    utf8ToWide(std::strerror(errno)) +
                                    L"): a program ended before its next save loses them");
  }
  return {};
}

void TakenChanges::applied(const std::string& name) {
  // keep returns an empty name when nothing was stored, so there is no file to remove later.
  if (name.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  applied_.push_back(name);
}

TakenChanges::Held TakenChanges::hold() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Held held;
  // Copied, not moved: if the save fails, the names are still there for the next one.
  held.names = applied_;
  // Fresh and stale drives are left out, so loadNumbers makes them stale at the next start.
  for (std::size_t i = 0; i < 26; ++i)
    if (drives_[i].standing == Standing::known)
      held.numbers += std::string(1, static_cast<char>('A' + i)) + " " + std::to_string(drives_[i].number) + "\r\n";
  return held;
}

bool TakenChanges::saved(const Held& held, const std::string& cacheFolder) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string numbers = cacheFolder + "/" + numbersName;
  // The numbers go first. Ending between the two steps leaves batches that are merely applied
  // again, whereas the reverse order could leave an old number with its batches gone.
  if (!replaceFileDurably(numbers, numbers + ".new", held.numbers, 0600)) return false;
  for (const std::string& name : held.names) {
    ::unlink((folder_ + "/" + name).c_str());
    // The name is dropped even if the unlink failed; such a file is picked up again by readKept.
    applied_.erase(std::remove(applied_.begin(), applied_.end(), name), applied_.end());
  }
  return true;
}
