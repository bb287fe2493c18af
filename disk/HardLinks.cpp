/*
 * Keeps a two-way index of links: files_ maps a file to its size and its folders' slots, folders_
 * holds each slot's files, and slots_ finds a slot by path. noteFolder compares a fresh folder
 * read with that index, updates both sides and reports the folders holding other links of a file
 * whose size changed. Passing the link limit drops the index and requests a whole read, which
 * startRun takes up. Private helpers that touch this state expect the caller to hold mutex_, which
 * is not recursive.
 */
#include "disk/HardLinks.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "framework/TextConversion.h"

namespace {

// The next tab-separated field of a line; false at the line's end.
bool nextField(std::string_view& rest, std::string_view& field) {
  // Null data marks the end, so an empty last field still counts: "a\t" gives "a", then "", then
  // false.
  if (rest.data() == nullptr) return false;
  const std::size_t tab = rest.find('\t');
  field = rest.substr(0, tab);
  rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  return true;
}

bool parseNumber(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits that fit 64 bits: "12x", "-1" and an overflowing number are
  // refused.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

void HardLinkTable::setLinkLimit(std::size_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  limit_ = limit;
}

std::size_t HardLinkTable::currentLinkLimit() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return limit_;
}

std::size_t HardLinkTable::FileKeyHash::operator()(const FileKey& key) const noexcept {
  std::uint64_t hash = key.inode * 0x9E3779B97F4A7C15ull;
  hash ^= key.device + 0x632BE59BD9B4E019ull + (hash << 6) + (hash >> 2);
  return static_cast<std::size_t>(hash);
}

HardLinkTable::Outcome HardLinkTable::noteFolder(std::wstring_view folder,
                                                 const std::vector<FolderScan::LinkedFile>& files,
                                                 std::vector<std::wstring>& changed) {
  Outcome outcome;
  std::lock_guard<std::mutex> lock(mutex_);
  if (overflowed_) {
    // Nothing known to compare with: only a whole read can tell which folders changed.
    if (!files.empty() && !wholeRun_) outcome.readWhole = askWholeRead();
    return outcome;
  }
  // Most folders hold no such file and the table knows none of them: nothing to look up.
  if (files.empty() && slots_.empty()) return outcome;
  const std::string path = wideToUtf8(folder);
  auto known = slots_.find(path);
  // A known folder read without such files goes on, so that its old links are removed below.
  if (files.empty() && known == slots_.end()) return outcome;
  const std::uint32_t slot = known != slots_.end() ? known->second : slotFor(path);
  std::vector<std::pair<FileKey, std::uint64_t>> read;
  read.reserve(files.size());
  for (const FolderScan::LinkedFile& file : files) read.emplace_back(FileKey{file.device, file.inode}, file.size);
  // Sorting puts links of one file side by side for the duplicate check and gives the order
  // set_difference needs.
  std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FileKey> found;
  found.reserve(read.size());
  for (const auto& [key, size] : read) {
    // Two links of one file in this folder are one entry.
    if (!found.empty() && found.back() == key) continue;
    found.push_back(key);
    auto [entry, added] = files_.try_emplace(key);
    FileEntry& value = entry->second;
    if (added) {
      value.size = size;
    } else if (value.size != size) {
      // With size 100 recorded for slots 0 and 2, a read of slot 0 finding 150 appends only slot
      // 2's path. A folder sharing two changed files is appended twice.
      for (const std::uint32_t other : value.folders)
        if (other != slot) changed.push_back(utf8ToWide(*folders_[other].path));
      value.size = size;
    }
    if (std::find(value.folders.begin(), value.folders.end(), slot) == value.folders.end()) {
      value.folders.push_back(slot);
      ++links_;
    }
  }
  // Links the folder no longer holds.
  std::vector<FileKey> gone;
  // Taken after slotFor, which may move folders_, and used before the new list replaces it. If the
  // folder held A and B and now holds B and C, gone is A; C was linked in the loop above.
  const std::vector<FileKey>& before = folders_[slot].files;
  std::set_difference(before.begin(), before.end(), found.begin(), found.end(), std::back_inserter(gone));
  for (const FileKey& key : gone) unlink(key, slot);
  folders_[slot].files = std::move(found);
  if (folders_[slot].files.empty()) releaseSlot(slot);
  // A table exactly at the limit is kept. During a whole run the overflow makes no request; the
  // first later read outside such a run that finds a linked file does.
  if (links_ > limit_) {
    clearLocked();
    overflowed_ = true;
    outcome.passedBound = true;
    if (!wholeRun_) outcome.readWhole = askWholeRead();
  }
  return outcome;
}

void HardLinkTable::forgetFolder(std::wstring_view folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto known = slots_.find(wideToUtf8(folder));
  if (known == slots_.end()) return;
  const std::uint32_t slot = known->second;
  // unlink changes files_ but not this folder's list, so the loop can walk it; the list is emptied
  // afterwards.
  for (const FileKey& key : folders_[slot].files) unlink(key, slot);
  folders_[slot].files.clear();
  releaseSlot(slot);
}

void HardLinkTable::startRun(bool wholeRead) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A pending request turns an ordinary run into a whole one and is used up here, so a later
  // overflow can ask again.
  wholeRun_ = wholeRead || wholeAsked_;
  wholeAsked_ = false;
  // A table that did not overflow keeps its entries, so even a whole read can still detect changed
  // sizes.
  if (wholeRun_ && overflowed_) {
    overflowed_ = false;
    clearLocked();
  }
}

void HardLinkTable::endRun() {
  std::lock_guard<std::mutex> lock(mutex_);
  wholeRun_ = false;
}

bool HardLinkTable::overflowed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return overflowed_;
}

std::size_t HardLinkTable::links() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return links_;
}

void HardLinkTable::write(std::ostream& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Slots may have gaps, so folders are renumbered densely: with slots 0 and 2 in use and 1 free,
  // they are written as 0 and 1. Skipping slots without files also avoids the null path of a free
  // one.
  std::vector<std::uint32_t> numbers(folders_.size(), 0);
  std::uint32_t next = 0;
  for (std::uint32_t slot = 0; slot < folders_.size(); ++slot) {
    if (folders_[slot].files.empty()) continue;
    numbers[slot] = next++;
    out << "folder\t" << *folders_[slot].path << '\n';
  }
  for (const auto& [key, entry] : files_) {
    out << "file\t" << key.device << '\t' << key.inode << '\t' << entry.size << '\t';
    for (std::size_t i = 0; i < entry.folders.size(); ++i) out << (i == 0 ? "" : ",") << numbers[entry.folders[i]];
    out << '\n';
  }
}

bool HardLinkTable::readLine(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string_view rest = line;
  std::string_view kind;
  nextField(rest, kind);
  if (kind == "folder") {
    std::string_view path;
    if (!nextField(rest, path) || rest.data() != nullptr || slots_.count(std::string(path)) != 0) return false;
    // The position in readSlots_ is the number file lines use, so a folder line must come before
    // the files that name it.
    readSlots_.push_back(slotFor(std::string(path)));
    return true;
  }
  if (kind != "file") return false;
  std::string_view device, inode, size, list;
  FileKey key;
  std::uint64_t bytes = 0;
  if (!nextField(rest, device) || !nextField(rest, inode) || !nextField(rest, size) || !nextField(rest, list) ||
      rest.data() != nullptr || !parseNumber(device, key.device) || !parseNumber(inode, key.inode) ||
      !parseNumber(size, bytes) || files_.count(key) != 0)
    return false;
  std::vector<std::uint32_t> slots;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::uint64_t number = 0;
    if (!parseNumber(list.substr(0, comma), number) || number >= readSlots_.size()) return false;
    const std::uint32_t slot = readSlots_[number];
    // A repeated folder would make links_ count one file and folder pair twice.
    if (std::find(slots.begin(), slots.end(), slot) != slots.end()) return false;
    slots.push_back(slot);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  // The table changes only after this last check, so a refused line leaves no trace. At a limit of
  // 100000 with 99999 links held, a file in two folders is refused.
  if (slots.empty() || links_ + slots.size() > limit_) return false;
  for (const std::uint32_t slot : slots) folders_[slot].files.push_back(key);
  links_ += slots.size();
  files_.emplace(key, FileEntry{bytes, std::move(slots)});
  return true;
}

void HardLinkTable::endReading() {
  std::lock_guard<std::mutex> lock(mutex_);
  // File lines come in hash order, while noteFolder's set_difference needs each folder's list
  // sorted.
  for (FolderEntry& folder : folders_) std::sort(folder.files.begin(), folder.files.end());
  std::vector<std::uint32_t>().swap(readSlots_);
}

std::string HardLinkTable::state() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::string(overflowed_ ? "1" : "0") + (wholeAsked_ ? " 1" : " 0");
}

bool HardLinkTable::restoreState(std::string_view text) {
  if (text.size() != 3 || text[1] != ' ') return false;
  const auto flag = [](char c, bool& value) {
    if (c != '0' && c != '1') return false;
    value = c == '1';
    return true;
  };
  bool overflowed = false, asked = false;
  if (!flag(text[0], overflowed) || !flag(text[2], asked)) return false;
  // Both digits are checked before either flag is stored, so malformed text changes nothing.
  std::lock_guard<std::mutex> lock(mutex_);
  overflowed_ = overflowed;
  wholeAsked_ = asked;
  return true;
}

// The limit and a running whole read's flag stay as they are.
void HardLinkTable::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  clearLocked();
  overflowed_ = false;
  wholeAsked_ = false;
}

void HardLinkTable::clearLocked() {
  // Swapped with empty ones: clear() would keep the buckets.
  std::unordered_map<FileKey, FileEntry, FileKeyHash>().swap(files_);
  std::vector<FolderEntry>().swap(folders_);
  std::vector<std::uint32_t>().swap(freeSlots_);
  std::unordered_map<std::string, std::uint32_t>().swap(slots_);
  std::vector<std::uint32_t>().swap(readSlots_);
  links_ = 0;
}

// The path must not be in slots_ yet: emplace would then keep the old slot number, and two slots
// would share one path. Both callers look it up first.
std::uint32_t HardLinkTable::slotFor(const std::string& path) {
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(folders_.size());
    folders_.emplace_back();
  }
  // The path is kept once, as the key; a map's keys stay where they are.
  folders_[slot].path = &slots_.emplace(path, slot).first->first;
  return slot;
}

// The slot's links must already be gone from files_; otherwise a folder that reuses the number
// would inherit them. Erasing the key leaves path dangling, hence the null.
void HardLinkTable::releaseSlot(std::uint32_t slot) {
  slots_.erase(slots_.find(*folders_[slot].path));
  folders_[slot].path = nullptr;
  std::vector<FileKey>().swap(folders_[slot].files);
  freeSlots_.push_back(slot);
}

// Updates only the file's side and the count; the caller corrects the folder's list. A file losing
// its last known link is erased, so if it turns up again it counts as new and marks no folder.
void HardLinkTable::unlink(const FileKey& key, std::uint32_t slot) {
  const auto entry = files_.find(key);
  if (entry == files_.end()) return;
  std::vector<std::uint32_t>& folders = entry->second.folders;
  const auto at = std::find(folders.begin(), folders.end(), slot);
  if (at == folders.end()) return;
  folders.erase(at);
  --links_;
  if (folders.empty()) files_.erase(entry);
}

// True only for the first request; further ones are silent until startRun or clear resets the
// flag.
bool HardLinkTable::askWholeRead() {
  if (wholeAsked_) return false;
  wholeAsked_ = true;
  return true;
}
