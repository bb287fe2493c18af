/*
 * Destroys a GlobalData store while work is unstarted, running or about to look at its records,
 * and checks what the destructor waits for. The tests call reset() on the store themselves, then
 * judge the teardown by what was recorded meanwhile. The read hook shares file-level atomics with
 * the test thread: one tells the test that the scan is inside a read, another that the hook saw
 * the stop request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "StoreFixture.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"
#include "graph/FileSystemProperties.h"

namespace {

std::atomic<bool> scanSawStop{false};
std::atomic<bool> scanRunning{false};
std::atomic<DriveRecord*> scannedRecord{nullptr};

// Holds the update scan's reading of the root until the scan is asked to stop.
DWORD readUntilStopped(const std::wstring& search) {
  if (search != L"C:\\*.*") return 0;
  scanRunning = true;
  while (!scannedRecord.load()->updateScan.stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  scanSawStop = true;
  return 0;
}

class Teardown : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flags outlive a test, so a leftover true would end the wait for the scan at once.
    scanSawStop = false;
    scanRunning = false;
  }
  void TearDown() override { FolderScan::setReadFaultHookForTests(nullptr); }
};

std::mutex waitResultsMutex;
std::vector<int> waitResults;

void recordWaitResult(int result) {
  std::lock_guard<std::mutex> lock(waitResultsMutex);
  waitResults.push_back(result);
}

// Every wait of the records' teardown answers "nothing to wait for": none timed out.
TEST_F(Teardown, RecordsWhoseItemsNeverRanGoAtOnce) {
  auto data = std::make_unique<GlobalData>();
  data->schema().vertexProperties = new KestrixFormalProperties;
  for (const wchar_t* root : {L"C:\\", L"D:\\"}) data->drives().createDriveRecord(root, L"", L"", 3, 0);
  ASSERT_EQ(data->drives().driveMap.size(), 2u);
  data->drives().driveMap.at("C:\\")->dupSearch->prepare();  // never waited for
  waitResults.clear();
  for (DriveRecord* record : data->drives().driveRecords()) record->waitObserver = &recordWaitResult;
  data.reset();
  // Two records with three waits each give six zeros; comparing whole vectors also catches a
  // skipped wait.
  EXPECT_EQ(waitResults, std::vector<int>(6, 0));  // folder scan, update scan, search, per record
}

TEST_F(Teardown, StopsARunningUpdateScanBeforeTheRecordGoes) {
  DriveFixture drives;
  drives.file("a/f", "f");
  drives.mapDrives({{'C', ""}});
  ThreadPool pool(1);  // outlives the store: its destructor waits for its workers
  StandInPanel panel;
  Settings settings;
  auto data = std::make_unique<GlobalData>();
  prepareStore(*data, settings, pool);
  data->scans().initialScan(nullptr);
  DriveRecord& record = driveOf(*data, L'C');
  record.folderScan.closeEvent();
  record.diskPanel = &panel;
  data->scans().setFolderUpToDate(record, record.rootVertex, false);
  // Set before the hook is installed, because the hook dereferences this pointer without a null
  // check.
  scannedRecord = &record;
  FolderScan::setReadFaultHookForTests(&readUntilStopped);
  record.startUpdateScan();
  while (!scanRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(record.updateScan.isIdle());
  // The hook returns only once stop is set, and it polls the record itself, so the record must
  // outlive the scan.
  data.reset();
  EXPECT_TRUE(scanSawStop);
}

TEST_F(Teardown, WaitsForTheChangeListenerBeforeDestroyingRecords) {
  auto data = std::make_unique<GlobalData>();
  data->drives().createDriveRecord(L"C:\\", L"", L"", 3, 0);
  std::promise<int> result;
  data->listener().listenerResult = result.get_future();
  std::atomic<size_t> recordsSeen{0};
  // The raw pointer is copied first, since reset() empties the unique_ptr before the destructor
  // runs.
  std::thread listener([&, store = data.get()] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a listener that is slow to look
    recordsSeen = store->drives().driveMap.size();
    // Fulfilled only after the map was read, so a destructor waiting on the future still has the
    // record: size 1.
    result.set_value(0);
  });
  data.reset();
  listener.join();
  EXPECT_EQ(recordsSeen.load(), 1u);
}

}  // namespace
