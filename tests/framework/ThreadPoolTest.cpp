#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "PoolTestItems.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"
#include "platform/base/Sync.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<WorkingThread*> acquireAll(ThreadPool& pool) {
  std::vector<WorkingThread*> workers;
  while (WorkingThread* w = pool.acquire(false, 0)) workers.push_back(w);
  return workers;
}

// Gives every worker back, so that the pool's destructor does not wait for them.
void releaseAll(ThreadPool& pool, const std::vector<WorkingThread*>& workers) {
  for (WorkingThread* w : workers) ASSERT_TRUE(pool.release(w));
}

struct SizeCase {
  int processors;
  std::uint32_t workers;
};

class PoolSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PoolSize, StartsWithoutThreads) {
  std::unique_ptr<ThreadPool> pool;
  ASSERT_NO_THROW(pool = std::make_unique<ThreadPool>(GetParam().processors));
  EXPECT_EQ(pool->freeCount(), GetParam().workers);
  EXPECT_EQ(pool->busyCount(), 0u);
  EXPECT_EQ(pool->startedThreads(), 0u);
  EXPECT_GE(pool->growthStep(), 1u);
}

// Processor count x 3 + 10, at least one processor, at most 200 workers.
INSTANTIATE_TEST_SUITE_P(ThreadPool, PoolSize,
                         ::testing::Values(SizeCase{4, 22}, SizeCase{1, 13}, SizeCase{0, 13}, SizeCase{-3, 13},
                                           SizeCase{63, 199}, SizeCase{64, 200}, SizeCase{1024, 200}));

TEST(ThreadPool, ThreadStartsOnFirstItemAndIsReused) {
  ThreadPool pool(4);
  FunctionItem item;
  WorkingThread* worker = pool.acquire(false, 4);
  EXPECT_FALSE(worker->hasStartedThread());
  for (int i = 0; i < 3; ++i) {
    item.prepare();
    EXPECT_FALSE(worker->run(&item, false));
    ASSERT_EQ(item.wait(5000), 0);
    EXPECT_EQ(pool.startedThreads(), 1u);
  }
  EXPECT_EQ(pool.busyCount(), 1u);  // kept by its user until given back
  EXPECT_TRUE(pool.release(worker));
  EXPECT_EQ(pool.freeCount(), 22u);
}

TEST(ThreadPool, AcquireWithoutWaitingOrGrowing) {
  ThreadPool pool(4);
  std::vector<WorkingThread*> workers = acquireAll(pool);
  ASSERT_EQ(workers.size(), 22u);
  EXPECT_EQ(std::set<WorkingThread*>(workers.begin(), workers.end()).size(), 22u);
  EXPECT_EQ(pool.busyCount(), 22u);

  // Every worker is busy and nobody gives one back: answering at all proves it did not wait.
  EXPECT_EQ(pool.acquire(false, 0), nullptr);

  ASSERT_TRUE(pool.release(workers[5]));
  EXPECT_EQ(pool.acquire(false, 0), workers[5]);
  for (WorkingThread* w : workers) EXPECT_TRUE(pool.release(w));
  EXPECT_EQ(pool.freeCount(), 22u);
}

TEST(ThreadPool, AcquireGrowsWhenAllAreBusy) {
  ThreadPool pool(4);
  std::vector<WorkingThread*> workers = acquireAll(pool);
  WorkingThread* grown = pool.acquire(false, 4);
  ASSERT_NE(grown, nullptr);
  workers.push_back(grown);
  EXPECT_EQ(pool.busyCount(), 23u);
  EXPECT_EQ(pool.freeCount(), 3u);
  std::vector<WorkingThread*> rest = acquireAll(pool);  // the event stayed signalled for the other three
  EXPECT_EQ(rest.size(), 3u);
  EXPECT_EQ(pool.startedThreads(), 0u);
  releaseAll(pool, workers);
  releaseAll(pool, rest);
}

TEST(ThreadPool, GrowthStopsAtTheMaximum) {
  ThreadPool pool(60);  // 190 workers, grown by 60 at a time
  std::vector<WorkingThread*> workers = acquireAll(pool);
  workers.push_back(pool.acquire(false, 60));  // only 10 fit
  ASSERT_NE(workers.back(), nullptr);
  EXPECT_EQ(pool.busyCount() + pool.freeCount(), 200u);
  for (WorkingThread* w : acquireAll(pool)) workers.push_back(w);
  try {
    pool.acquire(false, 60);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ThreadPool error: too many threads");
  }
  EXPECT_EQ(pool.busyCount(), 200u);
  EXPECT_EQ(pool.freeCount(), 0u);
  EXPECT_EQ(pool.acquire(false, 0), nullptr);
  releaseAll(pool, workers);
}

TEST(ThreadPool, AcquireWaitsUntilAWorkerIsReleased) {
  ThreadPool pool(1);
  std::vector<WorkingThread*> workers = acquireAll(pool);
  const auto start = Clock::now();
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // time that must pass: acquire is waiting
    pool.release(workers[3]);
  });
  WorkingThread* w = pool.acquire(true, 0);
  releaser.join();
  EXPECT_EQ(w, workers[3]);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
  releaseAll(pool, workers);
}

TEST(ThreadPool, ReleaseToTheWrongPoolIsRefused) {
  ThreadPool one(1), other(1);
  WorkingThread* w = one.acquire(false, 0);
  EXPECT_FALSE(other.release(w));
  EXPECT_EQ(other.freeCount(), 13u);
  EXPECT_EQ(one.busyCount(), 1u);
  EXPECT_FALSE(one.release(nullptr));
  EXPECT_TRUE(one.release(w));
  EXPECT_TRUE(one.release(w));  // a second release does not list it twice
  EXPECT_EQ(one.freeCount(), 13u);
}

TEST(ThreadPool, DestructionWaitsForARunningItem) {
  auto pool = std::make_unique<ThreadPool>(2);
  std::atomic<bool> ended{false};
  FunctionItem item([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the item's work: it runs a while
    ended = true;
  });
  item.prepare();
  pool->acquire(false, 2)->run(&item, true);
  pool.reset();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(item.done);
}

TEST(ThreadPool, UnusedWorkersAreDestroyedQuietly) {
  ASSERT_NO_THROW({ ThreadPool pool(4); });
  ASSERT_NO_THROW({ WorkingThread worker(nullptr); });
  ASSERT_NO_THROW({
    // One worker with a thread, the others never ran.
    ThreadPool pool(4);
    FunctionItem item;
    item.prepare();
    pool.acquire(false, 0)->run(&item, true);
    item.wait(5000);
    pool.release(pool.acquire(false, 0));
  });
}

TEST(ThreadPool, ManyTrivialItems) {
  constexpr int count = 100000;
  ThreadPool pool(8);
  std::atomic<int> ran{0};
  std::vector<FunctionItem> items(count);
  for (FunctionItem& item : items) {
    item.setBody([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
    item.prepare();
    pool.acquire(true, 0)->run(&item, true);
  }
  for (FunctionItem& item : items) ASSERT_EQ(item.wait(10000), 0);
  EXPECT_EQ(ran.load(), count);
  for (const FunctionItem& item : items) ASSERT_TRUE(item.done);
  while (pool.busyCount() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(pool.freeCount(), 34u);
}

// The owner hands a worker its next item as soon as the last one completes. The worker
// must not read the next item's release flag for the last one (found by ThreadSanitizer;
// an early release let a second owner overwrite the item, which then never ran).
TEST(ThreadPool, NextItemRightAfterCompletionKeepsItsOwnReleaseFlag) {
  ThreadPool pool(1);
  std::vector<WorkingThread*> workers = acquireAll(pool);
  ASSERT_FALSE(workers.empty());
  WorkingThread* worker = workers.front();  // the others stay busy
  for (int i = 0; i < 200; ++i) {
    FunctionItem kept;
    kept.prepare();
    worker->run(&kept, false);
    ASSERT_EQ(kept.wait(5000), 0);
    FunctionItem released;
    released.prepare();
    worker->run(&released, true);
    ASSERT_EQ(released.wait(5000), 0);
    ASSERT_EQ(pool.acquire(true, 0), worker);
  }
  releaseAll(pool, workers);
}

}  // namespace

namespace {

// An item whose completion "event" is a thread's handle: the worker can neither reset
// nor signal it, while the owner can still wait on it.
class BrokenEventItem : public Assignment {
 public:
  void prepare() override {
    unsigned id = 0;
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, [](void*) -> unsigned { return 0; }, nullptr, 0, &id);
    completion.attach(reinterpret_cast<HANDLE>(thread));
  }
  void run() override { ran = true; }
  std::atomic<bool> ran{false};
};

template <class Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 5000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

TEST(ThreadPool, WorkerWhoseItemEventFailsIsGivenBack) {
  auto pool = std::make_unique<ThreadPool>(1);
  BrokenEventItem broken;
  broken.prepare();
  WorkingThread* worker = pool->acquire(false, 0);
  worker->run(&broken, true);

  // The item reads as failed and ended, with the failure's own text; the worker is free.
  ASSERT_TRUE(eventually([&] { return broken.done.load(); }));
  EXPECT_FALSE(broken.ran);
  EXPECT_TRUE(broken.failed);
  EXPECT_EQ(broken.getError().rfind(L"Failed to reset the event.", 0), 0u);
  ASSERT_TRUE(eventually([&] { return pool->busyCount() == 0; }));

  // The same worker runs its next item on a new thread.
  std::vector<WorkingThread*> workers = acquireAll(*pool);
  FunctionItem good;
  good.prepare();
  worker->run(&good, false);
  EXPECT_EQ(good.wait(5000), 0);
  EXPECT_TRUE(good.done);
  for (WorkingThread* w : workers) pool->release(w);
  pool.reset();  // returns: nothing is left busy
}

}  // namespace
