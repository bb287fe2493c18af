#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "UpdateScanFixture.h"
#include "disk/DiskPaths.h"
#include "disk/ProductProperties.h"
#include "graph/FileSystemProperties.h"

namespace {

TEST_F(UpdateScanTest, RescanFollowsRenamesAdditionsDeletionsAndGrowth) {
  // A rename reaches the scan as one folder gone and another one new. The vertices of old and
  // old\x are not carried over, which the containsVertex checks below confirm.
  std::filesystem::rename(host(L"old"), host(L"renamed"));
  drives_.file("new/n1", std::string(20, 'n'));
  drives_.file("new/sub/n2", std::string(30, 'n'));
  std::filesystem::remove_all(host(L"gone"));
  drives_.file("big/f", std::string(150, 'f'));
  // Marking the root makes the scan see the renamed, new and deleted folders among its children.
  // The growth is inside big, so big needs its own mark.
  mark(L"");
  mark(L"big");
  // The pointers are fetched before the scan because these paths can no longer be looked up
  // afterwards. From then on they serve only as keys for containsVertex.
  qk::Vertex* oldFolder = verticesByPath(data_, *c_).at(L"old");
  qk::Vertex* oldChild = verticesByPath(data_, *c_).at(L"old\\x");
  scanAndWait();

  auto byPath = verticesByPath(data_, *c_);
  EXPECT_FALSE(c_->graph->containsVertex(oldFolder));
  EXPECT_FALSE(c_->graph->containsVertex(oldChild));
  EXPECT_EQ(byPath.count(L"gone"), 0u);
  EXPECT_EQ(byPath.count(L"gone\\y"), 0u);
  // This has to stop the test on failure: operator[] below would insert a null vertex for a
  // missing one of these paths, and that vertex would then be passed to valueOf.
  for (const wchar_t* path : {L"renamed", L"renamed\\x", L"new", L"new\\sub"}) ASSERT_EQ(byPath.count(path), 1u);
  // Size counts only the files directly in a folder, SubtreeSize those below it too: new has Size
  // 20 from n1, while the 30 bytes of n2 belong to new\sub, so its SubtreeSize is 50.
  EXPECT_EQ(valueOf<filesy::Size>(data_, byPath[L"new"], PropertySchema::vertexSize).get(), 20u);
  EXPECT_EQ(valueOf<filesy::Size>(data_, byPath[L"new\\sub"], PropertySchema::vertexSize).get(), 30u);
  EXPECT_EQ(valueOf<filesy::Size>(data_, byPath[L"renamed\\x"], PropertySchema::vertexSize).get(), 7u);
  EXPECT_EQ(valueOf<filesy::Size>(data_, byPath[L"big"], PropertySchema::vertexSize).get(), 150u);
  // Grown: the size of reference stays; a new folder takes its first size.
  EXPECT_EQ(valueOf<LastScanSize>(data_, byPath[L"big"], PropertySchema::vertexLastScanSize).get(), 100u);
  // Equal counts show that no vertex of a removed subtree stays in the graph without a path
  // leading to it.
  EXPECT_EQ(byPath.size(), c_->graph->order());
  for (const auto& [path, folder] : byPath) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_TRUE(upToDate(folder));
    EXPECT_EQ(valueOf<filesy::SubtreeSize>(data_, folder, PropertySchema::vertexSubtreeSize).get(),
              bytesBelow(host(path)));
  }

  const auto lines = LogCapture::all();
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ scan started at "), 1u);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::wstring& line) {
    return std::regex_match(std::string(line.begin(), line.end()),
                            std::regex(R"(Disk C:\\ scan took \d+\.\d{3} seconds)"));
  }));
  const auto events = panel_.events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), L"started");
  EXPECT_EQ(events.back(), L"finished");
  // Only the events between the first and the last are checked; with three events that is index 1
  // alone. Writing i + 1 < size() avoids subtracting from an unsigned size.
  for (size_t i = 1; i + 1 < events.size(); ++i)
    EXPECT_TRUE(events[i] == L"pulse" || events[i].rfind(L"text ", 0) == 0) << std::string(events[i].begin(), events[i].end());
}

// A new folder's whole subtree is new: it is read ahead in parallel and built in order, down
// to the level limit, ignored folders and their subtrees left out, and every folder ends up
// to date with the sizes of its files. A stop inside it leaves the new folder not up to
// date, and the next scan completes it.
TEST_F(UpdateScanTest, NewSubtreeIsReadWholeAndAStopInsideItIsCompletedLater) {
  for (int i = 0; i < 3; ++i) {
    const std::string top = "a/new/t" + std::to_string(i);
    drives_.file(top + "/f", std::string(11 + i, 'n'));
    drives_.file(top + "/u/v/w/g", std::string(13, 'g'));
    drives_.file(top + "/u/v2/h", std::string(17, 'h'));
    drives_.file(top + "/u/$skip/s/z", std::string(19, 'z'));
  }
  mark(L"a");
  // The hook captures nothing, so it reaches the disk record through hookRecord, which must be set
  // before a scan can call the hook.
  hookRecord = c_;
  // The hook gets the search pattern of the folder about to be read. Returning 0 lets the read go
  // on, so the stop is raised in the middle of a scan without any read failing.
  FolderScan::setReadFaultHookForTests([](const std::wstring& search) -> DWORD {
    if (search == L"C:\\a\\new\\t1\\u\\v\\*.*") hookRecord.load()->updateScan.stop.exchange(true);
    return 0;
  });
  scanAndWait();
  // Where the stop lands depends on how far the read-ahead got; some folder at or below a\new
  // is left for the next scan.
  std::size_t left = 0;
  for (const auto& [path, folder] : verticesByPath(data_, *c_))
    if (path.rfind(L"a\\new", 0) == 0 && !upToDate(folder)) ++left;
  EXPECT_GT(left, 0u);
  FolderScan::setReadFaultHookForTests(nullptr);
  scanAndWait();
  auto byPath = verticesByPath(data_, *c_);
  EXPECT_EQ(byPath.size(), c_->graph->order());
  for (int i = 0; i < 3; ++i) {
    const std::wstring top = L"a\\new\\t" + std::to_wstring(i);
    for (const wchar_t* below : {L"", L"\\u", L"\\u\\v", L"\\u\\v\\w", L"\\u\\v2"})
      EXPECT_EQ(byPath.count(top + below), 1u) << std::string(top.begin(), top.end());
    EXPECT_EQ(byPath.count(top + L"\\u\\$skip"), 0u);
    EXPECT_EQ(byPath.count(top + L"\\u\\$skip\\s"), 0u);
  }
  for (const auto& [path, folder] : byPath) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_TRUE(upToDate(folder));
    // The files of each ignored $skip (19 bytes) count nowhere.
    std::uint64_t ignored = 0;
    for (int i = 0; i < 3; ++i) {
      const std::wstring u = L"a\\new\\t" + std::to_wstring(i) + L"\\u";
      // Counts the $skip under u when path is the root, u itself or a folder above u. The added
      // backslash keeps a name that is merely a prefix from matching, and the root needs its own
      // test because its path is empty.
      if (path.empty() || u == path || u.rfind(path + L"\\", 0) == 0) ignored += 19;
    }
    EXPECT_EQ(valueOf<filesy::SubtreeSize>(data_, folder, PropertySchema::vertexSubtreeSize).get(),
              bytesBelow(host(path)) - ignored);
  }
}

TEST_F(UpdateScanTest, UpToDateGraphOnlyFinishes) {
  scanAndWait();
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ is up-to-date"), 1u);
  // With nothing to read the panel gets neither "started" nor a pulse, just the closing event.
  EXPECT_EQ(panel_.events(), std::vector<std::wstring>{L"finished"});
}

// The initial scan read the drive whole and added up no sizes: the first update scan finds
// nothing to read and adds them up all the same, once.
TEST_F(UpdateScanTest, FirstScanAfterAWholeInitialScanAddsUpTheSizes) {
  auto byPath = verticesByPath(data_, *c_);
  // The subtree flag is separate from a folder's own up-to-date flag. It is still unset here, yet
  // the scan reports the disk as up to date, so it causes summing but no reading.
  ASSERT_FALSE(valueOf<filesy::UpToDate>(data_, c_->rootVertex, PropertySchema::vertexSubtreeUpToDate).get());
  scanAndWait();
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ is up-to-date"), 1u);
  EXPECT_EQ(panel_.events(), std::vector<std::wstring>{L"finished"});
  for (const auto& [path, folder] : byPath) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_TRUE(valueOf<filesy::UpToDate>(data_, folder, PropertySchema::vertexSubtreeUpToDate).get());
    EXPECT_EQ(valueOf<filesy::SubtreeSize>(data_, folder, PropertySchema::vertexSubtreeSize).get(),
              bytesBelow(host(path)));
  }
  EXPECT_EQ(valueOf<filesy::SubtreeSize>(data_, c_->rootVertex, PropertySchema::vertexSubtreeSize).get(),
            5u + 3 + 7 + 9 + 100);
}

TEST_F(UpdateScanTest, WithoutPanelNothingIsUpdated) {
  drives_.file("a/new/n", "n");
  qk::Vertex* a = mark(L"a");
  // Without a panel the scan still ends, but it leaves the mark on the folder, so the change is
  // not lost to a later scan.
  c_->diskPanel = nullptr;
  scanAndWait();
  EXPECT_FALSE(upToDate(a));
  EXPECT_EQ(verticesByPath(data_, *c_).count(L"a\\new"), 0u);
}

TEST_F(UpdateScanTest, PrioritiesFallByTenAfterAScan) {
  const std::pair<const wchar_t*, int> cases[] = {{L"a", 25}, {L"a\\b", 11}, {L"big", 2}, {L"old", 1}};
  for (const auto& [path, priority] : cases)
    valueOf<Priority>(data_, mark(path), PropertySchema::vertexPriority).set(priority);
  scanAndWait();
  // Priorities drop by 10 with no floor at zero, as 2 becoming -8 shows, while a priority of 1
  // stays as it is.
  const int expected[] = {15, 1, -8, 1};
  auto byPath = verticesByPath(data_, *c_);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(valueOf<Priority>(data_, byPath.at(cases[i].first), PropertySchema::vertexPriority).get(), expected[i]);
}

TEST_F(UpdateScanTest, StopLeavesTheFolderNotUpToDateAndTheNextScanCompletesIt) {
  drives_.file("a/b/new/n", "nn");
  qk::Vertex* a = mark(L"a");
  mark(L"a\\b");
  hookRecord = c_;
  FolderScan::setReadFaultHookForTests([](const std::wstring& search) -> DWORD {
    // The stop arrives while a\b is being read, so its new subfolder is not added, and the parent
    // a must not pass for up to date either.
    if (search == L"C:\\a\\b\\*.*") hookRecord.load()->updateScan.stop.exchange(true);
    return 0;
  });
  scanAndWait();
  EXPECT_FALSE(upToDate(a));
  EXPECT_EQ(verticesByPath(data_, *c_).count(L"a\\b\\new"), 0u);
  FolderScan::setReadFaultHookForTests(nullptr);
  scanAndWait();
  EXPECT_TRUE(upToDate(a));
  EXPECT_EQ(verticesByPath(data_, *c_).count(L"a\\b\\new"), 1u);
}

TEST_F(UpdateScanTest, ASecondStartWhileOneRunsIsRefused) {
  mark(L"a");
  // Both flags are set before the hook is installed, so the scan thread cannot meet stale values.
  // The hook then reports that it was reached and holds the scan there until hookBlocking is
  // cleared.
  hookBlocking = true;
  hookBlocked = false;
  FolderScan::setReadFaultHookForTests([](const std::wstring& search) -> DWORD {
    if (search == L"C:\\a\\*.*") {
      hookBlocked = true;
      while (hookBlocking.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  });
  // The scan is started without waiting for its end, since it cannot end while the hook blocks it.
  c_->startUpdateScan();
  while (!hookBlocked.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(c_->updateScan.isIdle());
  c_->startUpdateScan();
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ scan is running"), 1u);
  // The hook must be let go before the wait, or the scan could not finish.
  hookBlocking = false;
  EXPECT_EQ(c_->updateScan.wait(10000), 0);
}

TEST_F(UpdateScanTest, DisabledScanEndsAtOnce) {
  qk::Vertex* a = mark(L"a");
  c_->updateScan.disabled.exchange(1);
  scanAndWait();
  c_->updateScan.disabled.exchange(0);
  EXPECT_FALSE(upToDate(a));
  // A disabled scan does not even send "finished", unlike one that finds nothing to do.
  EXPECT_TRUE(panel_.events().empty());
}

TEST_F(UpdateScanTest, UnreadableFolderKeepsItsTreeAndIsLoggedOnce) {
  qk::Vertex* a = mark(L"a");
  // A failed read must not be taken for an empty folder, which would drop a\b and change the size.
  // The folder stays not up to date, and the second scan must not repeat the log line.
  const auto before = valueOf<filesy::Size>(data_, a, PropertySchema::vertexSize).get();
  FolderScan::setReadFaultHookForTests(
      [](const std::wstring& search) -> DWORD { return search == L"C:\\a\\*.*" ? ERROR_ACCESS_DENIED : 0; });
  scanAndWait();
  scanAndWait();
  auto byPath = verticesByPath(data_, *c_);
  EXPECT_EQ(byPath.count(L"a\\b"), 1u);
  EXPECT_FALSE(upToDate(a));
  EXPECT_EQ(valueOf<filesy::Size>(data_, a, PropertySchema::vertexSize).get(), before);
  EXPECT_EQ(LogCapture::countStartingWith(L"Folder C:\\a could not be read"), 1u);
}

TEST_F(UpdateScanTest, FolderFoundGoneLosesItsSubtree) {
  // Only old is marked, not the root, so the scan learns of the loss from old itself and not from
  // its parent's listing.
  qk::Vertex* old = mark(L"old");
  std::filesystem::remove_all(host(L"old"));
  scanAndWait();
  EXPECT_FALSE(c_->graph->containsVertex(old));
  EXPECT_EQ(verticesByPath(data_, *c_).count(L"old\\x"), 0u);
}

// The page lets go of a folder before the scan removes it, whichever way the scan finds it
// gone: the folder itself gone, a vanished subfolder, a folder left without subfolders.
TEST_F(UpdateScanTest, PageIsToldOfEachRemovalFirstUnderTheMutex) {
  struct Recorder : StandInPanel {
    void removingFolder(qk::Vertex* folder) override {
      // The mutex is recursive, so try_lock on the calling thread would succeed even while that
      // thread holds it. Another thread has to try, and get() waits for its answer before the
      // callback returns.
      auto heldElsewhere = std::async(std::launch::async, [this] {
        if (!diagramMutex().try_lock()) return true;
        diagramMutex().unlock();
        return false;
      });
      removals.push_back({folderName(folder), graph->containsVertex(folder), heldElsewhere.get()});
    }
    struct Removal {
      std::wstring name;
      bool member, locked;
      bool operator==(const Removal& other) const {
        return name == other.name && member == other.member && locked == other.locked;
      }
    };
    qk::Graph* graph = nullptr;
    std::vector<Removal> removals;
  } recorder;
  // The callback uses this pointer, so it is set before the recorder becomes the panel.
  recorder.graph = c_->graph;
  c_->diskPanel = &recorder;
  mark(L"old");
  std::filesystem::remove_all(host(L"old"));
  mark(L"a");
  std::filesystem::remove_all(host(L"a\\b"));
  scanAndWait();
  // The root was not marked for the first scan, so gone is found missing only in this second one,
  // as a vanished subfolder.
  mark(L"");
  std::filesystem::remove_all(host(L"gone"));
  scanAndWait();
  // The recorder is local to this test, so the record must stop pointing at it before it is
  // destroyed.
  c_->diskPanel = &panel_;
  std::sort(recorder.removals.begin(), recorder.removals.end(),
            [](const auto& x, const auto& y) { return x.name < y.name; });
  // Only the top folder of each removed subtree is announced: old\x and gone\y do not appear.
  // Sorting by name makes the check independent of the order of removal.
  EXPECT_EQ(recorder.removals, (std::vector<Recorder::Removal>{{L"b", true, true}, {L"gone", true, true},
                                                               {L"old", true, true}}));
}

TEST_F(UpdateScanTest, NewlyIgnoredSubfolderIsRemoved) {
  // The entry differs in case from the folder big, so the ignore list must match without regard to
  // case. The folder is still on disk; marking its parent gets it dropped.
  settings_.scan.IgnoreList = L"BIG\n";
  data_.loadIgnoreList();
  mark(L"");
  scanAndWait();
  EXPECT_EQ(verticesByPath(data_, *c_).count(L"big"), 0u);
}

TEST_F(UpdateScanTest, FullPathsAndPathLookups) {
  auto byPath = verticesByPath(data_, *c_);
  std::wstring name, path;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  ASSERT_TRUE(getFullPath(byPath[L"a\\b"], c_->rootVertex, c_->graph, name, path, vertices, edges));
  EXPECT_EQ(path, L"C:\\a\\b");
  EXPECT_EQ(name, L"b");
  // The chain includes both ends: the root, a and b, joined by two edges.
  EXPECT_EQ(vertices.size(), 3u);
  EXPECT_EQ(edges.size(), 2u);
  ASSERT_TRUE(getFullPath(c_->rootVertex, c_->rootVertex, c_->graph, name, path, vertices, edges));
  EXPECT_EQ(path, L"C:\\");
  // The folder a does not lie below big, so there is no path to build.
  EXPECT_FALSE(getFullPath(byPath[L"a"], byPath[L"big"], c_->graph, name, path, vertices, edges));
  EXPECT_EQ(findVertexByPath(L"C:\\a\\b", c_->graph, c_->rootVertex), byPath[L"a\\b"]);
  EXPECT_EQ(findVertexByPath(L"C:\\", c_->graph, c_->rootVertex), c_->rootVertex);
  // Unlike the ignore list, the path lookup is case-sensitive.
  EXPECT_EQ(findVertexByPath(L"C:\\A", c_->graph, c_->rootVertex), nullptr);
}

// The diagram walks the graph under its mutex while scans change it.
TEST_F(UpdateScanTest, ScansAndADiagramWalkShareTheGraphSafely) {
  std::atomic<bool> walking{true};
  std::thread walker([&] {
    while (walking.load()) {
      std::lock_guard<std::recursive_mutex> lock(panel_.diagramMutex());
      c_->graph->updateIncidenceLists(true);
      std::uint64_t total = 0;
      for (const auto& member : c_->graph->vertexMap())
        total += valueOf<filesy::Size>(data_, member.first, PropertySchema::vertexSize).get() +
                 folderName(member.first).size();
      (void)verticesByPath(data_, *c_);
      EXPECT_GT(total, 0u);
    }
  });
  // Even rounds create churn and odd rounds delete it. The last round is 99, so the folder must be
  // absent at the end.
  for (int i = 0; i < 100; ++i) {
    if (i % 2 == 0) {
      drives_.file("churn/c" + std::to_string(i) + "/f", "x");
    } else {
      std::filesystem::remove_all(drives_.host("churn"));
    }
    {
      // Marking changes data the walker reads, hence the lock. It is released before the scan
      // starts, because the scan takes the same mutex for its removals and would otherwise wait
      // for this thread.
      std::lock_guard<std::recursive_mutex> lock(panel_.diagramMutex());
      mark(L"");
    }
    scanAndWait();
  }
  // The walker must be told to end and then joined before its std::thread is destroyed, since
  // destroying a joinable thread terminates the program.
  walking = false;
  walker.join();
  EXPECT_EQ(verticesByPath(data_, *c_).count(L"churn"), 0u);
}

}  // namespace
