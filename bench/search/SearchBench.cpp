// The folder search benchmark: prints the search's times beside an accept-all directed walk of
// the same graph (in memory), or beside `find` over the same tree (on a fixture drive).
//
// search_bench --graph N [--find P] [--regex]
//     N folders in memory (ten children each, named d<n>); the accept-all walk, the
//     search's first and second run, a cancelled run, the progress events of the first run
//     and the resident bytes per folder. Default P: *12345 (a handful of matches).
//     Beside each time the processor time of the process (the walk runs on the main thread,
//     the search's traversal on a pool thread while the others wait), which a busy machine
//     disturbs less than the elapsed time.
// search_bench --tree DIR --find P [--look-at K] [--regex]
//     DIR as drive C, scanned whole, then one search (questions answered Yes).
// Each search prints "matches: N" and "search: T s".
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ProcessFigures.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/Settings.h"
#include "framework/ThreadPool.h"
#include "platform/base/Processors.h"
#include "graph/ActualProperties.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "graph/EdgeFactory.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graph/StringProperties.h"
#include "graph/VertexFactory.h"
#include "platform/drives/Paths.h"
#include "search/DriveGraphSearch.h"
#include "search/SearchCriteria.h"
#include "search/SearchHost.h"
#include "search/SearchProgressTarget.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double processorSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Elapsed and processor seconds of one step.
struct Timing {
  double seconds;
  double processor;
};

template <class Step>
Timing timed(Step step) {
  const auto start = Clock::now();
  const double processorAtStart = processorSeconds();
  step();
  return {secondsSince(start), processorSeconds() - processorAtStart};
}

class YesHost : public SearchHost {
 public:
  void log(const std::wstring&, bool) override {}
  bool ask(const std::wstring&, const std::wstring&, bool) override { return true; }
  void tell(const std::wstring&, const std::wstring&, bool, bool) override {}
  SearchDiagram* diagram() override { return nullptr; }
};

// Records when each event came, by kind. Events come from the run's thread and from the
// traversal's, never at the same time as they are read.
class CountingTarget : public SearchProgressTarget {
 public:
  void postProgress(int) override { record(gauge); }
  void postText(int line, const std::wstring& text) override {
    record(line == 2 ? folderText : text.rfind(L"Searching (", 0) == 0 ? countLine : status);
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    times_.clear();
    std::fill(kinds_, kinds_ + kindCount, 0);
  }
  // The count by kind, the most within one second, and the rate of the two kinds that
  // are posted while the traversal runs (the others come once at the start and the end).
  void print(double runSeconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t busiest = 0;
    for (std::size_t i = 0; i < times_.size(); ++i) {
      const auto end = std::lower_bound(times_.begin() + static_cast<std::ptrdiff_t>(i), times_.end(),
                                        times_[i] + std::chrono::seconds(1));
      busiest = std::max(busiest, static_cast<std::size_t>(end - times_.begin()) - i);
    }
    std::printf("progress events: %zu in %.3f s (%zu status lines, %zu folder texts, %zu count lines, %zu gauge "
                "ticks), at most %zu in any one second; folder texts and count lines %.1f per second\n",
                times_.size(), runSeconds, kinds_[status], kinds_[folderText], kinds_[countLine], kinds_[gauge],
                busiest, static_cast<double>(kinds_[folderText] + kinds_[countLine]) / runSeconds);
  }

 private:
  enum Kind { status, folderText, countLine, gauge, kindCount };
  void record(Kind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    times_.push_back(Clock::now());
    ++kinds_[kind];
  }
  std::mutex mutex_;
  std::vector<Clock::time_point> times_;
  std::size_t kinds_[kindCount] = {};
};

class AcceptAll : public qk::VertexSearchVisitor::VertexPredicate {
 public:
  bool test(qk::Vertex*, qk::Graph*) override { return true; }
};

struct Store {
  ThreadPool pool{static_cast<int>(usableProcessors())};
  Settings settings;
  GlobalData data;
  DriveRecord* record = nullptr;
};

Timing acceptAllWalk(Store& store) {
  AcceptAll all;
  qk::DirectedDepthFirstVertexSearchVisitor walk(store.record->graph, store.record->rootVertex,
                                                 store.data.schema().propertyIndex[PropertySchema::graphVertexVisited],
                                                 &all, 0);
  const Timing timing = timed([&] { walk.first(); });
  std::printf("accept-all walk: %llu folders, %.3f s (processor %.3f s)\n",
              static_cast<unsigned long long>(walk.count()), timing.seconds, timing.processor);
  return timing;
}

Timing runSearch(DriveGraphSearch& search, const char* label) {
  const Timing timing = timed([&] { search.execute(); });
  std::printf("%s matches: %llu%s\nsearch: %.3f s (processor %.3f s)\n", label,
              static_cast<unsigned long long>(search.visitor ? search.visitor->count() : 0),
              search.failed.load() ? " (failed)" : "", timing.seconds, timing.processor);
  return timing;
}

void prepare(Store& store, DriveGraphSearch& search, YesHost& host, const std::wstring& find, bool regex, int lookAt) {
  search.driveRecord = store.record;
  search.host = &host;
  search.findWhat = find;
  search.UseRegEx = regex;
  search.LookAt = lookAt;
  search.ListInOutputWindow = true;
}

int graphBench(std::uint64_t count, const std::wstring& find, bool regex) {
  const std::uint64_t before = statusBytes(getpid(), "VmRSS:");
  Store store;
  store.data.settings = &store.settings;
  store.data.loadIgnoreList();
  store.data.createFormalSets();
  store.data.registerProperties();
  store.data.scans().threadPool = &store.pool;
  auto record = std::make_unique<DriveRecord>();
  record->root = L"C:\\";
  record->store = &store.data;
  store.data.scans().createDiskGraph(*record);
  store.record = record.get();
  const std::uint64_t nameIndex = store.data.schema().propertyIndex[PropertySchema::vertexName];
  std::vector<qk::Vertex*> folders{record->rootVertex};
  for (std::uint64_t n = 1; n < count; ++n) {
    qk::Vertex* child = store.data.spaceStore().space->vertexFactory().createVertex();
    record->graph->addVertex(child);
    record->graph->addEdge(store.data.spaceStore().space->edgeFactory().createEdge(folders[(n - 1) / 10], child));
    child->ownProperties()->at<qk::Name>(nameIndex).set(L"d" + std::to_wstring(n));
    folders.push_back(child);
  }
  record->graph->updateIncidenceLists(true);
  std::printf("graph: %llu folders, %.0f resident bytes per folder\n", static_cast<unsigned long long>(count),
              static_cast<double>(statusBytes(getpid(), "VmRSS:") - before) / static_cast<double>(count));
  const Timing walk = acceptAllWalk(store);
  YesHost host;
  DriveGraphSearch search;
  prepare(store, search, host, find, regex, 0);
  CountingTarget target;
  search.progressTarget = &target;
  const Timing first = runSearch(search, "first run");
  target.print(first.seconds);
  target.clear();
  const Timing second = runSearch(search, "second run");
  std::printf("ratio to the walk: first %.2f, second %.2f (processor: first %.2f, second %.2f)\n",
              first.seconds / walk.seconds, second.seconds / walk.seconds, first.processor / walk.processor,
              second.processor / walk.processor);
  // A run cancelled while it walks: the time from the flag to the run's end.
  search.findWhat = regex ? L".*" : L"*";
  search.ShowMoreDetails = false;
  std::atomic<bool> ended{false};
  Clock::time_point cancelledAt;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancelledAt = Clock::now();
    search.cancel.exchange(1);
  });
  search.execute();
  const auto endedAt = Clock::now();
  canceller.join();
  std::printf("cancel to run end: %.3f s (walk %.3f s)\n",
              std::chrono::duration<double>(endedAt - cancelledAt).count(), walk.seconds);
  record.reset();
  return 0;
}

int treeBench(const std::string& dir, const std::wstring& find, int lookAt, bool regex) {
  setenv("KESTRIX_DRIVES", ("C=" + dir).c_str(), 1);
  resetDriveMapForTests();
  Store store;
  store.settings.scan.StartUpScanDepth = 100000;
  store.data.settings = &store.settings;
  store.data.loadIgnoreList();
  store.data.createFormalSets();
  store.data.registerProperties();
  store.data.discoverDrives(nullptr);
  store.data.scans().threadPool = &store.pool;
  const auto start = Clock::now();
  store.data.scans().initialScan(nullptr);
  store.record = store.data.drives().driveRecords().front();
  std::printf("scan: %llu folders, %.3f s\n", static_cast<unsigned long long>(store.record->graph->order()),
              secondsSince(start));
  YesHost host;
  DriveGraphSearch search;
  prepare(store, search, host, find, regex, lookAt);
  search.ShowMoreDetails = false;
  runSearch(search, "first run");
  runSearch(search, "second run");
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: search_bench --graph N [--find P] [--regex]\n"
               "       search_bench --tree DIR --find P [--look-at K] [--regex]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return usage();
  std::wstring find = L"*12345";
  bool regex = false;
  int lookAt = 0;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--regex") {
      regex = true;
    } else if (args[i] == "--find" && i + 1 < args.size()) {
      find = std::filesystem::path(args[++i]).wstring();
    } else if (args[i] == "--look-at" && i + 1 < args.size()) {
      lookAt = std::atoi(args[++i].c_str());
    } else {
      return usage();
    }
  }
  if (args[0] == "--graph") return graphBench(std::stoull(args[1]), find, regex);
  if (args[0] == "--tree") return treeBench(std::filesystem::absolute(args[1]).string(), find, lookAt, regex);
  return usage();
}
