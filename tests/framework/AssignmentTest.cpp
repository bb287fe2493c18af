#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "PoolTestItems.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"

namespace {

struct OutcomeCase {
  const char* name;
  std::function<void()> body;
  bool failed;
  std::wstring error;  // what getError gives
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class ItemOutcome : public ::testing::TestWithParam<OutcomeCase> {};

// Each outcome after a failed run that left a text, so stale texts show.
TEST_P(ItemOutcome, FlagsAndText) {
  FunctionItem item([] { throw std::runtime_error("earlier failure"); });
  item.execute();
  ASSERT_EQ(item.getError(), L"earlier failure");

  item.setBody(GetParam().body);
  item.execute();
  EXPECT_TRUE(item.done);
  EXPECT_EQ(item.failed, GetParam().failed);
  EXPECT_EQ(item.getError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Assignment, ItemOutcome,
    ::testing::Values(OutcomeCase{"good run", [] {}, false, L""},
                      OutcomeCase{"standard exception", [] { throw std::logic_error("Disk gone"); }, true, L"Disk gone"},
                      OutcomeCase{"UTF-8 text", [] { throw std::runtime_error("F\xC3\xA4hler \xE2\x82\xAC"); }, true,
                                  L"F\u00e4hler \u20ac"},
                      OutcomeCase{"text that is not UTF-8", [] { throw std::runtime_error("bad \xC0\x80 text"); }, true,
                                  L"Error"},
                      OutcomeCase{"empty text", [] { throw std::runtime_error(""); }, true, L"Error"},
                      OutcomeCase{"not an exception", [] { throw 42; }, true, L"Error"}));

TEST(Assignment, CompletionEventLifecycle) {
  FunctionItem item;
  EXPECT_EQ(item.wait(0), 0) << "no event yet: nothing to wait for";
  item.prepare();
  EXPECT_EQ(item.wait(0), 1);
  item.prepare();  // a second prepare resets the existing event
  EXPECT_EQ(item.wait(0), 1);
  item.closeEvent();
  item.closeEvent();  // closing twice is harmless
  EXPECT_EQ(item.wait(0), 0);
}

TEST(Assignment, FailedItemRunOnThePoolSignalsCompletion) {
  ThreadPool pool(2);
  FunctionItem item([] { throw std::runtime_error("No such folder"); });
  item.prepare();
  pool.acquire(false, 2)->run(&item, true);
  ASSERT_EQ(item.wait(5000), 0);
  EXPECT_TRUE(item.done);
  EXPECT_TRUE(item.failed);
  EXPECT_EQ(item.getError(), L"No such folder");
}

// The item's last words come once it reads as ended (a run that failed too), and before its
// completion event lets the owner go on.
TEST(Assignment, EndedSeesTheItemDoneBeforeItsCompletion) {
  struct EndingItem : FunctionItem {
    using FunctionItem::FunctionItem;
    void ended() override {
      ++calls;
      doneThen = done.load();
      signalledThen = wait(0) == 0;
      throw std::runtime_error("dropped");
    }
    int calls = 0;
    bool doneThen = false;
    bool signalledThen = true;
  };
  ThreadPool pool(1);
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failed run" : "good run");
    EndingItem item([fails] {
      if (fails) throw std::logic_error("No such folder");
    });
    item.prepare();
    pool.acquire(false, 1)->run(&item, true);
    ASSERT_EQ(item.wait(5000), 0);
    EXPECT_EQ(item.calls, 1);
    EXPECT_TRUE(item.doneThen);
    EXPECT_FALSE(item.signalledThen);
    EXPECT_EQ(item.failed.load(), fails);
  }
}

TEST(Assignment, BusyFromTheMomentItIsStarted) {
  ThreadPool pool(1);
  std::atomic<bool> go{true};
  FunctionItem item([&go] {
    while (!go.load()) std::this_thread::yield();
  });
  item.prepare();
  pool.acquire(false, 1)->run(&item, true);
  ASSERT_EQ(item.wait(5000), 0);
  ASSERT_TRUE(item.done);

  // Restarted: the starter itself clears done, so the item never reads as ended while
  // it waits for its worker (the item cannot end before go is set).
  for (int round = 0; round < 200; ++round) {
    go = false;
    item.closeEvent();
    item.prepare();
    pool.acquire(true, 0)->run(&item, true);
    EXPECT_FALSE(item.done) << "round " << round;
    go = true;
    ASSERT_EQ(item.wait(5000), 0);
    EXPECT_TRUE(item.done);
  }
}

}  // namespace
