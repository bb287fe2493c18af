// The worker team: the calling thread's part gets the work done with whichever team threads
// join in time, every started part ends before run() returns, and errors come back.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "graphview/WorkerTeam.h"

namespace qk::test {
namespace {

// Many short rounds in which the parts take items from a shared counter: each item is done
// exactly once and its result is visible when run() returns, however many parts joined.
TEST(WorkerTeam, EveryItemIsDoneOnceWhicheverThreadsJoin) {
  for (const std::size_t members : {1u, 2u, 4u}) {
    WorkerTeam team(members);
    ASSERT_EQ(team.size(), members);
    std::vector<int> done(1000);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> outsideParts{false};
    const std::function<void(std::size_t)> task = [&](std::size_t part) {
      if (part >= members) outsideParts = true;
      for (std::size_t begin; (begin = next.fetch_add(7)) < done.size();)
        for (std::size_t i = begin; i < std::min(begin + 7, done.size()); ++i) ++done[i];
    };
    for (int round = 1; round <= 300; ++round) {
      next = 0;
      team.run(task);
      for (std::size_t i = 0; i < done.size(); ++i) ASSERT_EQ(done[i], round) << members << " members, item " << i;
    }
    EXPECT_FALSE(outsideParts);
  }
}

TEST(WorkerTeam, AnErrorOfTheCallingThreadsPartIsThrownAgainAndTheTeamGoesOn) {
  WorkerTeam team(3);
  const std::function<void(std::size_t)> failing = [](std::size_t part) {
    if (part == 0) throw std::runtime_error("part 0 failed");
  };
  EXPECT_THROW(team.run(failing), std::runtime_error);
  std::atomic<int> calls{0};
  team.run([&](std::size_t part) {
    if (part == 0) ++calls;
  });
  EXPECT_EQ(calls, 1);
}

// An error of a team thread's part comes back from run() of its own step, and only of that
// step: part 0 waits until a team part has joined, so the failing part surely runs.
TEST(WorkerTeam, AnErrorOfATeamThreadsPartIsThrownAgainInItsOwnStep) {
  WorkerTeam team(3);
  for (int round = 0; round < 50; ++round) {
    std::atomic<bool> joined{false};
    const std::function<void(std::size_t)> failing = [&](std::size_t part) {
      if (part != 0) {
        joined = true;
        throw std::runtime_error("team part failed");
      }
      while (!joined) std::this_thread::yield();
    };
    EXPECT_THROW(team.run(failing), std::runtime_error) << "round " << round;
    EXPECT_NO_THROW(team.run([](std::size_t) {})) << "round " << round;
  }
}

}  // namespace
}  // namespace qk::test
