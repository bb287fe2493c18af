// The space of the disk store and its cache file: "space.qk" in the data folder, read at start-up into the
// space and matched with the mounted drives, written at exit through "space_.qk".
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "disk/ChangeIntake.h"
#include "disk/DiskLog.h"
#include "disk/DiskPaths.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/LoadingDialog.h"
#include "disk/Settings.h"
#include "framework/SizeText.h"
#include "framework/TextConversion.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/FindRoots.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graph/SpaceFiles.h"
#include "graph/StringProperties.h"
#include "lowlevel/RuntimeError.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/RegularFiles.h"
#include "platform/drives/Environment.h"
#include "platform/drives/Paths.h"
#include "platform/files/Files.h"
#include "platform/files/FindData.h"
#include "platform/files/Security.h"

namespace {

// The loading dialog that the space reader's progress reaches while a cache load runs.
std::atomic<LoadingDialog*> loadProgressTarget{nullptr};

// The progress callback and target for one load; both are cleared on every way out.
class LoadProgressScope {
 public:
  explicit LoadProgressScope(LoadingDialog* target) {
    loadProgressTarget.store(target);
    qk::spaceProgressCallback = &SpaceStore::loadProgress;
    qk::spaceProgressMode = 4;
  }
  ~LoadProgressScope() {
    qk::spaceProgressCallback = nullptr;
    qk::spaceProgressMode = 0;
    loadProgressTarget.store(nullptr);
  }
  LoadProgressScope(const LoadProgressScope&) = delete;
  LoadProgressScope& operator=(const LoadProgressScope&) = delete;
};

// The user's data folder and its parents may be links (a dotfile manager, a share on another
// disk): they are followed.
bool folderExists(const std::wstring& path) {
  std::string host;
  struct stat info {};
  return toHostPath(path, host) && ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates a folder for the owner alone (0700) when it is missing.
void createPrivateFolder(const std::wstring& path) {
  if (folderExists(path)) return;
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE, ownerHostMode};
  CreateDirectoryW(path.c_str(), &attributes);
}

// Creates a missing folder and its missing parents, each for the owner alone. The per-user
// data folder need not exist on a fresh account; programs that write there create it.
void createPrivateFolderPath(const std::wstring& path) {
  if (path.empty() || folderExists(path)) return;
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut != std::wstring::npos && cut > 0 && path[cut - 1] != L':') createPrivateFolderPath(path.substr(0, cut));
  createPrivateFolder(path);
}

// 2 for the drive's root name ("C:\"), 1 for another drive root's form ("E:\"), else 0.
int rootNameRank(const std::wstring& name, const std::wstring& driveRoot) {
  if (name == driveRoot) return 2;
  const bool letter =
      name.size() == 3 && ((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'a' && name[0] <= L'z'));
  return letter && name[1] == L':' && name[2] == L'\\' ? 1 : 0;
}

using SetNames = std::vector<std::vector<std::string>>;

SetNames namesOf(const std::vector<const qk::FormalProperties*>& sets) {
  SetNames names;
  for (const qk::FormalProperties* set : sets) {
    names.emplace_back();
    if (set != nullptr)
      for (const qk::PropertyRef property : set->properties) names.back().push_back(property->name());
  }
  return names;
}

// The name beside a file with a word added before its extension: ("/f/space.qk", "_") gives
// "/f/space_.qk".
std::string besideName(const std::string& file, const char* added) {
  const std::size_t slash = file.rfind('/');
  const std::size_t dot = file.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::size_t cut = hasExtension ? dot : file.size();
  return file.substr(0, cut) + added + file.substr(cut);
}

// Moves a damaged cache file aside as "space.damaged.qk", never over an existing one (that
// one is kept and the damaged file is then replaced). Anything but a regular file is not
// kept. False when the file is still there and must not be replaced.
bool keepDamagedCache(const std::string& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
  const std::string kept = besideName(file, ".damaged");
  return ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0 || errno == EEXIST;
}

// Writes the space to a fresh temporary beside the target (created exclusively, never through
// a link), syncs it and renames it over the target, then syncs the folder. Throws on failure;
// the temporary may be left for the caller to remove.
void writeCacheFile(qk::Space& space, const std::string& target, const std::string& temporary, bool keepDamaged) {
  FileDescriptor fd(createTemporaryFile(temporary, 0600));
  if (!fd) throw std::runtime_error("the temporary file could not be created");
  qk::writeTextToDescriptor(fd.get(), temporary, [&](std::ostream& out) { space.writeText(out); });
  const bool synced = syncFile(fd.get(), temporary);
  if (fd.close() != 0 || !synced) throw std::runtime_error("the cache could not be written");
  if (keepDamaged && !keepDamagedCache(target)) throw std::runtime_error("the damaged cache could not be kept");
  if (!renameDurably(temporary, target)) throw std::runtime_error("the cache could not be renamed");
}

}  // namespace

qk::Space* spaceLeftAtExit = nullptr;

SpaceStore::SpaceStore(GlobalData& store) : store_(store), propertyIndex_(store.schema().propertyIndex) {}

SpaceStore::~SpaceStore() { deleteSpace(); }

void SpaceStore::createSpace() {
  const PropertySchema& schema = store_.schema();
  space = new qk::Space(schema.vertexProperties, schema.edgeProperties, schema.graphProperties,
                        schema.graphVertexProperties, schema.graphEdgeProperties);
}

void SpaceStore::deleteSpace() noexcept {
  delete space;
  space = nullptr;
}

void SpaceStore::releaseSpace() noexcept {
  if (leaveSpaceAtExit) {
    spaceLeftAtExit = space;
    space = nullptr;
  }
  deleteSpace();
}

void SpaceStore::saveAtExit() noexcept {
  // A store that went through the start-up load saves the cache first; nothing of the
  // save escapes.
  if (!cacheReady_) return;
  try {
    save();
  } catch (...) {
  }
}

std::wstring SpaceStore::dataFolder(std::wstring& base) {
  base.clear();
  for (const wchar_t* name : {L"LOCALAPPDATA", L"APPDATA", L"USERPROFILE", L"ProgramData", L"ALLUSERSPROFILE"}) {
    std::wstring value;
    if (environmentVariable(name, value) && !value.empty()) {
      base = value;
      break;
    }
  }
  const std::wstring folder = base + L"/Brelvox/Kestrix";
  if (base.empty()) base = L"\\";
  return folder;
}

int SpaceStore::loadProgressValue(std::uint64_t total, std::uint64_t done) {
  if (total == 0 || done > total) return -1;
  return static_cast<int>(static_cast<double>(done) * 200.0 / static_cast<double>(total));
}

void SpaceStore::loadProgress(std::uint64_t total, std::uint64_t done, const std::wstring& stage) {
  LoadingDialog* target = loadProgressTarget.load();
  if (target == nullptr) return;
  if (!stage.empty()) target->postText2(stage);
  target->postProgress(loadProgressValue(total, done));
}

void SpaceStore::load() {
  TakenChanges& taken = store_.listener().taken;
  std::wstring base;
  const std::wstring folder = dataFolder(base);
  std::string hostFolder;
  if (toHostPath(folder, hostFolder)) taken.setFolder(hostFolder);
  bool attempted = false;
  if (!rescanAll && folderExists(folder)) {
    attempted = true;
    try {
      taken.loadNumbers();
      loadCache(folder + L"/space.qk");
      store_.scans().loadHardLinks(folder);
      // What the last run took and had not saved yet: its folders are marked again.
      ChangeIntake(store_, store_.listener().listenerStop).applyKept(taken.readKept());
      cacheReady_ = true;
      return;
    } catch (const std::exception& error) {
      noteDamagedCache(folder + L"/space.qk", error.what());
    }
  }
  cachedDataText.clear();
  const bool spaceUsed =
      space != nullptr && (!space->vertexFactory().registry().empty() || !space->edgeFactory().registry().empty() ||
                           !space->graphFactory().graphs().empty());
  if (attempted || spaceUsed) {
    for (auto& entry : store_.drives().driveMap) {
      entry.second->graph = nullptr;
      entry.second->rootVertex = nullptr;
      entry.second->staleFolders.clear();
    }
    deleteSpace();
    store_.schema().clearSets();
    store_.registerProperties();
  }
  store_.scans().initialScan(store_.progress().loadingDialog);
  // What earlier runs kept is older than this scan: the next save removes it.
  taken.setAllFresh();
  for (const TakenChanges::Kept& kept : taken.readKept()) taken.applied(kept.name);
  cacheReady_ = true;
}

void SpaceStore::loadCache(const std::wstring& path) {
  const PropertySchema& schema = store_.schema();
  const std::vector<const qk::FormalProperties*> sets{schema.vertexProperties, schema.edgeProperties,
                                                      schema.graphProperties, schema.graphVertexProperties,
                                                      schema.graphEdgeProperties};
  const SetNames expected = namesOf(sets);
  {
    LoadProgressScope progress(store_.progress().loadingDialog);
    space->setForestsRequired(true);
    space->load(path);
  }
  // The file must describe its elements with exactly the program's properties, in order;
  // any other set would put values at the wrong positions.
  if (namesOf(sets) != expected) throw std::runtime_error("Property not found");
  store_.schema().fillPropertyIndex();
  cachedDataText = L"Cached data:<br>";
  std::vector<qk::Graph*> candidates;
  for (qk::Graph* graph : storedGraphsInOrder()) {
    candidates.push_back(graph);
    cachedDataSummary(graph);
  }
  std::vector<DriveRecord*> records;
  for (auto& entry : store_.drives().driveMap) records.push_back(entry.second.get());
  for (DriveRecord* record : records) bindFirstMatch(*record, candidates, true);
  bool newDisks = false;
  for (DriveRecord* record : records) {
    if (record->graph == nullptr) bindFirstMatch(*record, candidates, false);
    // A cached graph without a vertex is scanned as a new disk is.
    if (record->graph != nullptr && record->rootVertex != nullptr) continue;
    scanNewDisk(*record);
    if (!newDisks) cachedDataText += L"<br>&nbsp;New disks found:<br>";
    newDisks = true;
    cachedDataText += L"Disk (" + htmlEscapeText(record->root) + L") " + htmlEscapeText(record->label) + L"<br>";
  }
  if (newDisks) cachedDataText += L"<br>";
  for (qk::Graph* graph : candidates) {
    const qk::ActualProperties& values = *graph->graphProperties();
    const std::wstring& label = values.at<filesy::DiskLabel>(propertyIndex_[PropertySchema::graphDiskLabel]).get();
    const std::wstring& name = values.at<qk::Name>(propertyIndex_[PropertySchema::graphName]).get();
    cachedDataText += L"Disk (" + htmlEscapeText(name) + L")" + (label.empty() ? L"" : L" " + htmlEscapeText(label)) +
                      L" is unmounted.<br>";
  }
}

std::vector<qk::Graph*> SpaceStore::storedGraphsInOrder() {
  std::vector<qk::Graph*> graphs(space->graphFactory().graphs().begin(), space->graphFactory().graphs().end());
  std::sort(graphs.begin(), graphs.end(), [](qk::Graph* a, qk::Graph* b) { return a->id() < b->id(); });
  return graphs;
}

bool SpaceStore::bindFirstMatch(DriveRecord& record, std::vector<qk::Graph*>& candidates, bool strict) {
  for (auto candidate = candidates.begin(); candidate != candidates.end(); ++candidate) {
    if (!matchCachedDisk(record, *candidate, strict)) continue;
    qk::Graph* graph = *candidate;
    candidates.erase(candidate);
    bindCachedDisk(record, graph);
    return true;
  }
  return false;
}

void SpaceStore::scanNewDisk(DriveRecord& record) {
  LoadingProgress& progress = store_.progress();
  progress.progressTarget = progress.loadingDialog;
  store_.listener().taken.setFresh(record.root.empty() ? L'\0' : record.root[0]);
  if (progress.progressTarget != nullptr) progress.progressTarget->postText1(L"Scanning new disk root folder");
  store_.scans().startRootScan(record);
  if (record.graph == nullptr) {
    store_.scans().createDiskGraph(record);
  } else {
    record.rootVertex = space->vertexFactory().createVertex();
    record.graph->addVertex(record.rootVertex);
    record.rootVertex->ownProperties()->at<qk::Name>(propertyIndex_[PropertySchema::vertexName]).set(record.root);
    record.staleFolders.clear();
    store_.scans().setFolderUpToDate(record, record.rootVertex, false);
  }
  record.folderScan.wait(INFINITE);
  if (progress.progressTarget != nullptr)
    progress.progressTarget->postText1(L"Performing drive " + record.root + L" initial scan");
  const int depth = store_.settings != nullptr ? store_.settings->scan.StartUpScanDepth : 2;
  store_.scans().scanLevel(record, record.rootVertex, record.folderScan, 1, static_cast<std::int64_t>(depth) + 1);
  // Its completion was seen and its results are in the graph: nothing waits for it later.
  record.folderScan.closeEvent();
}

bool SpaceStore::matchCachedDisk(DriveRecord& record, qk::Graph* graph, bool strict) {
  qk::ActualProperties& values = *graph->graphProperties();
  if (values.at<filesy::DiskCapacity>(propertyIndex_[PropertySchema::graphDiskCapacity]).get() != record.totalBytes)
    return false;
  const unsigned serial =
      values.at<qk::PropertyTemplate::UInt>(propertyIndex_[PropertySchema::graphVolumeSerial]).get();
  if (record.volumeSerial != 0 && serial != 0 && serial != record.volumeSerial) return false;
  qk::Placed<qk::Name>& name = values.at<qk::Name>(propertyIndex_[PropertySchema::graphName]);
  qk::Placed<filesy::DiskLabel>& label = values.at<filesy::DiskLabel>(propertyIndex_[PropertySchema::graphDiskLabel]);
  if (strict) return name.get() == record.root && label.get() == record.label;
  if (name.get() != record.root) name.set(record.root);
  if (label.get() != record.label) label.set(record.label);
  return true;
}

void SpaceStore::bindCachedDisk(DriveRecord& record, qk::Graph* graph) {
  record.graph = graph;
  record.staleFolders.clear();
  std::vector<qk::Vertex*> roots;
  qk::findRoots(graph, roots);
  if (roots.empty()) return;
  // The drive's root is the tree whose root is named as the drive's root; after a change of
  // letter, one named as any drive's root. Only between equals does the larger tree win: a
  // drive root without subfolders is still the root beside a bigger stray tree.
  qk::Vertex* root = roots.front();
  if (roots.size() > 1) {
    std::pair<int, size_t> best{-1, 0};
    for (qk::Vertex* candidate : roots) {
      std::vector<qk::Vertex*> vertices;
      std::vector<qk::ActualProperties*> vertexValues;
      std::vector<qk::Edge*> edges;
      std::vector<qk::ActualProperties*> edgeValues;
      graph->collectSubtree(candidate, vertices, vertexValues, edges, edgeValues);
      const std::pair<int, size_t> rank{rootNameRank(folderName(candidate), record.root), vertices.size()};
      if (rank > best) {
        best = rank;
        root = candidate;
      }
    }
    for (qk::Vertex* other : roots)
      if (other != root) removeFolderSubtree(graph, other);
  }
  qk::Placed<qk::Name>& name = root->ownProperties()->at<qk::Name>(propertyIndex_[PropertySchema::vertexName]);
  if (name.get() != record.root) name.set(record.root);
  record.rootVertex = root;
  // The one walk over the loaded folders; from here on the set follows every change.
  record.staleFolders.rebuild(*graph, propertyIndex_[PropertySchema::vertexUpToDate]);
}

void SpaceStore::cachedDataSummary(qk::Graph* graph) {
  qk::ActualProperties& values = *graph->graphProperties();
  values.at<qk::PropertyTemplate::Int>(propertyIndex_[PropertySchema::graphInt]).set(0);
  const std::wstring& label = values.at<filesy::DiskLabel>(propertyIndex_[PropertySchema::graphDiskLabel]).get();
  const std::wstring& name = values.at<qk::Name>(propertyIndex_[PropertySchema::graphName]).get();
  const std::uint64_t capacity =
      values.at<filesy::DiskCapacity>(propertyIndex_[PropertySchema::graphDiskCapacity]).get();
  cachedDataText += L"Disk (" + htmlEscapeText(name) + L")" + (label.empty() ? L"" : L" " + htmlEscapeText(label)) +
                    L", capacity: " + formatSizeText(capacity, 1) + L", graph order: " +
                    std::to_wstring(graph->order()) + L".<br>";
}

void SpaceStore::save() {
  if (space == nullptr) return;
  // Taken batches marked in the space from here on stay kept until the save after this one.
  const TakenChanges::Held held = store_.listener().taken.hold();
  space->compact();
  std::wstring base;
  const std::wstring folder = dataFolder(base);
  createPrivateFolderPath(base);
  if (!folderExists(base)) {
    diskLog(DiskLogKind::brown, L"Cannot find directory " + base + L": the cache was not saved");
    return;
  }
  createPrivateFolder(base + L"/Brelvox");
  createPrivateFolder(folder);
  // A cache that is a link is written through it: the file it ends at is replaced there, but
  // only when that is a regular file (never a device, a FIFO or a folder).
  std::string target;
  if (!resolveSaveTarget(toHostPath(folder + L"/space.qk"), target)) {
    std::wstring why;
    if (errno == EINVAL) why = L": space.qk is a link to " + utf8ToWide(target) + L", which is not a regular file";
    diskLog(DiskLogKind::brown, L"The cache could not be saved in " + folder + why);
    return;
  }
  const std::string temporary = besideName(target, "_");
  try {
    writeCacheFile(*space, target, temporary, cacheDamaged_);
    cacheDamaged_ = false;
    store_.scans().saveHardLinks(folder);
  } catch (const std::exception&) {
    diskLog(DiskLogKind::brown, L"The cache could not be saved in " + folder);
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) throw pfz::low::runtime_error(15);
    return;
  }
  if (!store_.listener().taken.saved(held, toHostPath(folder)))
    diskLog(DiskLogKind::brown, L"The numbers of the changes taken could not be saved in " + folder +
                                    L": the changes kept there are applied again at the next start");
}

void SpaceStore::noteDamagedCache(const std::wstring& path, const char* error) {
  std::string host;
  struct stat info {};
  // A missing cache is a first run, not a damaged one.
  if (!toHostPath(path, host) || ::lstat(host.c_str(), &info) != 0) return;
  cacheDamaged_ = true;
  std::string file;
  const bool regular = resolveLinkChain(host, file) && ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  const bool earlierKept = ::lstat(besideName(file, ".damaged").c_str(), &info) == 0;
  damagedCacheText =
      L"The cache " + path + L" could not be loaded (" + utf8ToWide(error) + L"): the drives are scanned again";
  if (regular)
    damagedCacheText +=
        earlierKept ? L"; an earlier space.damaged.qk is kept" : L"; the damaged file is kept as space.damaged.qk";
  diskLog(DiskLogKind::brown, damagedCacheText);
}
