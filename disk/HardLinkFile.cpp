// Files with several hard links in the disk store: what each read finds goes to the drive's
// table, a size changed marks the folders of the file's other links, and the tables are kept
// in "hardlinks.txt" beside the cache, so a cached start still knows them.
//
// The file: "Kestrix hard links 1", then for each drive with a graph a line "drive\t<root>\t
// <volume serial>\t<table state>" followed by its table's lines, then "end". Lines end in LF;
// a CR before it is stripped.
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "disk/ChangeIntake.h"
#include "disk/DiskLog.h"
#include "disk/DiskPanelLink.h"
#include "disk/GlobalData.h"
#include "framework/TextConversion.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "platform/base/RegularFiles.h"
#include "platform/drives/Paths.h"

namespace {

constexpr char linksHeader[] = "Kestrix hard links 1";

bool isPathSeparator(wchar_t unit) { return unit == L'\\' || unit == L'/'; }

// The folder of a scan's path below its drive's root ("C:\a\b" is "a\b"; the root is "").
std::wstring_view belowRoot(const std::wstring& root, const std::wstring& path) {
  std::wstring_view drive(root);
  while (!drive.empty() && isPathSeparator(drive.back())) drive.remove_suffix(1);
  std::wstring_view folder(path);
  if (folder.size() >= drive.size() && folder.compare(0, drive.size(), drive) == 0) folder.remove_prefix(drive.size());
  while (!folder.empty() && isPathSeparator(folder.front())) folder.remove_prefix(1);
  while (!folder.empty() && isPathSeparator(folder.back())) folder.remove_suffix(1);
  return folder;
}

std::wstring linksFilePath(const std::wstring& folder) { return folder + L"/hardlinks.txt"; }

}  // namespace

void DiskScans::noteLinkedFiles(DriveRecord& record, const FolderScan& scan) {
  // A listing broken off says nothing of the links it did not reach.
  if (scan.readFailed()) return;
  std::vector<std::wstring> changed;
  const HardLinkTable::Outcome outcome =
      record.hardLinks.noteFolder(belowRoot(record.root, scan.path), scan.linkedFiles, changed);
  if (outcome.passedBound)
    diskLog(DiskLogKind::brown, L"Disk " + record.root + L" has more than " +
                                    std::to_wstring(record.hardLinks.currentLinkLimit()) +
                                    L" links of files with several links: a change to one of them marks the whole disk");
  if (outcome.readWhole) {
    diskLog(DiskLogKind::verbose, L"Disk " + record.root + L" is marked whole: a file with several links was read");
    markDriveWhole(record);
  }
  if (!changed.empty()) markLinkedFolders(record, changed);
}

void DiskScans::markLinkedFolders(DriveRecord& record, const std::vector<std::wstring>& folders) {
  DiskPanelLink* panel = record.diskPanel.load();
  std::unique_lock<std::recursive_mutex> lock;
  if (panel != nullptr) lock = std::unique_lock<std::recursive_mutex>(panel->diagramMutex());
  qk::Graph* graph = record.graph;
  if (graph == nullptr || record.rootVertex == nullptr) return;
  graph->updateIncidenceLists(true);
  const std::uint64_t nameIndex = propertyIndex_[PropertySchema::vertexName];
  const std::uint64_t second = propertyIndex_[PropertySchema::vertexSubtreeUpToDate];
  std::vector<qk::Vertex*> chain;
  for (const std::wstring& folder : folders) {
    chain.assign(1, record.rootVertex);
    bool found = true;
    for (std::size_t start = 0; found && start < folder.size();) {
      std::size_t end = folder.find(L'\\', start);
      if (end == std::wstring::npos) end = folder.size();
      qk::Vertex* child = findChildFolder(*graph, chain.back(), folder.substr(start, end - start), nameIndex);
      if (child == nullptr) found = false;
      else chain.push_back(child);
      start = end + 1;
    }
    if (!found) {
      record.hardLinks.forgetFolder(folder);
      continue;
    }
    setFolderUpToDate(record, chain.back(), false);
    record.updateScan.retryDenied(chain.back()->id());
    if (second == PropertySchema::unsetIndex) continue;
    for (std::size_t i = chain.size() - 1; i-- > 0;)
      if (!chain[i]->ownProperties()->at<filesy::UpToDate>(second).value.exchange(false)) break;
  }
  diskLog(DiskLogKind::verbose, L"Disk " + record.root + L": " + std::to_wstring(folders.size()) +
                                    L" folder(s) holding other links of a changed file marked");
  if (panel != nullptr) panel->postRepaint();
}

void DiskScans::saveHardLinks(const std::wstring& folder) {
  std::ostringstream out;
  out << linksHeader << '\n';
  for (DriveRecord* record : store_.drives().driveRecords()) {
    if (record->graph == nullptr) continue;
    out << "drive\t" << wideToUtf8(record->root) << '\t' << record->volumeSerial << '\t' << record->hardLinks.state()
        << '\n';
    record->hardLinks.write(out);
  }
  out << "end\n";
  std::string target;
  if (!toHostPath(linksFilePath(folder), target) ||
      !replaceFileDurably(target, target.substr(0, target.size() - 4) + "_.txt", out.str(), 0600))
    diskLog(DiskLogKind::brown, L"The hard links could not be saved in " + folder);
}

void DiskScans::loadHardLinks(const std::wstring& folder) {
  std::string host, content;
  if (!toHostPath(linksFilePath(folder), host)) return;
  const RegularFileOpen outcome = readRegularFile(host, false, content);
  if (outcome == RegularFileOpen::missing) return;
  std::istringstream in(content);
  std::string line;
  bool sound = outcome == RegularFileOpen::opened && std::getline(in, line);
  auto strip = [&line] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  };
  if (sound) strip();
  sound = sound && line == linksHeader;
  bool ended = false;
  HardLinkTable skipped;  // the lines of drives that are not here are checked all the same
  HardLinkTable* table = nullptr;
  std::vector<DriveRecord*> loaded;
  while (sound && !ended && std::getline(in, line)) {
    strip();
    if (line == "end") {
      ended = true;
    } else if (line.compare(0, 6, "drive\t") == 0) {
      if (table != nullptr) table->endReading();
      std::istringstream fields(line.substr(6));
      std::string root, serial, state;
      sound = std::getline(fields, root, '\t') && std::getline(fields, serial, '\t') && std::getline(fields, state);
      const auto found = store_.drives().driveMap.find(root);
      DriveRecord* record = found != store_.drives().driveMap.end() ? found->second.get() : nullptr;
      if (record != nullptr && std::to_string(record->volumeSerial) == serial && record->graph != nullptr) {
        table = &record->hardLinks;
        loaded.push_back(record);
      } else {
        table = &skipped;
      }
      table->clear();
      sound = sound && table->restoreState(state);
    } else {
      sound = table != nullptr && table->readLine(line);
    }
  }
  if (table != nullptr) table->endReading();
  if (sound && ended && !std::getline(in, line)) return;
  // What the file held is not to be trusted: the cached drives are read whole instead.
  for (DriveRecord* record : loaded) record->hardLinks.clear();
  diskLog(DiskLogKind::brown, L"The hard links file " + linksFilePath(folder) +
                                  L" could not be read: the disks from the cache are read whole");
  for (DriveRecord* record : store_.drives().driveRecords())
    if (record->graph != nullptr) markDriveWhole(*record);
}
