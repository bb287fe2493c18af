// The processors the program may use size every one of its thread counts: Kestrix64 started
// pinned to two of its processors with taskset, and in a cgroup of its own whose "cpu.max"
// allows two processors' time, reports through its test seam (KESTRIX_TEST_CONTROL) two
// threads for the scans, the duplicate search's checksums, the force-directed layout, the cache
// save, the cache load and the diagram's paints.
#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TestControlClient.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* cgroupRoot = "/sys/fs/cgroup";

// Writes `text` into a cgroup file; false with errno when the kernel refuses it.
bool writeCgroupFile(const std::string& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

enum class Limit { Affinity, CpuMax };

struct LimitCase {
  const char* name;
  Limit limit;
};

class ThreadCounts : public ::testing::TestWithParam<LimitCase> {
 protected:
  void TearDown() override {
    killIfRunning(pid_);
    if (!cgroup_.empty()) ::rmdir(cgroup_.c_str());
  }
  // A cgroup of the test's own that allows two processors' time; empty with the reason in
  // `why` where cgroup v2 with its cpu controller cannot be written here.
  std::string twoProcessorCgroup(std::string& why) {
    struct statfs mounted {};
    if (::statfs(cgroupRoot, &mounted) != 0 || mounted.f_type != CGROUP2_SUPER_MAGIC) {
      why = "/sys/fs/cgroup is not a cgroup v2 mount";
      return "";
    }
    const std::string folder = std::string(cgroupRoot) + "/kestrix-threads-" + std::to_string(getpid());
    if (::mkdir(folder.c_str(), 0755) != 0) {
      why = "cannot make a cgroup: " + std::string(std::strerror(errno));
      return "";
    }
    cgroup_ = folder;
    if (!fs::exists(folder + "/cpu.max")) writeCgroupFile(std::string(cgroupRoot) + "/cgroup.subtree_control", "+cpu");
    if (!writeCgroupFile(folder + "/cpu.max", "200000 100000")) {
      why = "the cpu controller cannot be enabled for a new cgroup";
      return "";
    }
    return folder;
  }

  pid_t pid_ = -1;
  std::string cgroup_;
};

// Two of the processors this process may use, as taskset's list ("3,5"); empty with fewer than
// three (a limit of two would show nothing).
std::string twoOfOurProcessors() {
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) != 0 || CPU_COUNT(&mask) < 3) return "";
  std::string list;
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &mask)) list += (taken++ ? "," : "") + std::to_string(cpu);
  return list;
}

TEST_P(ThreadCounts, AreTwoWhereTwoProcessorsAreUsable) {
  const std::string two = twoOfOurProcessors();
  if (two.empty()) GTEST_SKIP() << "fewer than three processors: a limit of two shows nothing";
  std::string procs;
  if (GetParam().limit == Limit::CpuMax) {
    if (geteuid() != 0) GTEST_SKIP() << "cgroup v2 is not writable here: needs root to make a cgroup";
    std::string why;
    const std::string folder = twoProcessorCgroup(why);
    if (folder.empty()) GTEST_SKIP() << "cgroup v2 is not writable here: " << why;
    procs = folder + "/cgroup.procs";
  }
  TempDir temp;
  const std::string root = temp.path();
  for (const char* folder : {"home", "config", "data", "tmp", "sys", "ctl", "c/photos"}) fs::create_directories(root + "/" + folder);
  const std::string control = root + "/ctl";
  pid_ = fork();
  if (pid_ == 0) {
    if (!prepareFixtureChild(root, "stderr", {{"KESTRIX_TEST_CONTROL", control}})) _exit(127);
    if (!procs.empty()) {
      if (!writeCgroupFile(procs, std::to_string(getpid()))) _exit(126);
      execl(KESTRIX64_PATH, KESTRIX64_PATH, static_cast<char*>(nullptr));
    } else {
      execlp("taskset", "taskset", "-c", two.c_str(), KESTRIX64_PATH, static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  ASSERT_GT(pid_, 0);
  const std::string reply = controlCommand(control, "threads");
  EXPECT_EQ(reply, "scan 2\nchecksum 2\nlayout 2\nwriter 2\nreader 2\npaint 2\n");
  kill(pid_, SIGTERM);
  EXPECT_EQ(waitForExit(pid_, 60s), 0) << "the program's errors:\n" << readFileText(root + "/stderr.txt");
  pid_ = -1;
}

INSTANTIATE_TEST_SUITE_P(Limits, ThreadCounts,
                         ::testing::Values(LimitCase{"Taskset", Limit::Affinity}, LimitCase{"CpuMax", Limit::CpuMax}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
