// Watches a generated tree of 20,000 folders through ReadDirectoryChangesW and a completion port
// as the change-watching service does (one 4096-byte read pending, one thread), and prints the
// back end, the time and process memory the watch's set-up takes, the rate at which a burst of
// 50,000 file creations in 500 folders is delivered with the number of 0-byte (lost) completions,
// and the process's CPU use while nothing changes.
//   ./build/default/bench/dirchanges/dirchanges_bench [--back-end inotify|fanotify] [--idle S] [work folder]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/changes/DirectoryChanges.h"
#include "platform/changes/DirectoryWatch.h"
#include "platform/drives/Paths.h"
#include "platform/files/Files.h"

namespace {

// Creates the folder tree, opens its root as a watched folder bound to a completion port, and lets
// a Reader count change records on its own thread while main creates files. Main polls the
// Reader's atomic counters until delivery stops, then measures CPU time over a quiet period. The
// tree is complete before the watch opens, the first read is issued before the thread starts, and
// a packet with key 0 ends the thread.
constexpr int topFolders = 200;
constexpr int subFolders = 99;  // 200 + 200 * 99 = 20,000 folders
// The burst takes the first 500 entries of makeTree's list, which are t0 to t4, each with its 99
// subfolders.
constexpr int burstFolders = 500;
constexpr int filesPerFolder = 100;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The second field of statm is the resident set in pages, so 100 pages of 4096 bytes give 409600.
// Returns 0 if the file can't be opened or parsed.
long residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// User plus system time of the whole process, so work done on any of its threads counts, not just
// the caller's.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// A parent is created and listed before its subfolders, since create_directory makes one level
// only. Index 0 is t0, 1 to 99 are its subfolders, 100 is t1.
std::vector<std::string> makeTree(const std::string& root) {
  std::vector<std::string> folders;
  for (int top = 0; top < topFolders; ++top) {
    const std::string folder = root + "/t" + std::to_string(top);
    std::filesystem::create_directory(folder);
    folders.push_back(folder);
    for (int sub = 0; sub < subFolders; ++sub) {
      folders.push_back(folder + "/s" + std::to_string(sub));
      std::filesystem::create_directory(folders.back());
    }
  }
  return folders;
}

// The service's watch thread: one read pending, records counted, until the quit packet.
struct Reader {
  HANDLE port;
  HANDLE folder;
  // ReadDirectoryChangesW needs a DWORD-aligned buffer. Buffer and overlapped are in use as long
  // as a read is pending, so the Reader must stay in place until then.
  alignas(DWORD) BYTE buffer[4096];
  OVERLAPPED overlapped{};
  std::atomic<long> records{0};
  std::atomic<long> lost{0};

  // There is one buffer and one OVERLAPPED, so call this only when no read is pending: once from
  // main, then from run() after each completion.
  bool issue() {
    return ReadDirectoryChangesW(folder, buffer, sizeof buffer, TRUE, 0x1B, nullptr, &overlapped, nullptr) != FALSE;
  }
  void run() {
    for (;;) {
      DWORD bytes = 0;
      ULONG_PTR key = 0;
      OVERLAPPED* done = nullptr;
      const BOOL ok = GetQueuedCompletionStatus(port, &bytes, &key, &done, INFINITE);
      // The folder is bound with key 1, so key 0 can only be the quit packet posted by main.
      if (ok && key == 0) return;
      if (!done) return;
      // A completion of 0 bytes means that changes came faster than the buffer could hold them and
      // their records were dropped; the loop below then counts nothing.
      if (bytes == 0) ++lost;
      long count = 0;
      // NextEntryOffset is relative to the current record and 0 in the last one.
      for (DWORD at = 0; at < bytes;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
        ++count;
        if (!info->NextEntryOffset) break;
        at += info->NextEntryOffset;
      }
      records += count;
      // The next read overwrites the buffer, so it is issued only after the records have been
      // counted.
      if (!issue()) return;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string work;
  double idleSeconds = 30;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--back-end") && i + 1 < argc) {
      const std::string name = argv[++i];
      // Chosen before the folder is opened below; a name other than the two known ones selects
      // Automatic.
      DirectoryWatch::chooseBackEnd(name == "fanotify"  ? ChangeBackEnd::Fanotify
                                    : name == "inotify" ? ChangeBackEnd::Inotify
                                                        : ChangeBackEnd::Automatic);
    } else if (!std::strcmp(argv[i], "--idle") && i + 1 < argc) {
      idleSeconds = std::atof(argv[++i]);
    } else {
      work = argv[i];
    }
  }
  if (work.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dirchanges-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    work = pattern;
  }
  const std::string root = work + "/drive";
  std::filesystem::create_directories(root);
  std::filesystem::create_directories(work + "/sys");
  ::setenv("KESTRIX_DRIVES", ("C=" + root).c_str(), 1);
  ::setenv("KESTRIX_SYSROOT", (work + "/sys").c_str(), 1);
  const std::vector<std::string> folders = makeTree(root);

  Reader reader;
  reader.port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
  const long memoryBefore = residentBytes();
  const auto setupStart = std::chrono::steady_clock::now();
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and FILE_FLAG_OVERLAPPED
  // lets its reads complete through the port.
  reader.folder = CreateFileW(toWindowsPath(root).c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (reader.folder == INVALID_HANDLE_VALUE || !CreateIoCompletionPort(reader.folder, reader.port, 1, 0) ||
      !reader.issue()) {
    std::fprintf(stderr, "cannot watch %s (error %u)\n", root.c_str(), GetLastError());
    return 1;
  }
  const double setup = secondsSince(setupStart);
  const long memory = residentBytes() - memoryBefore;
  std::printf("back end: %s\n", directoryChangesBackEnd(reader.folder));
  std::printf("setup: %zu folders in %.3f s, %ld bytes per folder\n", folders.size(), setup,
              memory / static_cast<long>(folders.size()));
  std::fflush(stdout);

  std::thread thread([&reader] { reader.run(); });
  const long expected = long(burstFolders) * filesPerFolder;
  const auto burstStart = std::chrono::steady_clock::now();
  for (int f = 0; f < burstFolders; ++f)
    for (int i = 0; i < filesPerFolder; ++i) {
      const FileDescriptor made(
          ::open((folders[f] + "/n" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
  // Every creation gives one record, plus one modification record of its folder per read.
  long seen = -1;
  auto lastProgress = std::chrono::steady_clock::now();
  double delivered = 0;
  // Ends after 2 s without a new record, or after 0.2 s once the expected count is reached with
  // nothing lost. The count can pass the expected one because of the folders' own records.
  while (secondsSince(lastProgress) < 2) {
    const long now = reader.records;
    if (now != seen) {
      seen = now;
      // Taken at the last progress seen, so the closing wait doesn't lower the rate.
      delivered = secondsSince(burstStart);
      lastProgress = std::chrono::steady_clock::now();
    }
    if (now >= expected && reader.lost == 0 && secondsSince(lastProgress) > 0.2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::printf("burst: %ld events, %.0f per s, %ld lost\n", seen, seen / delivered, reader.lost.load());
  std::fflush(stdout);

  const double cpuBefore = cpuSeconds();
  const auto idleStart = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
  // Percent of one processor: 0.03 s of CPU time over 30 s gives 0.1.
  const double idle = (cpuSeconds() - cpuBefore) / secondsSince(idleStart) * 100;
  std::printf("idle cpu: %.3f %%\n", idle);

  PostQueuedCompletionStatus(reader.port, 0, 0, nullptr);
  // The thread uses both handles, so it is joined before they are closed.
  thread.join();
  CloseHandle(reader.folder);
  CloseHandle(reader.port);
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return 0;
}
