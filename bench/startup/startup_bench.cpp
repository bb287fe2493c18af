// Start-up and shut-down of Kestrix64 on a generated tree of 20,000 folders (one drive), on
// the X display of the environment (run it under xvfb-run): a first run (initial scan) and a
// cached run, each timed from launch to the main window and from SIGTERM to the exit. The
// cache folder is watched (inotify) to tell the cache load (space.qk opened to closed) and the
// cache save (space_.qk created to moved over space.qk) apart from the rest.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CacheWatch.h"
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

bool run(const fs::path& root, Display* display, CacheWatch& watch, const char* label) {
  watch.clear();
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
    execl(KESTRIX64_PATH, "Kestrix64", static_cast<char*>(nullptr));
    _exit(127);
  }
  while (!xWindowShown(display, "Brelvox Kestrix")) {
    if (Clock::now() - launched > std::chrono::seconds(120) || waitpid(pid, nullptr, WNOHANG) != 0) {
      std::fprintf(stderr, "%s: the main window did not open\n", label);
      kill(pid, SIGKILL);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const Clock::time_point shown = Clock::now();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  const Clock::time_point ended = Clock::now();
  const auto load = watch.span(IN_OPEN, "space.qk", IN_CLOSE_NOWRITE, "space.qk");
  const auto save = watch.span(IN_CREATE, "space_.qk", IN_MOVED_TO, "space.qk");
  const Clock::duration toWindow = shown - launched;
  const Clock::duration toExit = ended - shown;
  std::printf("%-10s launch -> window %.3f s: cache load %s, beyond it %s\n", label, seconds(toWindow),
              figure(load).c_str(), figure(load ? std::optional(toWindow - *load) : std::nullopt).c_str());
  std::printf("%-10s SIGTERM -> exit  %.3f s: cache save %s, beyond it %s   status %d\n", "", seconds(toExit),
              figure(save).c_str(), figure(save ? std::optional(toExit - *save) : std::nullopt).c_str(),
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return true;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "No X display: run under xvfb-run\n");
    return 2;
  }
  char pattern[] = "/tmp/kestrix-startup-XXXXXX";
  const fs::path root = mkdtemp(pattern);
  for (const char* folder : {"home", "config", "data", "tmp", "sys"}) fs::create_directories(root / folder);
  // Made beforehand, as the program would make it, so that it can be watched from the start.
  const fs::path cacheFolder = root / "data/Brelvox/Kestrix";
  fs::create_directories(cacheFolder);
  fs::permissions(root / "data/Brelvox", fs::perms::owner_all);
  fs::permissions(cacheFolder, fs::perms::owner_all);
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 200; ++j) fs::create_directories(root / "tree" / std::to_string(i) / std::to_string(j));
  }
  std::printf("20,000 folders\n");
  bool ok = false;
  {
    CacheWatch watch(cacheFolder);
    ok = run(root, display, watch, "first run") && run(root, display, watch, "cached run");
  }
  XCloseDisplay(display);
  fs::remove_all(root);
  return ok ? 0 : 1;
}
