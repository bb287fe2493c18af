// The usable processor count: the cgroup's "cpu.max" read from a root of the test's own
// (its /proc/self/cgroup and /sys/fs/cgroup), and the affinity mask of the calling thread.
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Processors.h"
#include "platform/drives/Environment.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

// One made-up cgroup tree and the processor limit it must give; a limit of 0 means that none
// applies.
struct CgroupCase {
  const char* name;
  const char* cgroupFile;  // /proc/self/cgroup; null: missing
  std::vector<std::pair<const char*, const char*>> cpuMax;  // cgroup path, cpu.max text
  unsigned limit;
};

class CgroupLimit : public ::testing::TestWithParam<CgroupCase> {};

// Writes the case's files below a temporary root and passes that root in, so the machine's own
// cgroup has no influence.
TEST_P(CgroupLimit, IsTheTightestQuotaOnTheWayUpRoundedUp) {
  TempDir root;
  namespace fs = std::filesystem;
  if (GetParam().cgroupFile != nullptr) {
    fs::create_directories(root.path() + "/proc/self");
    std::ofstream(root.path() + "/proc/self/cgroup") << GetParam().cgroupFile;
  }
  for (const auto& [path, text] : GetParam().cpuMax) {
    // An empty path puts cpu.max directly in /sys/fs/cgroup, as the "NamespaceRoot" case needs.
    const std::string folder = root.path() + "/sys/fs/cgroup" + path;
    fs::create_directories(folder);
    std::ofstream(folder + "/cpu.max") << text;
  }
  EXPECT_EQ(cgroupProcessorLimit(root.path()), GetParam().limit);
}

// A limit is quota divided by period, rounded up: 250000 / 100000 = 2.5 gives 3. In
// "NestedParentLimits" the folders allow 2, no limit and 4, so 2 holds. Only the "0::" line names
// the folder to read, hence "VersionOneOnly" gives 0 although /app has a quota.
INSTANTIATE_TEST_SUITE_P(
    Files, CgroupLimit,
    ::testing::Values(
        CgroupCase{"Max", "0::/app\n", {{"/app", "max 100000\n"}}, 0},
        CgroupCase{"QuotaBelowPeriod", "0::/app\n", {{"/app", "50000 100000\n"}}, 1},
        CgroupCase{"TwoPeriods", "0::/app\n", {{"/app", "200000 100000\n"}}, 2},
        CgroupCase{"TwoAndAHalfPeriods", "0::/app\n", {{"/app", "250000 100000\n"}}, 3},
        CgroupCase{"NestedParentLimits",
                   "12:cpu:/elsewhere\n0::/a/b/c\n",
                   {{"/a", "200000 100000\n"}, {"/a/b", "max 100000\n"}, {"/a/b/c", "400000 100000\n"}},
                   2},
        CgroupCase{"NestedOwnLimits", "0::/a/b\n", {{"/a", "800000 100000\n"}, {"/a/b", "300000 100000\n"}}, 3},
        CgroupCase{"NamespaceRoot", "0::/\n", {{"", "150000 100000\n"}}, 2},
        CgroupCase{"NoCpuMaxFiles", "0::/a/b\n", {}, 0},
        CgroupCase{"NoCgroupFile", nullptr, {{"/app", "100000 100000\n"}}, 0},
        CgroupCase{"VersionOneOnly", "4:cpu,cpuacct:/app\n", {{"/app", "100000 100000\n"}}, 0},
        CgroupCase{"UnreadableQuota", "0::/app\n", {{"/app", "lots 100000\n"}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The emulated NUMBER_OF_PROCESSORS follows the affinity mask (what taskset sets), not the
// machine's online processors.
TEST(UsableProcessors, FollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  if (CPU_COUNT(&saved) < 2) GTEST_SKIP() << "one processor: no narrower mask to set";
  // Processor 0 may be outside the mask, so the first allowed one is looked up. The loop ends
  // because at least two are set.
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned count = usableProcessors();
  // With the host's own variable out of the way, the value has to be worked out from the mask.
  ScopedEnv unset("NUMBER_OF_PROCESSORS", nullptr);
  std::wstring variable;
  const bool found = environmentVariable(L"NUMBER_OF_PROCESSORS", variable);
  // The mask is restored before the results are judged, so later tests on this thread get all
  // their processors back.
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(found);
  EXPECT_EQ(variable, L"1");
}

}  // namespace
