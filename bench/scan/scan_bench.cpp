// The scan benchmark: builds the disk store over the drives of the drive map (KESTRIX_DRIVES
// or the mount table) and times the initial scan, printing one line per phase:
//   PHASE: N folders, N files, N bytes, T s
//   processor: T s in all, T s on the thread that builds the graph
//   memory: N bytes resident, N bytes per folder
// (per folder: the growth of the resident size over the scan, from the store set up and
// empty to the scan's end, divided by the folders scanned)
//
// scan_bench [--depth N] [--full] [--save FILE] [--touch N]
//                                                 initial scan to depth N (default 2); with
//                                                 --full also the initial scan to unlimited
//                                                 depth, then from depth N the update scans
//                                                 until every folder is up to date (subtree
//                                                 sizes computed); the last store's space
//                                                 saved to FILE (text form, its subtree sizes
//                                                 added up as the program saves them); with --full, N
//                                                 folders (default 500) are then touched on
//                                                 disk, marked and read again by the update
//                                                 scan
// scan_bench --load FILE                          FILE loaded and saved again through the
//                                                 disk store's cache load and save
// scan_bench --folder PATH                        one counting folder scan (mode 1) of PATH
// scan_bench --make-tree DIR FOLDERS FILES        a deterministic fixture tree
// scan_bench --compare DIR [--rounds N] [--baseline PROGRAM]
//                                                 `du -s DIR`, the full scan of DIR as drive C:
//                                                 (this program with --full-only, its own
//                                                 process) and `gdu --non-interactive DIR`,
//                                                 N interleaved rounds (default 5), medians;
//                                                 with --baseline also PROGRAM --full-only
//                                                 (another build of this benchmark); the
//                                                 reference beside them: the plain parallel
//                                                 fstatat walk below with as many threads as
//                                                 the scan's pool reads with
// scan_bench --walk DIR [THREADS]                 a plain walk of DIR by THREADS threads
//                                                 (default: the processors) that lists every
//                                                 folder and calls fstatat on every entry
// scan_bench --full-only                          the full scan alone (as --compare runs it)
// scan_bench --idle-update [FOLDERS]              a disk graph of FOLDERS folders below the
//                                                 root (default 1,000,000) built in memory,
//                                                 every folder up to date; times update scans
//                                                 that find nothing to do
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <mutex>
#include <vector>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "ParallelWalk.h"
#include "bench/support/ProcessFigures.h"
#include "TreeMaker.h"
#include "bench/support/BenchPanel.h"
#include "disk/DiskPaths.h"
#include "disk/FolderScan.h"
#include "disk/GlobalData.h"
#include "disk/Settings.h"
#include "framework/ThreadPool.h"
#include "platform/base/Processors.h"
#include "framework/TextConversion.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graph/StringProperties.h"
#include "graph/SubtreeSizeCalculator.h"
#include "platform/drives/Paths.h"
#include "bench/support/ToolRounds.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  std::uint64_t folders = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

// Processor time (user and system) of the calling thread or of the whole process.
double processorSeconds(int who) {
  struct rusage usage;
  if (::getrusage(who, &usage) != 0) return 0;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void printPhase(const char* phase, const Figures& figures, double seconds) {
  std::printf("%s: %llu folders, %llu files, %llu bytes, %.3f s\n", phase,
              static_cast<unsigned long long>(figures.folders), static_cast<unsigned long long>(figures.files),
              static_cast<unsigned long long>(figures.bytes), seconds);
}

// Sums the scanned folders of every disk graph (a drive's root counts as a folder).
Figures countGraphs(GlobalData& data) {
  Figures figures;
  const auto sizeAt = data.schema().propertyIndex[PropertySchema::vertexSize];
  const auto countAt = data.schema().propertyIndex[PropertySchema::vertexFileCount];
  for (DriveRecord* record : data.drives().driveRecords()) {
    if (record->graph == nullptr) continue;
    figures.folders += record->graph->order();
    for (const auto& member : record->graph->vertexMap()) {
      const qk::ActualProperties& values = *member.first->ownProperties();
      figures.files += static_cast<std::uint32_t>(values.at<filesy::FileCount>(countAt).get());
      figures.bytes += values.at<filesy::Size>(sizeAt).get();
    }
  }
  return figures;
}

// The disk store as the program sets it up at start-up, without a loading dialog.
class Store {
 public:
  Store(int depth, ThreadPool& pool) {
    settings_.scan.StartUpScanDepth = depth;
    data_.settings = &settings_;
    data_.loadIgnoreList();
    data_.createFormalSets();
    data_.registerProperties();
    data_.discoverDrives(nullptr);
    data_.scans().threadPool = &pool;
  }
  GlobalData& data() { return data_; }

 private:
  Settings settings_;
  GlobalData data_;
};

// Adds a file to `count` folders spread over the largest drive's graph, marks them not up
// to date and times the update scan that reads them again.
void runUpdate(Store& store, std::uint64_t count) {
  GlobalData& data = store.data();
  DriveRecord* largest = nullptr;
  for (DriveRecord* record : data.drives().driveRecords())
    if (record->graph != nullptr && (largest == nullptr || record->graph->order() > largest->graph->order()))
      largest = record;
  if (largest == nullptr || largest->graph->order() < 2) return;
  std::vector<qk::Vertex*> folders;
  for (const auto& member : largest->graph->vertexMap())
    if (member.first != largest->rootVertex) folders.push_back(member.first);
  std::sort(folders.begin(), folders.end(), [](qk::Vertex* a, qk::Vertex* b) { return a->id() < b->id(); });
  const std::uint64_t step = std::max<std::uint64_t>(1, folders.size() / std::max<std::uint64_t>(1, count));
  largest->graph->updateIncidenceLists(true);
  std::uint64_t marked = 0;
  for (std::uint64_t i = 0; i < folders.size() && marked < count; i += step) {
    std::wstring name, path;
    std::vector<qk::Vertex*> vertices;
    std::vector<qk::Edge*> edges;
    if (!getFullPath(folders[i], largest->rootVertex, largest->graph, name, path, vertices, edges)) continue;
    std::ofstream(toHostPath(path) + "/touched.bench") << "touched";
    data.scans().setFolderUpToDate(*largest, folders[i], false);
    ++marked;
  }
  BenchPanel panel;
  largest->diskPanel = &panel;
  const auto start = Clock::now();
  data.scans().updateScan(*largest);
  const double seconds = secondsSince(start);
  largest->diskPanel = nullptr;
  std::printf("update: %llu folders marked of %llu, %.3f s\n", static_cast<unsigned long long>(marked),
              static_cast<unsigned long long>(largest->graph->order()), seconds);
  for (std::uint64_t i = 0, done = 0; i < folders.size() && done < marked; i += step, ++done) {
    std::wstring name, path;
    std::vector<qk::Vertex*> vertices;
    std::vector<qk::Edge*> edges;
    if (getFullPath(folders[i], largest->rootVertex, largest->graph, name, path, vertices, edges))
      std::remove((toHostPath(path) + "/touched.bench").c_str());
  }
}

// Update scans of every drive until no folder is left that is not up to date (or a scan
// leaves as many as before: folders that cannot be read), as the program completes a disk
// after its start-up scan.
std::unique_ptr<Store> runUpdateToCompletion(int depth, ThreadPool& pool, const char* saveFile) {
  auto store = std::make_unique<Store>(depth, pool);
  GlobalData& data = store->data();
  data.scans().initialScan(nullptr);
  BenchPanel panel;
  const auto start = Clock::now();
  int scans = 0;
  for (DriveRecord* record : data.drives().driveRecords()) {
    if (record->graph == nullptr) continue;
    record->diskPanel = &panel;
    std::vector<qk::Vertex*> stale;
    data.scans().collectNotUpToDate(*record, stale);
    for (size_t left = stale.size(); left != 0;) {
      data.scans().updateScan(*record);
      ++scans;
      data.scans().collectNotUpToDate(*record, stale);
      if (stale.size() >= left) break;
      left = stale.size();
    }
    record->diskPanel = nullptr;
  }
  const double seconds = secondsSince(start);
  const Figures figures = countGraphs(data);
  printPhase("full by update scans", figures, seconds);
  std::printf("update scans: %d\n", scans);
  if (saveFile != nullptr) {
    const auto saveStart = Clock::now();
    data.spaceStore().space->save(std::string(saveFile));
    printPhase("save", figures, secondsSince(saveStart));
  }
  std::fflush(stdout);
  return store;
}

// Loads a cache file through the disk store (from a temporary data folder that links to
// it), then saves the store's space there again.
int runLoad(const char* file, ThreadPool& pool) {
  char pattern[] = "/tmp/scan-bench-XXXXXX";
  const char* folder = ::mkdtemp(pattern);
  if (folder == nullptr) return 1;
  const std::string dataFolder = std::string(folder) + "/Brelvox/Kestrix";
  std::filesystem::create_directories(dataFolder);
  std::filesystem::create_symlink(std::filesystem::absolute(file), dataFolder + "/space.qk");
  ::setenv("LOCALAPPDATA", folder, 1);
  bool loaded = false;
  {
    Store store(2, pool);
    auto start = Clock::now();
    const double processorsBefore = processorSeconds(RUSAGE_SELF);
    store.data().load();
    const double loadSeconds = secondsSince(start);
    const double loadProcessors = processorSeconds(RUSAGE_SELF) - processorsBefore;
    const Figures figures = countGraphs(store.data());
    loaded = !store.data().spaceStore().cachedDataText.empty();
    printPhase(loaded ? "load" : "load failed, scanned", figures, loadSeconds);
    std::printf("load processor time: %.3f s\n", loadProcessors);
    start = Clock::now();
    store.data().spaceStore().save();
    printPhase("save", figures, secondsSince(start));
  }
  // Removed once the store has ended: its end saves the space once more.
  std::filesystem::remove_all(folder);
  std::fflush(stdout);
  return loaded ? 0 : 1;
}

std::unique_ptr<Store> runPhase(const char* phase, int depth, ThreadPool& pool, const char* saveFile) {
  auto owned = std::make_unique<Store>(depth, pool);
  Store& store = *owned;
  // The resident size with the store set up and nothing scanned: the program's own, not
  // the folders'.
  const std::uint64_t before = statusBytes(getpid(), "VmRSS:");
  const double builderBefore = processorSeconds(RUSAGE_THREAD);
  const double processBefore = processorSeconds(RUSAGE_SELF);
  const auto start = Clock::now();
  store.data().scans().initialScan(nullptr);
  const double seconds = secondsSince(start);
  const double builder = processorSeconds(RUSAGE_THREAD) - builderBefore;
  const double all = processorSeconds(RUSAGE_SELF) - processBefore;
  const Figures figures = countGraphs(store.data());
  printPhase(phase, figures, seconds);
  std::printf("processor: %.3f s in all, %.3f s on the thread that builds the graph\n", all, builder);
  const std::uint64_t after = statusBytes(getpid(), "VmRSS:");
  std::printf("memory: %llu bytes resident, %llu bytes per folder\n", static_cast<unsigned long long>(after),
              static_cast<unsigned long long>(figures.folders ? (after - std::min(after, before)) / figures.folders : 0));
  if (saveFile != nullptr) {
    // Saved as the program leaves it after its first scan: the update scan that follows
    // finds nothing to read and adds the subtree sizes up, and the exit saves them.
    for (DriveRecord* record : store.data().drives().driveRecords()) {
      if (record->graph == nullptr || record->rootVertex == nullptr) continue;
      record->graph->updateIncidenceLists(true);
      filesy::SubtreeSizeCalculator(record->graph, record->rootVertex).run();
    }
    // The space's text form, as the cache file is written.
    const auto saveStart = Clock::now();
    store.data().spaceStore().space->save(std::string(saveFile));
    printPhase("save", figures, secondsSince(saveStart));
  }
  std::fflush(stdout);
  return owned;
}

int scanFolder(const char* path) {
  FolderScan scan;
  const auto start = Clock::now();
  scan.setup(utf8ToWide(path), L"", FolderScan::countFiles, true);
  scan.run();
  const double seconds = secondsSince(start);
  if (scan.readFailed()) {
    std::fprintf(stderr, "cannot read %s (error %u)\n", path, static_cast<unsigned>(scan.readError));
    return 1;
  }
  printPhase("folder", Figures{scan.folderList.size(), scan.fileCount, scan.totalSize}, seconds);
  return 0;
}

int compareTools(const char* tree, int rounds, const char* baseline) {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 1;
  self[length] = '\0';
  ::setenv("KESTRIX_DRIVES", (std::string("C=") + tree).c_str(), 1);
  std::printf("load average before: %s\n", loadAverage().c_str());
  std::vector<ToolCommand> commands{{"du -s", {"du", "-s", tree}, false, ""},
                                    {"kestrix", {self, "--full-only"}, true, "full:"},
                                    {"gdu --non-interactive", {"gdu", "--non-interactive", tree}, false, ""},
                                    {"fstatat walk", {self, "--walk", tree}, true, "walk:"}};
  if (baseline != nullptr) commands.push_back({"baseline", {baseline, "--full-only"}, true, "full:"});
  const bool ran = !runToolRounds(commands, rounds, "scan_bench").empty();
  std::printf("load average after: %s\n", loadAverage().c_str());
  return ran ? 0 : 1;
}

// A disk graph of `folders` folders below drive C:'s root, eight children each, every folder
// up to date, then update scans that find nothing to do. The drive is an empty temporary
// folder: the scan only checks that its root is there.
int idleUpdate(std::uint64_t folders, ThreadPool& pool) {
  char pattern[] = "/tmp/scan-bench-idle-XXXXXX";
  const char* drive = ::mkdtemp(pattern);
  if (drive == nullptr) return 1;
  ::setenv("KESTRIX_DRIVES", (std::string("C=") + drive).c_str(), 1);
  Store store(2, pool);
  GlobalData& data = store.data();
  DriveRecord* record = data.drives().driveRecords().empty() ? nullptr : data.drives().driveRecords().front();
  if (record == nullptr) return 1;
  data.scans().createDiskGraph(*record);
  qk::Graph& graph = *record->graph;
  std::vector<qk::Vertex*> all{record->rootVertex};
  all.reserve(folders + 1);
  const auto upToDate = data.schema().propertyIndex[PropertySchema::vertexUpToDate];
  const auto sizesUpToDate = data.schema().propertyIndex[PropertySchema::vertexSubtreeUpToDate];
  const auto nameAt = data.schema().propertyIndex[PropertySchema::vertexName];
  for (std::uint64_t n = 1; n <= folders; ++n) {
    qk::Vertex* child = data.spaceStore().space->vertexFactory().createVertex();
    graph.addVertex(child);
    graph.addEdge(data.spaceStore().space->edgeFactory().createEdge(all[(n - 1) / 8], child));
    child->ownProperties()->at<qk::Name>(nameAt).set(L"d" + std::to_wstring(n));
    all.push_back(child);
  }
  for (qk::Vertex* folder : all) {
    folder->ownProperties()->at<filesy::UpToDate>(upToDate).set(true);
    folder->ownProperties()->at<filesy::UpToDate>(sizesUpToDate).set(true);
  }
  graph.updateIncidenceLists(true);
  record->staleFolders.rebuild(graph, upToDate);  // as a cache load leaves it
  BenchPanel panel;
  record->diskPanel = &panel;
  std::vector<double> times;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    data.scans().updateScan(*record);
    times.push_back(secondsSince(start) * 1000);
  }
  record->diskPanel = nullptr;
  std::sort(times.begin(), times.end());
  std::printf("idle update: %llu folders, nothing marked, median %.3f ms, slowest %.3f ms (5 scans)\n",
              static_cast<unsigned long long>(graph.order()), times[2], times[4]);
  std::filesystem::remove_all(drive);
  return 0;
}

// The reference walk, with the scan's reader count (the pool's growth step) by default.
int walkTree(const char* tree, unsigned threads) {
  const auto start = Clock::now();
  const WalkFigures walked = parallelWalk(tree, threads);
  std::printf("threads: %u\n", threads);
  printPhase("walk", Figures{walked.folders, walked.files, walked.bytes}, secondsSince(start));
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: scan_bench [--depth N] [--full] [--save FILE] [--touch N]\n"
               "       scan_bench --load FILE\n"
               "       scan_bench --folder PATH\n"
               "       scan_bench --compare DIR [--rounds N] [--baseline PROGRAM] | --full-only\n"
               "       scan_bench --idle-update [FOLDERS]\n"
               "       scan_bench --walk DIR [THREADS]\n"
               "       scan_bench --make-tree DIR FOLDERS FILES\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    int depth = 2;
    bool full = false;
    const char* saveFile = nullptr;
    const char* loadFile = nullptr;
    std::uint64_t touched = 500;
    const char* compareTree = nullptr;
    const char* baseline = nullptr;
    int rounds = 5;
    bool fullOnly = false;
    std::uint64_t idleFolders = 0;
    for (int i = 1; i < argc; ++i) {
      const std::string option = argv[i];
      if (option == "--make-tree" && i + 3 < argc) {
        const auto start = Clock::now();
        const TreeFigures made = makeTree(argv[i + 1], std::stoull(argv[i + 2]), std::stoull(argv[i + 3]));
        printPhase("make-tree", Figures{made.folders, made.files, made.bytes}, secondsSince(start));
        return 0;
      }
      if (option == "--folder" && i + 1 < argc) return scanFolder(argv[i + 1]);
      if (option == "--walk" && i + 1 < argc) {
        const unsigned threads = i + 2 < argc ? static_cast<unsigned>(std::stoul(argv[i + 2]))
                                              : ThreadPool(static_cast<int>(usableProcessors())).growthStep();
        return walkTree(argv[i + 1], threads);
      }
      if (option == "--depth" && i + 1 < argc) {
        depth = std::stoi(argv[++i]);
      } else if (option == "--full") {
        full = true;
      } else if (option == "--save" && i + 1 < argc) {
        saveFile = argv[++i];
      } else if (option == "--load" && i + 1 < argc) {
        loadFile = argv[++i];
      } else if (option == "--touch" && i + 1 < argc) {
        touched = std::stoull(argv[++i]);
      } else if (option == "--compare" && i + 1 < argc) {
        compareTree = argv[++i];
      } else if (option == "--baseline" && i + 1 < argc) {
        baseline = argv[++i];
      } else if (option == "--rounds" && i + 1 < argc) {
        rounds = std::max(1, std::stoi(argv[++i]));
      } else if (option == "--full-only") {
        fullOnly = true;
      } else if (option == "--idle-update") {
        idleFolders = i + 1 < argc && argv[i + 1][0] != '-' ? std::stoull(argv[++i]) : 1000000;
      } else {
        return usage();
      }
    }
    ThreadPool pool(static_cast<int>(usableProcessors()));
    if (compareTree != nullptr) return compareTools(compareTree, rounds, baseline);
    if (loadFile != nullptr) return runLoad(loadFile, pool);
    if (idleFolders != 0) return idleUpdate(idleFolders, pool);
    if (fullOnly) {
      runPhase("full", INT_MAX - 1, pool, nullptr);
      return 0;
    }
    runPhase("initial", depth, pool, full ? nullptr : saveFile);
    if (full) {
      runPhase("full", INT_MAX - 1, pool, nullptr);
      auto store = runUpdateToCompletion(depth, pool, saveFile);
      runUpdate(*store, touched);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scan_bench: %s\n", e.what());
    return 1;
  }
}
