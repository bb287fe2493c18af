#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "SearchFixture.h"
#include "SearchWindowSupport.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"
#include "graph/DepthFirstVertexSearchVisitor.h"
#include "search/DriveGraphSearch.h"
#include "search/MainThreadSearchHost.h"
#include "search/SearchFactory.h"

namespace {

// A drive of 501 folders: a search for all of them asks whether to show them.
class MainThreadHost : public ::testing::Test {
 protected:
  MainThreadHost() {
    installDriveSearches();
    char name[16];
    for (int i = 0; i < 501; ++i) {
      std::snprintf(name, sizeof name, "a%04d", i);
      drives.folder(name);
    }
    drives.mapDrives({{'C', ""}});
    store = std::make_unique<SearchStore>();
    search = dynamic_cast<DriveGraphSearch*>(store->record->search.get());
  }
  ~MainThreadHost() override { installDriveSearchFactory(nullptr); }

  // Starts the search on the pool as the launcher does.
  void start(MainThreadSearchHost& host) {
    search->driveRecord = store->record;
    search->findWhat = L"a*";
    search->host = &host;
    search->closeEvent();
    search->prepare();
    search->neverRun = false;
    search->done = false;
    store->pool.acquire(false, store->pool.growthStep())->run(search, true);
  }
  // Handles events until the search has ended.
  void pumpUntilDone() {
    while (search->wait(20) != 0) pumpEvents();
  }
  void destroyRecord() {
    for (auto it = store->data.drives().driveMap.begin(); it != store->data.drives().driveMap.end(); ++it)
      if (it->second.get() == store->record) {
        store->data.drives().driveMap.erase(it);
        return;
      }
  }

  LogFrame log;
  BoxCapture boxes;
  DriveFixture drives;
  std::unique_ptr<SearchStore> store;
  DriveGraphSearch* search = nullptr;
};

TEST_F(MainThreadHost, TheMainThreadAnswersTheSearchsQuestion) {
  boxes.answer = wxYES;
  MainThreadSearchHost host(*search, nullptr);
  start(host);
  pumpUntilDone();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].rfind(L"Find & Select Folders: The search has found 501 folders", 0), 0u);
  ASSERT_NE(search->visitor, nullptr);
  EXPECT_EQ(search->visitor->count(), 501u);
}

// The record goes while its search waits for the main thread to ask: the request is withdrawn
// (No), the search ends, the teardown returns at once and no box is ever shown.
TEST_F(MainThreadHost, DestroyingTheRecordWithdrawsAWaitingQuestion) {
  MainThreadSearchHost host(*search, nullptr);
  const std::uint64_t queued = mainThreadRequestsQueued();
  start(host);
  ASSERT_TRUE(waitForMainThreadRequest(queued, std::chrono::seconds(30))) << "the search asked nothing";
  const auto before = std::chrono::steady_clock::now();
  destroyRecord();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
  pumpEvents();
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
