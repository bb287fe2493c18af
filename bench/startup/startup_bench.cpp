// Start-up and shut-down of Kestrix64 on a generated tree of 20,000 folders (one drive), on
// the X display of the environment (run it under xvfb-run): a first run (initial scan) and a
// cached run, each timed from launch to the main window and from SIGTERM to the exit.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/XWindows.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

bool run(const fs::path& root, Display* display, const char* label) {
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
  std::printf("%-12s launch -> window %.3f s   SIGTERM -> exit %.3f s   status %d\n", label, seconds(shown - launched),
              seconds(ended - shown), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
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
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 200; ++j) fs::create_directories(root / "tree" / std::to_string(i) / std::to_string(j));
  }
  std::printf("20,000 folders\n");
  const bool ok = run(root, display, "first run") && run(root, display, "cached run");
  XCloseDisplay(display);
  fs::remove_all(root);
  return ok ? 0 : 1;
}
