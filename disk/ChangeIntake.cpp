#include "disk/ChangeIntake.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <cwctype>
#include <future>
#include <chrono>
#include <sstream>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "disk/DiskLog.h"
#include "disk/DiskPanelLink.h"
#include "disk/GlobalData.h"
#include "disk/IntakePeriod.h"
#include "disk/ServiceFolder.h"
#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "framework/TextConversion.h"
#include "framework/Wildcard.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/StringProperties.h"
#include "platform/base/LastError.h"
#include "platform/files/OwnedFiles.h"

namespace {

constexpr int timeoutFloor = 10;

// A path as a quoted string: backslashes and double quotes escaped with a backslash.
std::wstring quoted(const std::wstring& path) {
  std::wstring out = L"\"";
  for (const wchar_t unit : path) {
    if (unit == L'\\' || unit == L'"') out += L'\\';
    out += unit;
  }
  return out + L"\"";
}

// The children of the folders a batch walks through, by name, indexed once per folder and
// batch (a folder may have a hundred thousand children and a batch three hundred records):
// the hashes of the children's names sorted, so no allocation is made per child.
class ChildFolders {
 public:
  ChildFolders(qk::Graph& graph, std::uint64_t nameIndex) : graph_(graph), nameIndex_(nameIndex) {}

  qk::Vertex* find(qk::Vertex* folder, const std::wstring& name) {
    auto known = children_.find(folder);
    if (known == children_.end()) known = children_.emplace(folder, index(folder)).first;
    const Entries& entries = known->second;
    const std::size_t hash = std::hash<std::wstring_view>()(name);
    auto at = std::lower_bound(entries.begin(), entries.end(), Entry{hash, nullptr}, byHash);
    for (; at != entries.end() && at->first == hash; ++at)
      if (nameOf(at->second) == name) return at->second;
    return nullptr;
  }

  // Walks the names from the root: path becomes the folders from the root down to the deepest
  // one found; true when every name was found.
  bool walk(qk::Vertex* root, const std::vector<std::wstring>& names, std::vector<qk::Vertex*>& path) {
    path.assign(1, root);
    for (const std::wstring& name : names) {
      qk::Vertex* child = find(path.back(), name);
      if (child == nullptr) return false;
      path.push_back(child);
    }
    return true;
  }

 private:
  using Entry = std::pair<std::size_t, qk::Vertex*>;
  using Entries = std::vector<Entry>;

  static bool byHash(const Entry& a, const Entry& b) { return a.first < b.first; }

  // The name, decoded into name_ (reused: no allocation per child).
  const std::wstring& nameOf(qk::Vertex* vertex) {
    vertex->ownProperties()->at<qk::Name>(nameIndex_).getInto(name_);
    return name_;
  }

  // Each child's name lies three pointers away from its edge (one more for a name of over 15
  // UTF-8 bytes); the loads of the children a few steps ahead are started early, stage by
  // stage, so their cache misses overlap.
  Entries index(qk::Vertex* folder) {
    Entries entries;
    const qk::EdgeList& edges = graph_.incidentEdges(folder);
    const std::size_t n = edges.size();
    entries.reserve(n);
    const auto values = [&](std::size_t i) { return edges[i]->second()->ownProperties(); };
    const auto name = [&](std::size_t i) { return &values(i)->at<qk::Name>(nameIndex_); };
    for (std::size_t i = 0; i < n; ++i) {
      if (i + 20 < n) __builtin_prefetch(edges[i + 20]);
      if (i + 16 < n) __builtin_prefetch(edges[i + 16]->second());
      if (i + 12 < n) __builtin_prefetch(values(i + 12));
      if (i + 8 < n) __builtin_prefetch(name(i + 8));
      qk::Edge* edge = edges[i];
      if (edge->first() != folder || edge->second() == folder) continue;
      entries.emplace_back(std::hash<std::wstring_view>()(nameOf(edge->second())), edge->second());
    }
    std::sort(entries.begin(), entries.end(), byHash);
    return entries;
  }

  qk::Graph& graph_;
  std::uint64_t nameIndex_;
  std::unordered_map<qk::Vertex*, Entries> children_;
  std::wstring name_;
};

// The service's number of the drive's latest publication; nullopt when its numbering file is
// missing, not the service's, unreadable or not a number.
std::optional<std::uint64_t> publishedNumber(const std::wstring& folder, wchar_t letter) {
  std::string content;
  if (readOwnedFile(folder, publicationNumberLeafName(letter), content) != OwnedFileRead::read) return std::nullopt;
  return parsePublicationNumber(content);
}

// A batch that marks the whole drive: its root with the subtree flag.
std::string wholeDriveRecord(wchar_t letter) {
  std::ostringstream out;
  writeChangeRecords(out, {{std::wstring{letter, L':', L'\\'}, static_cast<std::int64_t>(std::time(nullptr)), 1}});
  return out.str();
}

std::wstring wholeDriveLine(wchar_t letter) {
  return L"Disk " + std::wstring{letter, L':', L'\\'} +
         L" is read whole: another program took some of its changes, or the service's count of them is missing";
}

bool firstUpToDate(GlobalData& data, qk::Vertex* folder) {
  return folder->ownProperties()
      ->at<filesy::UpToDate>(data.schema().propertyIndex[PropertySchema::vertexUpToDate])
      .get();
}

}  // namespace

int changeReaderThread(GlobalData& data) { return ChangeIntake(data, data.listener().listenerStop).run(); }

qk::Vertex* findChildFolder(qk::Graph& graph, qk::Vertex* folder, const std::wstring& name, std::uint64_t nameIndex) {
  return ChildFolders(graph, nameIndex).find(folder, name);
}

ChangeIntake::ChangeIntake(GlobalData& data, const std::atomic<bool>& stop) : data_(data), stop_(stop) {}

bool ChangeIntake::sleepTick(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!stop_.load()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(20)));
  }
  return false;
}

int ChangeIntake::run() {
  std::wstring folder;
  serviceDataFolder(folder);
  if (!sleepTick(1000)) return 0;
  SharedMemory block;
  std::wstring error;
  if (!block.open_or_create(error)) {
    diskLog(DiskLogKind::gray, L"Change intake is off: " + error);
    return 0;
  }
  // Before the service sees this GUI listen: a drive another program took changes of is read whole.
  checkPublishedNumbers(folder, readServiceStatus(block, BlockLockWait::whileRunning(stop_)).serviceRunning);
  if (!startListening(block, stop_).held) return 0;
  int period = 1;
  IntakePeriod blockPeriod(period);
  for (int counter = 0;;) {
    if (!listening(block, stillListening(block, stop_))) return 0;
    if (++counter >= period) {
      const AnnouncedDrives announced = takeAnnouncedDrives(block, stop_);
      if (!listening(block, announced)) return 0;
      data_.ownChanges().ignoreOnceTimeout = std::max(timeoutFloor, 3 * blockPeriod.follow(announced.pollingFrequency));
      try {
        processChangedDrives(block, announced.letters, folder);
        checkPublishedNumbers(folder, readServiceStatus(block, BlockLockWait::whileRunning(stop_)).serviceRunning);
      } catch (const std::exception& e) {
        logOnce(L"Change intake failed: " + utf8ToWide(e.what()));
      }
      if (stop_.load()) return 0;
      data_.ownChanges().ignoreOnce.purge(data_.ownChanges().ignoreOnceTimeout);
      const BatchDone done = finishBatch(block, stop_, announced.count);
      if (!listening(block, done)) return 0;
      period = blockPeriod.follow(done.pollingFrequency);
      counter = 0;
    }
    if (!sleepTick(period <= 0 ? 500 : 1000)) return 0;
  }
}

void ChangeIntake::processChangedDrives(SharedMemory& block, const std::wstring& letters, const std::wstring& folder) {
  if (!listening(block, stillListening(block, stop_))) return;
  const bool serviceRunning = letters.empty() ? false : readServiceStatus(block, BlockLockWait::whileRunning(stop_)).serviceRunning;
  for (const wchar_t letter : letters) {
    if (stop_.load()) return;
    if (letter < L'C' || letter > L'Z') continue;
    const std::wstring root{letter, L':', L'\\'};
    const auto found = data_.drives().driveMap.find(wideToUtf8(root));
    DriveRecord* record = found == data_.drives().driveMap.end() ? nullptr : found->second.get();
    if (record != nullptr && record->diskPanel.load() == nullptr) {
      // The service takes the files back and announces them again once the page exists.
      logOnce(L"Disk " + root + L" has no diagram: its changes and those of later disks stay for the service");
      return;
    }
    processDrive(letter, folder, record, serviceRunning);
  }
}

void ChangeIntake::processDrive(wchar_t letter, const std::wstring& folder, DriveRecord* record, bool serviceRunning) {
  FileRead file = readChangeFile(folder, letter, record != nullptr, serviceRunning);
  if (file.whole) diskLog(DiskLogKind::brown, wholeDriveLine(letter));
  if (!file.present || (file.records.empty() && !file.malformed && !file.whole)) {
    for (const std::string& name : file.kept) data_.listener().taken.applied(name);
    return;
  }
  // What a malformed file held beyond its fault is lost: the whole drive is marked.
  if (record != nullptr) markRecords(*record, file.records, file.malformed || file.whole, true);
  for (const std::string& name : file.kept) data_.listener().taken.applied(name);
  if (!file.records.empty()) diskLogMarkup(DiskLogKind::verbose, countLine(letter, file.records));
}

void ChangeIntake::markRecords(DriveRecord& record, const std::vector<ChangeFileRecord>& records, bool whole,
                               bool ownChanges) {
  const wchar_t letter = record.root.empty() ? L'?' : record.root[0];
  const std::vector<std::wstring> patterns = data_.ignoreList().ignorePatternsCopy();
  ChangeLists lists;
  for (const ChangeFileRecord& change : records) {
    const PathElements path = splitPathElements(change.path);
    if (ownChanges && !data_.ownChanges().ignoreOnce.consume(ownChangeKey(letter, path.names))) continue;
    fileFolderChange(path.names, change.flag == 1, patterns, lists);
  }
  if (whole) lists[7].emplace_back();
  DiskPanelLink* panel = record.diskPanel.load();
  if (panel == nullptr) {
    markChanges(record, lists);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(panel->diagramMutex());
  if (markChanges(record, lists) > 0) panel->postRepaint();
}

ChangeIntake::FileRead ChangeIntake::readChangeFile(const std::wstring& folder, wchar_t letter, bool keep,
                                                    bool serviceRunning) {
  FileRead out;
  const std::wstring leaf = changeFileLeafName(letter);
  const std::wstring taken = leaf + L".taken";
  const std::wstring path = changeFileName(folder, letter);
  std::string content;
  // Read where it lies and kept first: the file leaves the service's folder only once its batch
  // is safe beside the cache, so a program killed at any moment loses none of it.
  switch (readOwnedFile(folder, leaf, content)) {
    case OwnedFileRead::read:
      break;
    case OwnedFileRead::missing:
      return out;
    case OwnedFileRead::refused:
      logOnce(L"Change file " + path + L" is not the service's regular file; it is left unread");
      return out;
    case OwnedFileRead::failed:
      logOnce(L"Change file " + path + L" cannot be read: " + systemErrorText(GetLastError()));
      return out;
  }
  out.present = true;
  std::optional<std::uint64_t> number;
  if (keep) {
    number = publishedNumber(folder, letter);
    out.whole = data_.listener().taken.observe(letter, number, true, serviceRunning);
    out.kept.push_back(
        data_.listener().taken.keep(letter, number, (out.whole ? wholeDriveRecord(letter) : "") + content));
  }
  // Renamed before it is deleted and only that name deleted: a service that stops meanwhile
  // writes its records to a new file under the change file's name, which stays. What the
  // rename took is what is read (the service may have rewritten the file since).
  std::string took;
  switch (takeOwnedFile(folder, leaf, taken, took)) {
    case OwnedFileRead::read:
      if (took != content) {
        content = took;
        if (keep) out.kept.push_back(data_.listener().taken.keep(letter, number, content));
      }
      if (!removeOwnedFile(folder, taken))
        logOnce(L"Change file " + path + L" cannot be deleted: " + systemErrorText(GetLastError()));
      break;
    case OwnedFileRead::missing:  // another program took it meanwhile; what was read stands
      break;
    case OwnedFileRead::refused:
    case OwnedFileRead::failed:
      logOnce(L"Change file " + path + L" cannot be deleted: " + systemErrorText(GetLastError()));
      break;
  }
  std::istringstream in(content);
  std::string fault;
  if (!readChangeRecords(in, out.records, fault)) {
    out.malformed = true;
    logOnce(L"Change file " + path + L" is malformed (" + utf8ToWide(fault) + L"); disk " + letter +
            L":\\ is marked as changed");
  }
  return out;
}

void ChangeIntake::checkPublishedNumbers(const std::wstring& folder, bool serviceRunning) {
  for (DriveRecord* record : data_.drives().driveRecords()) {
    if (stop_.load()) return;
    if (record->root.empty() || record->graph == nullptr) continue;
    const wchar_t letter = record->root[0];
    const std::optional<std::uint64_t> number = publishedNumber(folder, letter);
    if (!data_.listener().taken.observe(letter, number, false, serviceRunning)) continue;
    diskLog(DiskLogKind::brown, wholeDriveLine(letter));
    const std::string kept = data_.listener().taken.keep(letter, number, wholeDriveRecord(letter));
    markRecords(*record, {}, true, false);
    data_.listener().taken.applied(kept);
  }
}

void ChangeIntake::applyKept(const std::vector<TakenChanges::Kept>& batches) {
  for (const TakenChanges::Kept& kept : batches) {
    std::vector<DriveRecord*> records;
    if (kept.letter == 0) {
      diskLog(DiskLogKind::brown, L"The kept changes " + utf8ToWide(kept.name) +
                                      L" cannot be read: every drive is read whole");
      records = data_.drives().driveRecords();
    } else {
      const auto found = data_.drives().driveMap.find(wideToUtf8(std::wstring{kept.letter, L':', L'\\'}));
      if (found == data_.drives().driveMap.end()) continue;  // kept for a start that has the drive
      records.push_back(found->second.get());
    }
    for (DriveRecord* record : records) markRecords(*record, kept.records, kept.letter == 0 || kept.malformed, false);
    if (kept.number) data_.listener().taken.setKnown(kept.letter, *kept.number);
    data_.listener().taken.applied(kept.name);
  }
}

void ChangeIntake::fileFolderChange(const std::vector<std::wstring>& names, bool subtree,
                                    const std::vector<std::wstring>& patterns, ChangeLists& lists) {
  for (const std::wstring& name : names)
    for (const std::wstring& pattern : patterns)
      if (wildcardMatchNoCase(name.c_str(), pattern.c_str())) return;
  lists[subtree ? 7 : std::min<std::size_t>(names.size(), 7)].push_back(names);
}

int ChangeIntake::markChanges(DriveRecord& record, const ChangeLists& lists) {
  DiskPanelLink* panel = record.diskPanel.load();
  qk::Graph* graph = record.graph;
  qk::Vertex* root = record.rootVertex;
  if (graph == nullptr || root == nullptr || !graph->containsVertex(root)) return 0;
  graph->updateIncidenceLists(true);
  ChildFolders children(*graph, data_.schema().propertyIndex[PropertySchema::vertexName]);
  std::vector<qk::Vertex*> path;
  int count = 0;
  for (const std::vector<std::wstring>& names : lists[7]) {
    if (!children.walk(root, names, path)) {
      markFolderChanged(record, path);
    } else if (panel != nullptr) {
      panel->markNotUpToDate(path.back(), false);
    } else {
      markSubtreeChanged(record, path);
    }
    record.updateScan.retryDenied(path.back()->id());
    ++count;
  }
  for (std::size_t list = 0; list < 7; ++list) {
    for (const std::vector<std::wstring>& names : lists[list]) {
      children.walk(root, names, path);
      // A refused folder stays not up to date, so it is let back into the scans before that test.
      record.updateScan.retryDenied(path.back()->id());
      if (!firstUpToDate(data_, path.back())) {
        // Already marked; an update scan reading it now must still leave it marked.
        data_.scans().setFolderUpToDate(record, path.back(), false);
        continue;
      }
      markFolderChanged(record, path);
      ++count;
    }
  }
  return count;
}

void ChangeIntake::markFolderChanged(DriveRecord& record, const std::vector<qk::Vertex*>& path) {
  const std::uint64_t second = data_.schema().propertyIndex[PropertySchema::vertexSubtreeUpToDate];
  data_.scans().setFolderUpToDate(record, path.back(), false);
  if (second == PropertySchema::unsetIndex) return;
  for (std::size_t i = path.size() - 1; i-- > 0;) {
    if (!path[i]->ownProperties()->at<filesy::UpToDate>(second).value.exchange(false)) break;
  }
}

void ChangeIntake::markSubtreeChanged(DriveRecord& record, const std::vector<qk::Vertex*>& path) {
  markFolderChanged(record, path);
  const std::uint64_t second = data_.schema().propertyIndex[PropertySchema::vertexSubtreeUpToDate];
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::ActualProperties*> vertexValues;
  std::vector<qk::Edge*> edges;
  std::vector<qk::ActualProperties*> edgeValues;
  record.graph->collectSubtree(path.back(), vertices, vertexValues, edges, edgeValues);
  for (qk::Vertex* vertex : vertices) {
    data_.scans().setFolderUpToDate(record, vertex, false);
    if (second != PropertySchema::unsetIndex) vertex->ownProperties()->at<filesy::UpToDate>(second).set(false);
  }
}

std::wstring ChangeIntake::countLine(wchar_t letter, const std::vector<ChangeFileRecord>& records) {
  const std::size_t n = records.size();
  std::wstring line = L"Detected " + std::to_wstring(n) + (n < 2 ? L" change " : L" changes ") + L"on disk " +
                      letter + L":\\";
  if (n > 5) return line;
  for (const ChangeFileRecord& record : records)
    line += L"<br><small>" + escapeLogText(quoted(record.path)) + (record.flag == 1 ? L"*" : L"") + L"</small>";
  return line;
}

void ChangeIntake::logOnce(const std::wstring& text) {
  if (logged_.insert(text).second) diskLog(DiskLogKind::brown, text);
}
