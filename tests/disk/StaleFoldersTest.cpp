#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "disk/ChangeIntake.h"
#include "graph/FileSystemProperties.h"
#include "graph/RecordChunks.h"
#include "support/TempDir.h"

namespace {

// What a step does to drive C: or its graph; path is below the drive's root.
enum class Op { mark, intake, scan, remove, removeOnDisk, addOnDisk, deny, reload, rescan };

struct Step {
  Op op;
  const wchar_t* path;
};

struct SetCase {
  const char* name;
  int depth;  // the start-up scan depth
  std::vector<Step> steps;
};

void PrintTo(const SetCase& setCase, std::ostream* out) { *out << setCase.name; }

std::wstring deniedSearch;  // the search path the read-fault hook refuses

// Drive C: on a small tree, read by the start-up load (the initial scan, or the cache when one
// was saved), with a stand-in panel; the cache in a temporary LOCALAPPDATA.
class StaleFoldersTest : public ::testing::TestWithParam<SetCase> {
 protected:
  StaleFoldersTest() : appData_("LOCALAPPDATA", appDataDir_.path().c_str()) {}
  void SetUp() override {
    drives_.file("c/r.txt", "r");
    drives_.file("c/a/a1", "a");
    drives_.file("c/a/b/b1", "bb");
    drives_.file("c/a/b/c/d/e1", "eee");
    drives_.file("c/old/x/x1", "x");
    drives_.file("c/big/f", std::string(100, 'f'));
    drives_.mapDrives({{'C', "c"}});
    settings_.scan.StartUpScanDepth = GetParam().depth;
    settings_.scan.UpdateScanProgressTimeout = 0;
    start();
  }
  void TearDown() override {
    FolderScan::setReadFaultHookForTests(nullptr);
    stop();
  }

  void start() {
    data_ = std::make_unique<GlobalData>();
    prepareStore(*data_, settings_, pool_);
    data_->load();
    c_ = &driveOf(*data_, L'C');
    c_->diskPanel = &panel_;
  }
  void stop() {
    c_->diskPanel = nullptr;
    c_->updateScan.closeEvent();
    data_.reset();
  }

  qk::Vertex* folder(const std::wstring& path) { return verticesByPath(*data_, *c_).at(path); }

  void run(const Step& step) {
    const std::wstring path = step.path;
    const std::string relative = "c/" + std::string(path.begin(), path.end());
    std::unique_lock<std::recursive_mutex> lock(panel_.diagramMutex(), std::defer_lock);
    switch (step.op) {
      case Op::mark:
        lock.lock();
        data_->scans().setFolderUpToDate(*c_, folder(path), false);
        break;
      case Op::intake: {
        lock.lock();
        ChangeIntake::ChangeLists lists;
        ChangeIntake::fileFolderChange(splitPathElements(L"C:\\" + path).names, false, {}, lists);
        std::atomic<bool> noStop{false};
        ChangeIntake(*data_, noStop).markChanges(*c_, lists);
        break;
      }
      case Op::scan:
        c_->startUpdateScan();
        ASSERT_EQ(c_->updateScan.wait(10000), 0);
        break;
      case Op::remove:
        lock.lock();
        data_->scans().removeFolder(*c_, folder(path));
        break;
      case Op::removeOnDisk:
        std::filesystem::remove_all(drives_.host(relative));
        break;
      case Op::addOnDisk:
        drives_.file(relative + "/new/f", "n");
        break;
      case Op::deny:
        deniedSearch = L"C:\\" + path + L"\\*.*";
        FolderScan::setReadFaultHookForTests(
            [](const std::wstring& search) -> DWORD { return search == deniedSearch ? ERROR_ACCESS_DENIED : 0; });
        break;
      case Op::reload: {
        data_->spaceStore().save();
        stop();
        // Read with the sections and the folders' map split between three threads, as a
        // large cache is read.
        const qk::RecordChunking kept = qk::recordChunking;
        qk::recordChunking = qk::RecordChunking{64, 0, 3};
        start();
        qk::recordChunking = kept;
        break;
      }
      case Op::rescan:
        stop();
        std::filesystem::remove_all(appDataDir_.path() + "/Brelvox");
        start();
        break;
    }
  }

  // The set against a walk of every folder below the root.
  void expectSetIsTheWalk(const std::string& after) {
    SCOPED_TRACE("after " + after);
    std::lock_guard<std::recursive_mutex> lock(panel_.diagramMutex());
    std::set<std::wstring> walked, inSet;
    for (const auto& [path, vertex] : verticesByPath(*data_, *c_)) {
      if (!valueOf<filesy::UpToDate>(*data_, vertex, PropertySchema::vertexUpToDate).get()) walked.insert(path);
      if (c_->staleFolders.contains(vertex)) inSet.insert(path);
    }
    EXPECT_EQ(inSet, walked);
    EXPECT_EQ(c_->staleFolders.size(), walked.size());  // nothing else, no folder that left
  }

  LogCapture log_;
  TempDir appDataDir_;
  ScopedEnv appData_;
  DriveFixture drives_;
  ThreadPool pool_{4};
  Settings settings_;
  StandInPanel panel_;
  std::unique_ptr<GlobalData> data_;
  DriveRecord* c_ = nullptr;
};

TEST_P(StaleFoldersTest, SetEqualsTheFullWalkAfterEveryStep) {
  expectSetIsTheWalk("the start-up load");
  int number = 0;
  for (const Step& step : GetParam().steps) {
    run(step);
    expectSetIsTheWalk("step " + std::to_string(++number));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StaleFoldersTest,
    ::testing::Values(
        // Folders one level beyond the start-up depth are not read; update scans read them.
        SetCase{"ShallowStartThenUpdateScans", 1, {{Op::scan, L""}, {Op::mark, L"a\\b"}, {Op::scan, L""}}},
        SetCase{"MarksAndChangeIntake", 10,
                {{Op::mark, L"a\\b\\c"}, {Op::intake, L"old\\x"}, {Op::intake, L"a\\b\\c"}, {Op::scan, L""}}},
        // A folder gone on disk leaves with the marked folders below it.
        SetCase{"GoneOnDiskWithMarkedFoldersInside", 10,
                {{Op::mark, L"a\\b\\c\\d"}, {Op::mark, L"a\\b"}, {Op::mark, L""}, {Op::removeOnDisk, L"a"},
                 {Op::scan, L""}}},
        SetCase{"MarkedFolderGoneItself", 10, {{Op::mark, L"a\\b"}, {Op::removeOnDisk, L"a\\b"}, {Op::scan, L""}}},
        SetCase{"RemovedFromTheGraph", 10, {{Op::mark, L"a\\b\\c\\d"}, {Op::mark, L"old"}, {Op::remove, L"a"}}},
        SetCase{"NewFoldersOnDisk", 10, {{Op::addOnDisk, L"a\\b"}, {Op::mark, L"a\\b"}, {Op::scan, L""}}},
        SetCase{"RefusedFolderStays", 10, {{Op::deny, L"a\\b"}, {Op::mark, L"a\\b"}, {Op::scan, L""}}},
        SetCase{"LoadedFromTheCache", 1,
                {{Op::reload, L""}, {Op::scan, L""}, {Op::mark, L"a\\b\\c"}, {Op::reload, L""}, {Op::scan, L""}}},
        // A folder the initial scan could not read stays marked, also through the cache.
        SetCase{"UnreadableAtStartUpThenLoaded", 10, {{Op::deny, L"a"}, {Op::rescan, L""}, {Op::reload, L""}}}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

}  // namespace
