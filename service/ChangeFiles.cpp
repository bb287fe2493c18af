/*
 * Moves a volume's change records between the set in its slot and a file in the service's folder,
 * and keeps the volume's publication count in a second file. Saving writes the set in its sort
 * order and takes the written records out only when a limit is given. Loading brings the file's
 * records into the set and then deletes the file, while the count's file stays in place. Failures
 * go to the engine's reports, except that a change file that cannot be deleted raises an
 * exception.
 */
#include "service/ChangeFiles.h"

#include <array>
#include <atomic>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "disk/ChangeFile.h"
#include "framework/TextConversion.h"
#include "service/ChangeWatch.h"
#include "service/ServiceFolders.h"
#include "service/ServiceSettings.h"

namespace {

constexpr std::size_t collapseAbove = 1000;

void reportRemoved(ChangeWatch& engine, const std::wstring& path) {
  engine.reportWarning(L"Removed an item that was not the service's change file:\n" + path + L"\n");
}

// A folder under a change file's or a numbering file's name is reported once until the name
// is free again.
std::array<std::atomic<bool>, volumeSlotCount> folderReported{};
std::array<std::atomic<bool>, volumeSlotCount> numberFolderReported{};

void reportFolder(ChangeWatch& engine, std::size_t slot, const std::wstring& path) {
  // exchange sets the flag and returns its old value in one step, so only the first call after a
  // reset reports.
  if (folderReported[slot].exchange(true)) return;
  engine.reportErrorPath(L"A folder has the name of the change file; the volume's records stay in memory", path);
}

// Uses its own flags, so a folder under the change file's name does not silence the report about
// the count's file.
void reportNumberFolder(ChangeWatch& engine, std::size_t slot, const std::wstring& path) {
  if (numberFolderReported[slot].exchange(true)) return;
  engine.reportErrorPath(L"A folder has the name of the publication count; the volume is not published", path);
}

// Writes one of the slot's files; the failures reported. True when the file holds the bytes.
bool writeReported(ChangeWatch& engine, const ServiceFolder& folder, const std::string& name, const std::wstring& path,
                   const std::string& bytes, void (*onFolder)(ChangeWatch&, std::size_t, const std::wstring&),
                   std::size_t slot) {
  bool removed = false;
  std::wstring why;
  switch (writeServiceFile(folder, name, bytes, removed, why)) {
    case ServiceFileWrite::written:
      break;
    case ServiceFileWrite::folder:
      // The callback supplies the message and the once-only flag that belong to the file being
      // written.
      onFolder(engine, slot, path);
      return false;
    case ServiceFileWrite::notOpened:
      engine.reportErrorPath(L"Failed to open file for writing", path + L" (" + why + L")");
      return false;
    case ServiceFileWrite::failed:
      engine.reportErrorPath(L"Failed to write file", path + L" (" + why + L")");
      return false;
  }
  if (removed) reportRemoved(engine, path);
  return true;
}


std::string leafName(wchar_t letter) { return wideToUtf8(changeFileLeafName(letter)); }

// The records read before the first fault; fault names it (empty when none).
std::vector<ChangeFileRecord> parse(const std::string& content, const std::wstring& file, std::wstring& fault) {
  std::vector<ChangeFileRecord> records;
  std::istringstream in(content);
  std::string error;
  if (!readChangeRecords(in, records, error)) fault = L"Error in loading data from " + file + L": " + utf8ToWide(error);
  // A time of 0 is a fault even where the reader accepted the line. Times 5, 0, 7 leave one
  // record, and the text set here replaces one from the reader, whose fault came after the records
  // it delivered.
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].time != 0) continue;
    fault = L"Error in loading data from " + file + L": " + records[i].path + L", 0";
    records.resize(i);
    break;
  }
  return records;
}

}  // namespace

std::int64_t nowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool saveChanges(ChangeWatch& engine, const ServiceFolder& folder, std::size_t slot, std::size_t limit) {
  VolumeSlot& volume = volumeSlots()[slot];
  if (volume.root.empty()) return false;
  const std::wstring path = changeFileName(folder.path(), volume.root[0]);
  ChangeRecordSet& set = volume.records;
  // The collapse alters the set itself and stays in effect even if the write then fails. With
  // limit 0 it starts at 1001 records, with limit 100 at 101.
  if ((limit != 0 && set.size() > limit) || set.size() > collapseAbove) collapseChanges(set);
  std::vector<ChangeFileRecord> written;
  written.reserve(limit != 0 ? std::min(limit, set.size()) : set.size());
  auto rest = set.begin();
  // Leaves rest at the first record not written: with limit 100 and 250 records in the set, 100
  // are written and 150 remain from rest on.
  for (; rest != set.end() && (limit == 0 || written.size() < limit); ++rest) {
    std::int64_t time = rest->time;
    if (time == 0) {
      engine.reportError(L"error in save : " + rest->path + L", 0");
      // Only the written copy gets the current time; the record in the set keeps its 0. A 0 in the
      // file would make parse stop at this record when the file is loaded.
      time = nowSeconds();
    }
    written.push_back({rest->path, time, rest->subtree ? 1 : 0});
  }
  std::ostringstream bytes;
  writeChangeRecords(bytes, written);
  // Must come before the erase below: a failed write returns here with the records still in the
  // set, ready for another attempt.
  if (!writeReported(engine, folder, leafName(volume.root[0]), path, bytes.str(), reportFolder, slot)) return false;
  // The file was written, so no folder holds the name any more; one that appears later is reported
  // anew.
  folderReported[slot].store(false);
  const std::size_t total = set.size();
  const std::size_t left = static_cast<std::size_t>(std::distance(rest, set.end()));
  // Erasing from the front up to rest removes exactly the written records. Without a limit they
  // stay in the set, and a later save writes them again.
  if (limit != 0) set.erase(set.begin(), rest);
  if (serviceVerbose.load()) {
    std::wstring text = L"Saved " + std::to_wstring(total - left) + L" out of " + std::to_wstring(total) +
                        L" records in " + path;
    if (limit != 0) text += L" (limit " + std::to_wstring(limit) + L")";
    if (left != 0) text += L"\n" + std::to_wstring(left) + L" records left in the set";
    engine.reportInfo(text);
  }
  return true;
}

void loadChanges(ChangeWatch& engine, const ServiceFolder& folder, std::size_t slot, LoadMode mode) {
  VolumeSlot& volume = volumeSlots()[slot];
  // Comes before the root check, so a slot without a volume ends up with an empty set too.
  if (mode == LoadMode::replace) volume.records.clear();
  if (volume.root.empty()) return;
  const std::wstring path = changeFileName(folder.path(), volume.root[0]);
  const std::string name = leafName(volume.root[0]);
  std::string content;
  std::wstring why;
  switch (readServiceFile(folder, name, content, why)) {
    case ServiceFileRead::read:
      break;
    case ServiceFileRead::missing:
      return;
    case ServiceFileRead::folder:
      reportFolder(engine, slot, path);
      return;
    case ServiceFileRead::removed:
      reportRemoved(engine, path);
      return;
    case ServiceFileRead::failed:
      engine.reportErrorPath(L"Failed to read file (" + why + L")", path);
      return;
  }
  std::wstring fault;
  const std::vector<ChangeFileRecord> records = parse(content, path, fault);
  for (const ChangeFileRecord& record : records) {
    if (mode == LoadMode::merge) {
      mergeChange(volume.records, record.path, record.time, record.flag != 0);
    } else if (volume.records.find(std::wstring_view(record.path)) == volume.records.end()) {
      volume.records.insert(ChangeRecord{record.path, record.flag != 0, record.time, record.path.size()});
    }
  }
  if (!fault.empty()) {
    // What the file held past its fault is unknown: the whole volume counts as changed.
    engine.reportError(fault);
    // Merging also covers a root record that is already in the set: it gains the subtree flag and
    // the later time.
    mergeChange(volume.records, volume.root, nowSeconds(), true);
  }
  // Deletes only after the records are in the set, so a failure here loses none of them: the
  // exception leaves the set filled.
  if (!removeServiceFile(folder, name, why)) throw std::runtime_error("remove: " + wideToUtf8(why) + ": " + wideToUtf8(path));
  if (!records.empty() && serviceVerbose.load())
    engine.reportInfo(L"Loaded " + std::to_wstring(records.size()) + L" records from " + path);
}

void loadPublicationNumber(ChangeWatch& engine, const ServiceFolder& folder, std::size_t slot) {
  VolumeSlot& volume = volumeSlots()[slot];
  // The count is 0 on every way out that does not read a valid number, including a folder under
  // the name or a failed read.
  volume.published = 0;
  if (volume.root.empty()) return;
  const std::string name = wideToUtf8(publicationNumberLeafName(volume.root[0]));
  const std::wstring path = folder.path() + L"\\" + utf8ToWide(name);
  std::string content;
  std::wstring why;
  switch (readServiceFile(folder, name, content, why)) {
    case ServiceFileRead::read:
      if (const std::optional<std::uint64_t> number = parsePublicationNumber(content)) {
        volume.published = *number;
        return;
      }
      engine.reportErrorPath(L"The publication count is not a number; it starts again at 0", path);
      break;
    case ServiceFileRead::missing:
      break;
    case ServiceFileRead::folder:
      reportNumberFolder(engine, slot, path);
      // Leaves without writing, as does a failed read below; the cases that break go on to write a
      // fresh file holding 0.
      return;
    case ServiceFileRead::removed:
      reportRemoved(engine, path);
      break;
    case ServiceFileRead::failed:
      engine.reportErrorPath(L"Failed to read file (" + why + L")", path);
      return;
  }
  savePublicationNumber(engine, folder, slot, 0);
}

bool savePublicationNumber(ChangeWatch& engine, const ServiceFolder& folder, std::size_t slot, std::uint64_t number) {
  VolumeSlot& volume = volumeSlots()[slot];
  if (volume.root.empty()) return false;
  const std::string name = wideToUtf8(publicationNumberLeafName(volume.root[0]));
  const std::wstring path = folder.path() + L"\\" + utf8ToWide(name);
  if (!writeReported(engine, folder, name, path, publicationNumberText(number), reportNumberFolder, slot)) return false;
  numberFolderReported[slot].store(false);
  // Set only once the file holds the number, so a failed write leaves the slot's count unchanged.
  volume.published = number;
  return true;
}
