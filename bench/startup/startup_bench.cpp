// Start-up and shut-down of Kestrix64 on a generated tree (one drive), on the X display of
// the environment (run it under xvfb-run): a first run (initial scan) and a cached run, each
// timed from launch to the main window, from launch to the end of the drive's first update
// scan (every folder up to date, asked through the program's test seam KESTRIX_TEST_CONTROL,
// which answers within about 0.1 s), and from SIGTERM to the exit. The cache folder is watched
// (inotify) to tell the cache load (space.qk opened to closed) and the cache save (space_.qk
// created to moved over space.qk) apart from the rest. The process's peak resident size
// (VmHWM) is read just before SIGTERM and at its exit, so a peak the save at exit makes shows.
// Beside them, in the same rounds and on the same (warm) tree: `du -s`, `gdu --non-interactive`
// and a plain fstatat walk with as many threads as the program's scans read with; each round
// runs the program and then every peer, so all meet the same load; medians at the end.
//
// startup_bench [--rounds N] [FOLDERS [FILES [BASELINE]]]
//                                   FOLDERS folders, eight children each, breadth first
//                                   (default 200,000), FILES sparse files spread over them
//                                   (default as many as folders); BASELINE: the Kestrix64 of
//                                   another build, run the same way on the same tree after
//                                   this build's (a fresh account for each); N rounds
//                                   (default 1)
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ParallelWalk.h"
#include "TreeMaker.h"
#include "bench/support/CacheWatch.h"
#include "bench/support/ChildRun.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/ToolRounds.h"
#include "platform/base/Processors.h"
#include "support/XWindows.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string figure(std::optional<Clock::duration> d) {
  char text[32] = "-";
  if (d) std::snprintf(text, sizeof text, "%.3f s", seconds(*d));
  return text;
}

// Hands the program's test seam one command and waits for its reply ("" after 60 s).
std::string command(const fs::path& root, const std::string& line) {
  const fs::path reply = root / "ctl/reply";
  fs::remove(reply);
  std::ofstream(root / "ctl/command.tmp") << line << "\n";
  fs::rename(root / "ctl/command.tmp", root / "ctl/command");
  const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
  while (!fs::exists(reply)) {
    if (Clock::now() > end) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::ifstream in(reply);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits until the drive's update scan has run and ended; false after `limit`.
bool waitForScanEnd(const fs::path& root, pid_t pid, std::chrono::seconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  while (command(root, "status") != "scan 1 0\n") {
    if (Clock::now() > end || waitpid(pid, nullptr, WNOHANG) != 0) return false;
  }
  return true;
}

// The processor time the process's main (GUI) thread has used, in seconds.
double guiThreadSeconds(pid_t pid) {
  return processorSeconds("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
}

// A fresh account: the program's folders emptied (the cache folder itself kept, it is watched).
void resetAccount(const fs::path& root, const fs::path& cacheFolder) {
  for (const char* folder : {"home", "config", "tmp", "sys", "ctl"}) {
    for (const auto& entry : fs::directory_iterator(root / folder)) fs::remove_all(entry.path());
  }
  for (const auto& entry : fs::directory_iterator(cacheFolder)) fs::remove_all(entry.path());
}

// A run's figures in seconds, and the peak resident sizes in bytes.
struct RunFigures {
  double toWindow = 0;
  double toUpToDate = 0;
  double toExit = 0;
  std::uint64_t peakBeforeTerm = 0;
  std::uint64_t peakAtExit = 0;
};

std::optional<RunFigures> run(const fs::path& root, Display* display, CacheWatch& watch, const char* label,
                              const char* program) {
  watch.clear();
  fs::remove(root / "ctl/reply");
  fs::remove(root / "ctl/command");
  const Clock::time_point launched = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string r = root.string();
    setenv("HOME", (r + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
    setenv("TEMP", (r + "/tmp").c_str(), 1);
    setenv("KESTRIX_SYSROOT", (r + "/sys").c_str(), 1);
    setenv("KESTRIX_DRIVES", ("C=" + r + "/tree").c_str(), 1);
    setenv("KESTRIX_MESSAGE_BOXES", "stderr", 1);
    setenv("KESTRIX_TEST_CONTROL", (r + "/ctl").c_str(), 1);
    execl(program, "Kestrix64", static_cast<char*>(nullptr));
    _exit(127);
  }
  while (!xWindowShown(display, "Brelvox Kestrix")) {
    if (Clock::now() - launched > std::chrono::seconds(120) || waitpid(pid, nullptr, WNOHANG) != 0) {
      std::fprintf(stderr, "%s: the main window did not open\n", label);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const Clock::time_point shown = Clock::now();
  const double guiAtWindow = guiThreadSeconds(pid);
  if (!waitForScanEnd(root, pid, std::chrono::seconds(3600))) {
    std::fprintf(stderr, "%s: the first update scan did not end\n", label);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  const Clock::time_point scanned = Clock::now();
  const double guiBusy = guiThreadSeconds(pid) - guiAtWindow;
  const std::uint64_t peakBeforeTerm = statusBytes(pid, "VmHWM:");
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);  // ru_maxrss: the child's VmHWM when it ended, in KiB
  const Clock::time_point ended = Clock::now();
  const auto load = watch.span(IN_OPEN, "space.qk", IN_CLOSE_NOWRITE, "space.qk");
  const auto save = watch.span(IN_CREATE, "space_.qk", IN_MOVED_TO, "space.qk");
  const Clock::duration toWindow = shown - launched;
  const Clock::duration toExit = ended - scanned;
  std::printf("%-10s launch -> window %.3f s: cache load %s, beyond it %s\n", label, seconds(toWindow),
              figure(load).c_str(), figure(load ? std::optional(toWindow - *load) : std::nullopt).c_str());
  std::printf("%-10s launch -> every folder up to date %.3f s   (load average %s)\n", "", seconds(scanned - launched),
              loadAverage().c_str());
  std::printf("%-10s GUI thread busy %.3f s of the %.3f s from window to every folder up to date\n", "", guiBusy,
              seconds(scanned - shown));
  std::printf("%-10s SIGTERM -> exit  %.3f s: cache save %s, beyond it %s   status %d\n", "", seconds(toExit),
              figure(save).c_str(), figure(save ? std::optional(toExit - *save) : std::nullopt).c_str(),
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  const std::uint64_t peakAtExit = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
  std::printf("%-10s peak resident (VmHWM) before SIGTERM %.1f MB, at exit %.1f MB (%+.1f MB)\n", "",
              peakBeforeTerm / 1e6, peakAtExit / 1e6, (static_cast<double>(peakAtExit) - peakBeforeTerm) / 1e6);
  std::fflush(stdout);
  return RunFigures{seconds(toWindow), seconds(scanned - launched), seconds(toExit), peakBeforeTerm, peakAtExit};
}

// A peer timed once; a failed or missing one is said, and counts as no figure.
void timePeer(const char* label, const std::vector<std::string>& argv, std::vector<double>& times) {
  const double taken = runChild(argv, nullptr, true);
  if (taken < 0) {
    std::printf("%-22s not installed or failed\n", label);
    return;
  }
  times.push_back(taken);
  std::printf("%-22s %.3f s   (load average %s)\n", label, taken, loadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1;
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::stoi(argv[++i]));
    else
      positional.push_back(argv[i]);
  }
  const std::uint64_t folders = positional.size() > 0 ? std::stoull(positional[0]) : 200000;
  const std::uint64_t files = positional.size() > 1 ? std::stoull(positional[1]) : folders;
  std::vector<const char*> programs{KESTRIX64_PATH};
  if (positional.size() > 2) programs.push_back(positional[2]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "No X display: run under xvfb-run\n");
    return 2;
  }
  char pattern[] = "/tmp/kestrix-startup-XXXXXX";
  const fs::path root = mkdtemp(pattern);
  for (const char* folder : {"home", "config", "data", "tmp", "sys", "ctl"}) fs::create_directories(root / folder);
  // Made beforehand, as the program would make it, so that it can be watched from the start.
  const fs::path cacheFolder = root / "data/Brelvox/Kestrix";
  fs::create_directories(cacheFolder);
  fs::permissions(root / "data/Brelvox", fs::perms::owner_all);
  fs::permissions(cacheFolder, fs::perms::owner_all);
  const std::string tree = (root / "tree").string();
  const TreeFigures made = makeTree(tree, folders, files);
  const unsigned threads = usableProcessors();
  std::printf("%llu folders, %llu files, %llu bytes; %u usable processors; load average %s\n",
              static_cast<unsigned long long>(made.folders), static_cast<unsigned long long>(made.files),
              static_cast<unsigned long long>(made.bytes), threads, loadAverage().c_str());
  std::fflush(stdout);
  bool ok = true;
  // Per program: first run to every folder up to date, cached run to the window; then the peers.
  std::vector<std::vector<double>> firstRuns(programs.size()), cachedRuns(programs.size());
  std::vector<double> du, gdu, walk;
  {
    CacheWatch watch(cacheFolder);
    runChild({"du", "-s", tree}, nullptr, true);  // warms the cache as the program finds it
    for (int round = 1; round <= rounds && ok; ++round) {
      std::printf("round %d\n", round);
      for (std::size_t p = 0; p < programs.size() && ok; ++p) {
        std::printf("%s\n", programs[p]);
        resetAccount(root, cacheFolder);
        const std::optional<RunFigures> first = run(root, display, watch, "first run", programs[p]);
        const std::optional<RunFigures> cached = first ? run(root, display, watch, "cached run", programs[p]) : std::nullopt;
        ok = first && cached;
        if (!ok) break;
        firstRuns[p].push_back(first->toUpToDate);
        cachedRuns[p].push_back(cached->toWindow);
      }
      if (!ok) break;
      timePeer("du -s", {"du", "-s", tree}, du);
      timePeer("gdu --non-interactive", {"gdu", "--non-interactive", tree}, gdu);
      const Clock::time_point start = Clock::now();
      const WalkFigures walked = parallelWalk(tree, threads);
      walk.push_back(seconds(Clock::now() - start));
      std::printf("fstatat walk, %u threads: %llu folders, %llu files, %llu bytes, %.3f s   (load average %s)\n",
                  threads, static_cast<unsigned long long>(walked.folders),
                  static_cast<unsigned long long>(walked.files), static_cast<unsigned long long>(walked.bytes),
                  walk.back(), loadAverage().c_str());
      std::fflush(stdout);
    }
  }
  XCloseDisplay(display);
  if (ok) {
    std::printf("medians of %d rounds:\n", rounds);
    for (std::size_t p = 0; p < programs.size(); ++p)
      std::printf("  %s: first run to every folder up to date %.3f s, cached run to the window %.3f s\n", programs[p],
                  median(firstRuns[p]), median(cachedRuns[p]));
    std::printf("  du -s %.3f s, gdu --non-interactive %.3f s, fstatat walk %.3f s (-1: no figure)\n", median(du),
                median(gdu), median(walk));
  }
  fs::remove_all(root);
  return ok ? 0 : 1;
}
