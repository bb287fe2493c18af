#pragma once
// An update-scan fixture: drive C: on a tree (by default the tree's root, or the folder
// driveFolder_ names, set by a derived constructor) read whole by the initial scan; a
// stand-in panel; the log captured.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "disk/ProductProperties.h"
#include "graph/FileSystemProperties.h"

// State the read-fault hooks of the tests reach (hooks are plain functions).
inline std::atomic<DriveRecord*> hookRecord{nullptr};
inline std::atomic<bool> hookBlocking{false};
inline std::atomic<bool> hookBlocked{false};

class UpdateScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string prefix = driveFolder_.empty() ? "" : driveFolder_ + "/";
    drives_.file(prefix + "r.txt", std::string(10, 'r'));
    drives_.file(prefix + "a/a1", std::string(5, 'a'));
    drives_.file(prefix + "a/b/b1", std::string(3, 'b'));
    drives_.file(prefix + "old/x/x1", std::string(7, 'x'));
    drives_.file(prefix + "gone/y/y1", std::string(9, 'y'));
    drives_.file(prefix + "big/f", std::string(100, 'f'));
    drives_.mapDrives({{'C', driveFolder_}});
    settings_.scan.StartUpScanDepth = 10;
    settings_.scan.UpdateScanProgressTimeout = 0;
    prepareStore(data_, settings_, pool_);
    data_.scans().initialScan(nullptr);
    c_ = &driveOf(data_, L'C');
    c_->diskPanel = &panel_;
  }
  void TearDown() override {
    FolderScan::setReadFaultHookForTests(nullptr);
    while (!c_->updateScan.isIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    c_->diskPanel = nullptr;
    // Both completion events were seen: nothing is left for the record to wait for.
    c_->updateScan.closeEvent();
    c_->folderScan.closeEvent();
  }

  // Clears the first UpToDate of the folder at a path below the root.
  qk::Vertex* mark(const std::wstring& path) {
    qk::Vertex* folder = verticesByPath(data_, *c_).at(path);
    data_.scans().setFolderUpToDate(*c_, folder, false);
    return folder;
  }
  bool upToDate(qk::Vertex* folder) {
    return valueOf<filesy::UpToDate>(data_, folder, PropertySchema::vertexUpToDate).get();
  }
  void scanAndWait() {
    c_->startUpdateScan();
    ASSERT_EQ(c_->updateScan.wait(10000), 0);
    ASSERT_FALSE(c_->updateScan.failed.load()) << std::string(c_->updateScan.getError().begin(),
                                                              c_->updateScan.getError().end());
  }
  std::string host(const std::wstring& path) {
    std::string relative(path.begin(), path.end());
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (!driveFolder_.empty()) relative = relative.empty() ? driveFolder_ : driveFolder_ + "/" + relative;
    return drives_.host(relative);
  }

  std::string driveFolder_;  // tree-relative folder of drive C:, "" for the tree's root
  LogCapture log_;
  DriveFixture drives_;
  ThreadPool pool_{4};
  Settings settings_;
  GlobalData data_;
  StandInPanel panel_;
  DriveRecord* c_ = nullptr;
};
