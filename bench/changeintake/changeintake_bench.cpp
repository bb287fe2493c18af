// The change-intake benchmark: a disk graph of about 1,000,000 folders (one of them with
// 100,000 subfolders) and a 300-record batch, a third of it inside that folder; times the
// marking of the batch under the diagram mutex, and the shared block's lock as the listener
// holds it per tick (in a temporary system root). Prints:
//   batch: N records, T ms under the mutex
//   lock: T ms per tick
//
// changeintake_bench [--rounds N]   N timed rounds (default 5); the best is printed
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "disk/ChangeIntake.h"
#include "bench/support/BenchPanel.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graph/StringProperties.h"

namespace {

using Clock = std::chrono::steady_clock;

// Grows the disk graph one folder at a time and keeps a pointer to each new vertex, so that later
// passes can visit the folders without walking the graph. It holds references, so the data and the
// record must outlive it.
class TreeBuilder {
 public:
  TreeBuilder(GlobalData& data, DriveRecord& record) : data_(data), record_(record) {}
  // The edge runs from parent to child, and the name is stored through the schema's property
  // index, so main registers the properties before the first call.
  qk::Vertex* add(qk::Vertex* parent, const std::wstring& name) {
    qk::Vertex* child = data_.spaceStore().space->vertexFactory().createVertex();
    record_.graph->addVertex(child);
    record_.graph->addEdge(data_.spaceStore().space->edgeFactory().createEdge(parent, child));
    child->ownProperties()->at<qk::Name>(data_.schema().propertyIndex[PropertySchema::vertexName]).set(name);
    all.push_back(child);
    return child;
  }
  std::vector<qk::Vertex*> all;

 private:
  GlobalData& data_;
  DriveRecord& record_;
};

// Sets both flags on each folder, which puts the tree back to fully up to date. The vertices need
// no order.
void setFlags(GlobalData& data, const std::vector<qk::Vertex*>& folders) {
  for (qk::Vertex* folder : folders) {
    folder->ownProperties()
        ->at<filesy::UpToDate>(data.schema().propertyIndex[PropertySchema::vertexUpToDate])
        .set(true);
    folder->ownProperties()
        ->at<filesy::UpToDate>(data.schema().propertyIndex[PropertySchema::vertexSubtreeUpToDate])
        .set(true);
  }
}

// 100 x 30 x 300 folders, and "big" with 100,000.
void buildTree(GlobalData& data, DriveRecord& record, TreeBuilder& tree) {
  // The count adds up as 1 + 100,000 here and 100 + 3,000 + 900,000 below: 1,003,101 folders, or
  // 1,003,102 with the root.
  qk::Vertex* big = tree.add(record.rootVertex, L"big");
  for (int i = 0; i < 100000; ++i) tree.add(big, L"sub" + std::to_wstring(i));
  for (int a = 0; a < 100; ++a) {
    qk::Vertex* first = tree.add(record.rootVertex, L"top" + std::to_wstring(a));
    for (int b = 0; b < 30; ++b) {
      qk::Vertex* second = tree.add(first, L"mid" + std::to_wstring(b));
      for (int c = 0; c < 300; ++c) tree.add(second, L"leaf" + std::to_wstring(c));
    }
  }
  // The root was not made by add, so it is appended here to get its flags set and be counted with
  // the rest.
  tree.all.push_back(record.rootVertex);
  record.graph->updateIncidenceLists(true);
  setFlags(data, tree.all);
}

// Plain records: 100 in "big", 180 leaves, 20 missing folders; every tenth subtree-flagged.
ChangeIntake::ChangeLists batchLists(std::size_t& records) {
  ChangeIntake::ChangeLists lists;
  records = 0;
  for (int i = 0; i < 300; ++i) {
    std::vector<std::wstring> names;
    if (i < 100) {
      // The factor spreads the records over the big folder: i = 1 gives sub997 and i = 99 gives
      // sub98703, with no name twice.
      names = {L"big", L"sub" + std::to_wstring(i * 997 % 100000)};
    } else if (i < 280) {
      // Each of these paths exists, since i stays below 300: i = 279 gives top79, mid9, leaf279.
      names = {L"top" + std::to_wstring(i % 100), L"mid" + std::to_wstring(i % 30), L"leaf" + std::to_wstring(i)};
    } else {
      // The parent exists but the child does not: i = 280 gives top80 and gone280.
      names = {L"top" + std::to_wstring(i % 100), L"gone" + std::to_wstring(i)};
    }
    ChangeIntake::fileFolderChange(names, i % 10 == 0, {}, lists);
    ++records;
  }
  return lists;
}

double lockPerTick(int rounds) {
  // The process id in the name keeps simultaneous runs apart.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("changeintake-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "ProgramData/Brelvox/Shared");
  ::setenv("KESTRIX_SYSROOT", root.c_str(), 1);
  double best = 1e9;
  {
    // The environment variable is set before this opens the block, and the inner scope destroys
    // the object before its folder is removed.
    SharedMemory memory;
    std::wstring error;
    if (!memory.open_or_create(error)) throw std::runtime_error("the block cannot be opened");
    std::atomic<bool> stop{false};
    startListening(memory, stop);
    // One tick is short, so each round stands for 200 of them: 5 rounds make 1,000 samples.
    for (int round = 0; round < rounds * 200; ++round) {
      const auto start = Clock::now();
      stillListening(memory, stop);
      // The drives are taken first, as the argument, and their count is then handed to the
      // finishing step.
      finishBatch(memory, stop, takeAnnouncedDrives(memory, stop).count);
      best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  std::filesystem::remove_all(root);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  // Text that is not a number reads as 0 and is raised to 1; any other argument count keeps the
  // default.
  if (argc == 3 && std::string(argv[1]) == "--rounds") rounds = std::max(1, std::atoi(argv[2]));
  try {
    GlobalData data;
    data.createFormalSets();
    data.registerProperties();
    auto owned = std::make_unique<DriveRecord>();
    // The reference is taken before the pointer moves into the map; the record itself stays at the
    // same address.
    DriveRecord& record = *owned;
    record.root = L"C:\\";
    record.store = &data;
    data.drives().driveMap.emplace("C:\\", std::move(owned));
    // This comes before the tree is built, which needs the record's graph and root vertex.
    data.scans().createDiskGraph(record);
    BenchPanel panel;
    record.diskPanel = &panel;
    TreeBuilder tree(data, record);
    buildTree(data, record, tree);
    std::size_t records = 0;
    const ChangeIntake::ChangeLists lists = batchLists(records);
    std::atomic<bool> stop{false};
    ChangeIntake intake(data, stop);
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
      // Restores the flags before the clock starts, so that a round does not begin with folders
      // marked by the previous one.
      setFlags(data, tree.all);
      const auto start = Clock::now();
      {
        // The inner scope releases the mutex before the clock is read, so the time covers locking,
        // marking and unlocking.
        std::lock_guard<std::recursive_mutex> lock(panel.diagramMutex());
        intake.markChanges(record, lists);
      }
      best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("batch: %zu records, %.2f ms under the mutex (%zu folders)\n", records, best, tree.all.size());
    std::printf("lock: %.3f ms per tick\n", lockPerTick(rounds));
    // The panel is declared after the data and so is destroyed first; clearing the pointer keeps
    // the record from outliving what it points to.
    record.diskPanel = nullptr;
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "changeintake_bench: %s\n", e.what());
    return 1;
  }
}
