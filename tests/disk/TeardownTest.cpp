#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"

namespace {

std::atomic<bool> scanSawStop{false};
std::atomic<bool> scanRunning{false};

// An update scan that runs until it is asked to stop.
void scanUntilStopped(DriveRecord&, DriveGraphUpdateScan& scan) {
  scanRunning = true;
  while (!scan.stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  scanSawStop = true;
}

class Teardown : public ::testing::Test {
 protected:
  void SetUp() override {
    DriveGraphUpdateScan::setScanFunction(&scanUntilStopped);
    scanSawStop = false;
    scanRunning = false;
  }
  void TearDown() override { DriveGraphUpdateScan::setScanFunction(nullptr); }
};

TEST_F(Teardown, RecordsWhoseItemsNeverRanGoAtOnce) {
  auto data = std::make_unique<GlobalData>();
  data->vertexProperties = new KestrixFormalProperties;
  for (const wchar_t* root : {L"C:\\", L"D:\\"}) data->createDriveRecord(root, L"", L"", 3, 0);
  data->driveMap.at("C:\\")->dupSearch.prepare();  // never waited for
  data.reset();
  SUCCEED();
}

TEST_F(Teardown, StopsARunningUpdateScanBeforeTheRecordGoes) {
  ThreadPool pool(1);  // outlives the store: its destructor waits for its workers
  auto data = std::make_unique<GlobalData>();
  data->createDriveRecord(L"C:\\", L"", L"", 3, 0);
  data->createDriveRecord(L"D:\\", L"", L"", 3, 0);
  DriveRecord& record = *data->driveMap.at("D:\\");
  record.updateScan.closeEvent();
  record.updateScan.prepare();
  record.updateScan.record = &record;
  WorkingThread* worker = pool.acquire(false, 1);
  ASSERT_NE(worker, nullptr);
  worker->run(&record.updateScan, true);
  while (!scanRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(record.updateScan.isIdle());
  data.reset();
  EXPECT_TRUE(scanSawStop);
}

TEST_F(Teardown, WaitsForTheChangeListenerBeforeDestroyingRecords) {
  auto data = std::make_unique<GlobalData>();
  data->createDriveRecord(L"C:\\", L"", L"", 3, 0);
  std::promise<int> result;
  data->listenerResult = result.get_future();
  std::atomic<size_t> recordsSeen{0};
  std::thread listener([&, store = data.get()] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    recordsSeen = store->driveMap.size();
    result.set_value(0);
  });
  data.reset();
  listener.join();
  EXPECT_EQ(recordsSeen.load(), 1u);
}

}  // namespace
