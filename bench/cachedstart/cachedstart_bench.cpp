// The memory and the exit of Kestrix64 after a cached start on a large drive, on the X display
// of the environment (run it under xvfb-run):
//
//   cachedstart_bench [FOLDERS] [--work DIR] [--rounds N] [--program PATH]
//
// FOLDERS folders (default 1,000,000, eight children each, breadth first) are made below
// DIR/tree and scanned once into a cache file DIR/cache.qk, both by scan_bench and kept for
// later runs (DIR defaults to /tmp/kestrix-cachedstart-FOLDERS). Each round starts the program
// twice on a fresh account: with no drive, and with the tree as drive C: and the cache in the
// account's data folder. Each run waits for the main window and then until the program is idle
// (under 5 % of a core over a second), reads its resident size (VmRSS), sends SIGTERM and times
// the exit; the cache folder is watched to time the cache load and save. Prints the resident
// bytes per folder: the cached run's resident size minus the empty run's, divided by FOLDERS.
// --program runs another build of Kestrix64 (a copy kept to compare with).
// Beside each round the peers import their own export of the same tree, timed as whole
// processes to their exit: `ncdu -f EXPORT -o /dev/null` and `gdu -n -p -f EXPORT` (the
// exports made once, by `ncdu -0 -o` and `gdu -n -p -o`, and kept in DIR); a peer that is not
// installed is named as such. With -o ncdu streams its import into an export and builds no
// tree, so it is also timed importing into its browser on a pseudo-terminal, until the
// browser shows.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CacheWatch.h"
#include "bench/support/ChildRun.h"
#include "bench/support/ProcessFigures.h"
#include "support/ProgramRun.h"
#include "support/XWindows.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Waits until the process used under 5 % of a core over one second (at most `limit`).
bool waitIdle(pid_t pid, std::chrono::seconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  double last = processorSeconds("/proc/" + std::to_string(pid) + "/stat");
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double now = processorSeconds("/proc/" + std::to_string(pid) + "/stat");
    if (now - last < 0.05) return true;
    last = now;
  }
  return false;
}

std::string figure(std::optional<Clock::duration> d) {
  char text[32] = "-";
  if (d) std::snprintf(text, sizeof text, "%.3f s", seconds(*d));
  return text;
}

struct RunFigures {
  std::uint64_t resident = 0;
  std::uint64_t anonymous = 0;
  double toWindow = 0, toIdle = 0, toExit = 0;
  std::optional<Clock::duration> load, save;
};

// One start of the program on a fresh account below `account`; `drive` empty for none.
bool run(const char* program, Display* display, const fs::path& account, const std::string& drive,
         CacheWatch& watch, RunFigures& out) {
  watch.clear();
  const Clock::time_point launched = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    useFreshAccount(account.string());
    setenv("KESTRIX_DRIVES", drive.empty() ? "" : ("C=" + drive).c_str(), 1);
    setenv("KESTRIX_MESSAGE_BOXES", "stderr", 1);
    execl(program, "Kestrix64", static_cast<char*>(nullptr));
    _exit(127);
  }
  while (!xWindowShown(display, "Brelvox Kestrix", pid)) {
    if (Clock::now() - launched > std::chrono::seconds(300) || waitpid(pid, nullptr, WNOHANG) != 0) {
      std::fprintf(stderr, "the main window did not open\n");
      kill(pid, SIGKILL);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  out.toWindow = seconds(Clock::now() - launched);
  if (!waitIdle(pid, std::chrono::seconds(300))) std::fprintf(stderr, "the program did not become idle\n");
  out.toIdle = seconds(Clock::now() - launched);
  out.resident = statusBytes(pid, "VmRSS:");
  out.anonymous = statusBytes(pid, "RssAnon:");
  const Clock::time_point signalled = Clock::now();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  out.toExit = seconds(Clock::now() - signalled);
  out.load = watch.span(IN_OPEN, "space.qk", IN_CLOSE_NOWRITE, "space.qk");
  out.save = watch.span(IN_CREATE, "space_.qk", IN_MOVED_TO, "space.qk");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A fresh account whose data folder exists (so that it can be watched) and holds `cache`
// when one is given.
fs::path freshAccount(const fs::path& cache) {
  char pattern[] = "/tmp/kestrix-cachedstart-account-XXXXXX";
  const fs::path root = mkdtemp(pattern);
  for (const char* folder : {"home", "config", "data", "tmp", "sys"}) fs::create_directories(root / folder);
  const fs::path data = root / "data/Brelvox/Kestrix";
  fs::create_directories(data);
  fs::permissions(root / "data/Brelvox", fs::perms::owner_all);
  fs::permissions(data, fs::perms::owner_all);
  if (!cache.empty()) fs::copy_file(cache, data / "space.qk");
  return root;
}

// The tree and its cache, made once by scan_bench and kept in `work`. The cache holds the
// subtree sizes, as the program saves it after its first run; a tree kept with a cache from
// before (space.qk, without them) is scanned again, not made again.
bool prepare(const fs::path& work, std::uint64_t folders) {
  const fs::path cache = work / "cache.qk";
  if (fs::exists(cache)) return true;
  const std::string tree = (work / "tree").string();
  std::printf("making the tree and its cache in %s\n", work.c_str());
  std::fflush(stdout);
  if (!fs::exists(work / "space.qk")) {
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string make =
        std::string(SCAN_BENCH_PATH) + " --make-tree " + tree + " " + std::to_string(folders) + " 0";
    if (std::system(make.c_str()) != 0) return false;
  }
  const std::string scan = "KESTRIX_DRIVES=C=" + tree + " " + SCAN_BENCH_PATH + " --depth 1000000 --save " +
                           (work / "cache_.qk").string();
  if (std::system(scan.c_str()) != 0) return false;
  fs::rename(work / "cache_.qk", cache);
  fs::remove(work / "space.qk");
  return true;
}

// A peer that imports its own export of the tree: how it exports and how it imports.
struct Peer {
  const char* name;
  const char* exportFile;
  std::vector<std::string> exportCommand;  // the export file's path is appended
  std::vector<std::string> importCommand;  // likewise, before the rest below
  std::vector<std::string> importRest;
};

std::vector<Peer> peers() {
  return {{"ncdu", "ncdu.json", {"ncdu", "-0", "-o"}, {"ncdu", "-f"}, {"-o", "/dev/null"}},
          {"gdu", "gdu.json", {"gdu", "-n", "-p", "-o"}, {"gdu", "-n", "-p", "-f"}, {}}};
}

// Whether the peer can be started at all (its version option answers).
bool installed(const Peer& peer) {
  return runChild({peer.name, peer.name == std::string("ncdu") ? "-v" : "--version"}, nullptr, true) >= 0;
}

// The peer's export of the tree, made once in `work`; false when it could not be made.
bool makeExport(const Peer& peer, const fs::path& work) {
  const fs::path file = work / peer.exportFile;
  if (fs::exists(file)) return true;
  std::vector<std::string> command = peer.exportCommand;
  command.push_back((work / (std::string(peer.exportFile) + ".part")).string());
  command.push_back((work / "tree").string());
  if (runChild(command, nullptr, true) < 0) return false;
  fs::rename(work / (std::string(peer.exportFile) + ".part"), file);
  return true;
}

// The peer's import of its export of the tree, in seconds; negative when it failed.
double peerImport(const Peer& peer, const fs::path& work) {
  const fs::path file = work / peer.exportFile;
  if (!makeExport(peer, work)) return -1;
  std::vector<std::string> command = peer.importCommand;
  command.push_back(file.string());
  command.insert(command.end(), peer.importRest.begin(), peer.importRest.end());
  return runChild(command, nullptr, true);
}

// ncdu importing its export into its browser, as a user opens it: run on a pseudo-terminal
// of 80 x 24, timed from the start until the browser's status line ("Total disk usage")
// shows, then told to quit. Seconds, negative when it failed or did not show in time.
double ncduBrowser(const fs::path& work) {
  const fs::path file = work / "ncdu.json";
  if (!fs::exists(file)) return -1;
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 80;
  int terminal = -1;
  const Clock::time_point start = Clock::now();
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) return -1;
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    execlp("ncdu", "ncdu", "-f", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string shown = "Total disk usage";
  std::string screen;
  double seconds = -1;
  const Clock::time_point deadline = start + std::chrono::seconds(300);
  while (seconds < 0 && Clock::now() < deadline) {
    pollfd wait{terminal, POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;
    // Only the tail can hold the start of a marker split between reads.
    screen.erase(0, screen.size() > shown.size() ? screen.size() - shown.size() : 0);
    screen.append(buffer, static_cast<std::size_t>(n));
    if (screen.find(shown) != std::string::npos) seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  if (seconds >= 0 && write(terminal, "q", 1) != 1) seconds = -1;
  // Drain what it draws on leaving, so that it never blocks on a full terminal, until the
  // terminal's last holder closes it (a read then fails).
  const Clock::time_point leave = Clock::now() + std::chrono::seconds(10);
  bool closed = false;
  while (seconds >= 0 && !closed && Clock::now() < leave) {
    pollfd wait{terminal, POLLIN, 0};
    char buffer[4096];
    closed = poll(&wait, 1, 100) > 0 && read(terminal, buffer, sizeof buffer) <= 0;
  }
  if (!closed) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(terminal);
  return closed && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t folders = 1000000;
  fs::path work;
  int rounds = 1;
  const char* program = KESTRIX64_PATH;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--work" && i + 1 < argc) {
      work = argv[++i];
    } else if (option == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (option == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else if (!option.empty() && option[0] != '-') {
      folders = std::stoull(option);
    } else {
      std::fprintf(stderr, "usage: cachedstart_bench [FOLDERS] [--work DIR] [--rounds N] [--program PATH]\n");
      return 2;
    }
  }
  if (work.empty()) work = "/tmp/kestrix-cachedstart-" + std::to_string(folders);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "No X display: run under xvfb-run\n");
    return 2;
  }
  if (!prepare(work, folders)) {
    std::fprintf(stderr, "the tree or its cache could not be made\n");
    return 1;
  }
  std::printf("%s\n%llu folders below %s, cache %.1f MB\n", program, static_cast<unsigned long long>(folders),
              (work / "tree").c_str(), static_cast<double>(fs::file_size(work / "cache.qk")) / 1e6);
  std::vector<Peer> present;
  for (const Peer& peer : peers()) {
    // The exports are made before the rounds: ncdu's browser is timed on its export first.
    if (installed(peer) && makeExport(peer, work))
      present.push_back(peer);
    else if (installed(peer))
      std::printf("%s could not export the tree: its import is not timed\n", peer.name);
    else
      std::printf("%s is not installed: its import is not timed\n", peer.name);
  }
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    std::printf("round %d, load average %s\n", round + 1, loadAverage().c_str());
    RunFigures empty, cached;
    for (bool withDrive : {false, true}) {
      const fs::path account = freshAccount(withDrive ? work / "cache.qk" : fs::path());
      {
        CacheWatch watch(account / "data/Brelvox/Kestrix");
        RunFigures& figures = withDrive ? cached : empty;
        ok = run(program, display, account, withDrive ? (work / "tree").string() : "", watch, figures) && ok;
        std::printf("  %-9s window %.2f s (cache load %s), idle %.2f s, resident %.1f MB (anonymous %.1f MB), "
                    "SIGTERM -> exit %.3f s (cache save %s)\n",
                    withDrive ? "cached" : "no drive", figures.toWindow, figure(figures.load).c_str(),
                    figures.toIdle, static_cast<double>(figures.resident) / 1e6,
                    static_cast<double>(figures.anonymous) / 1e6, figures.toExit, figure(figures.save).c_str());
      }
      fs::remove_all(account);
    }
    std::printf("  resident bytes per folder: %.1f (anonymous: %.1f)\n",
                (static_cast<double>(cached.resident) - static_cast<double>(empty.resident)) /
                    static_cast<double>(folders),
                (static_cast<double>(cached.anonymous) - static_cast<double>(empty.anonymous)) /
                    static_cast<double>(folders));
    for (const Peer& peer : present) {
      if (peer.name == std::string("ncdu")) {
        const double seconds = ncduBrowser(work);
        if (seconds < 0)
          std::printf("  ncdu      import into its browser failed\n");
        else if (cached.load)
          std::printf("  ncdu      import of its export into its browser %.3f s; the cache load took %.2f x that\n",
                      seconds, std::chrono::duration<double>(*cached.load).count() / seconds);
        else
          std::printf("  ncdu      import of its export into its browser %.3f s\n", seconds);
      }
      const double seconds = peerImport(peer, work);
      if (seconds < 0) {
        std::printf("  %-9s import failed\n", peer.name);
      } else if (cached.load) {
        std::printf("  %-9s import of its export %.3f s; the cache load took %.2f x that\n", peer.name, seconds,
                    std::chrono::duration<double>(*cached.load).count() / seconds);
      } else {
        std::printf("  %-9s import of its export %.3f s\n", peer.name, seconds);
      }
    }
    std::printf("  load average after: %s\n", loadAverage().c_str());
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return ok ? 0 : 1;
}
