// The change-watching engine's benchmark, in a temporary system root and drive folder:
//   add: 1,000,000 addChange calls over 50,000 paths
//   save: collapse and save of a set of 100,000 records (no limit)
//   tick: one publication of 26 volumes x 300 records, holding the block's lock
//   idle: the engine's processor use while nothing changes, in % of one core
//   churn: the engine's processor time while another process creates, writes and deletes
//     files, outside the watched drives (on their file system) and inside the first
// Prints one line per figure; the best of the rounds for the first three.
//
// changewatch_bench [--rounds N] [--idle SECONDS] [--churn FILES] [--drives N]
//                   [--back-end inotify|fanotify]
//   defaults: 5 rounds, 60 s idle (0: skip), 20000 churned files (0: skip), 1 drive watched for
//   idle and churn (at most 20, each a folder of the same file system), the back end the
//   process may use
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "disk/ChangeFile.h"
#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "platform/base/FileDescriptor.h"
#include "platform/changes/DirectoryWatch.h"
#include "platform/drives/Paths.h"
#include "service/ChangeFiles.h"
#include "service/ChangeWatch.h"
#include "service/ServiceFolders.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point begun) {
  return std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
}

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Folder paths of a drive: three levels of 40, 40 and n/1600 names.
std::vector<std::wstring> paths(wchar_t letter, std::size_t count) {
  std::vector<std::wstring> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(std::wstring{letter, L':', L'\\'} + L"Folder " + std::to_wstring(i % 40) + L"\\Sub " +
                  std::to_wstring(i / 40 % 40) + L"\\Leaf " + std::to_wstring(i));
  return out;
}

void clearSlots() {
  for (VolumeSlot& slot : volumeSlots()) {
    slot.records.clear();
    slot.root.clear();
  }
  volumeList().clear();
}

double addRound() {
  clearSlots();
  const std::vector<std::wstring> list = paths(L'C', 50000);
  VolumeSlot& slot = volumeSlots()[0];
  const auto begun = Clock::now();
  for (std::size_t i = 0; i < 1000000; ++i) addChange(slot, list[(i * 7919) % list.size()], 1765700000, false);
  return millisecondsSince(begun);
}

double saveRound(ChangeWatch& engine, const ServiceFolder& folder) {
  clearSlots();
  volumeList() = {L"C:\\"};
  volumeSlots()[0].root = L"C:\\";
  for (const std::wstring& path : paths(L'C', 100000)) addChange(volumeSlots()[0], path, 1765700000, false);
  const auto begun = Clock::now();
  saveChanges(engine, folder, 0, 0);
  const double ms = millisecondsSince(begun);
  std::filesystem::remove(toHostPath(folder.path() + L"\\disk_C.txt"));
  return ms;
}

double tickRound(ChangeWatch& engine, SharedMemory& memory, const ServiceFolder& folder) {
  clearSlots();
  for (int i = 0; i < 26; ++i) {
    const wchar_t letter = static_cast<wchar_t>(L'A' + i);
    volumeList().push_back(std::wstring{letter, L':', L'\\'});
    volumeSlots()[i].root = volumeList().back();
    for (const std::wstring& path : paths(letter, 300)) addChange(volumeSlots()[i], path, 1765700000, false);
    resetPublication(i);
  }
  const auto begun = Clock::now();
  {
    SharedBlockSection block(memory, BlockLockWait::forever());
    engine.publish(block);
    block.write<std::int16_t>(offsetof(SharedBlock, changedDriveCount), 0);
  }
  const double ms = millisecondsSince(begun);
  for (int i = 0; i < 26; ++i)
    std::filesystem::remove(toHostPath(changeFileName(folder.path(), static_cast<wchar_t>(L'A' + i))));
  return ms;
}

// The drives T:, U:, ... on the folders T, U, ... of root.
std::string driveMap(const std::string& root, int drives) {
  std::string map;
  for (int i = 0; i < drives; ++i) {
    const std::string letter(1, static_cast<char>('T' - i));
    std::filesystem::create_directories(root + "/" + letter);
    map += (map.empty() ? "" : ";") + letter + "=" + root + "/" + letter;
  }
  return map;
}

// The engine's processor time, in seconds, over what happens meanwhile (from one second after
// it started watching the drives).
template <class Meanwhile>
double engineSeconds(const std::string& drives, Meanwhile meanwhile) {
  clearSlots();
  ::setenv("KESTRIX_DRIVES", drives.c_str(), 1);
  resetDriveMapForTests();
  enumerateVolumes();
  ChangeWatch engine;
  for (std::size_t i = 0; i < usedSlotCount(); ++i) watchVolume(engine, volumeList()[i], i);
  engine.start();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double before = cpuSeconds();
  meanwhile();
  const double used = cpuSeconds() - before;
  engine.stop();
  return used;
}

double idlePercent(const std::string& drives, int seconds) {
  return 100.0 * engineSeconds(drives, [seconds] { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }) /
         seconds;
}

// Another process creates, writes and deletes files in folder, one at a time.
void churn(const std::string& folder, int files) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (int i = 0; i < files; ++i) {
      const std::string file = folder + "/f" + std::to_string(i % 100);
      const FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      if (fd && ::write(fd.get(), "x", 1) != 1) ::_exit(1);
      ::unlink(file.c_str());
    }
    ::_exit(0);
  }
  if (child > 0) ::waitpid(child, nullptr, 0);
}

// The engine's processor time over a churn of files in folder and one second after.
double churnSeconds(const std::string& drives, const std::string& folder, int files) {
  std::filesystem::create_directories(folder);
  return engineSeconds(drives, [&] {
    churn(folder, files);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  });
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5, idle = 60, churned = 20000, drives = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--idle") == 0) idle = std::max(0, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--churn") == 0) churned = std::max(0, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--drives") == 0) drives = std::clamp(std::atoi(argv[i + 1]), 1, 20);
    if (std::strcmp(argv[i], "--back-end") == 0)
      DirectoryWatch::chooseBackEnd(std::strcmp(argv[i + 1], "inotify") == 0 ? ChangeBackEnd::Inotify
                                                                              : ChangeBackEnd::Fanotify);
  }
  char pattern[] = "/tmp/changewatch-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string root = pattern;
  std::filesystem::create_directories(root + "/sysroot");
  ::setenv("KESTRIX_SYSROOT", (root + "/sysroot").c_str(), 1);
  ::setenv("KESTRIX_DRIVES", "C=/", 1);
  resetDriveMapForTests();

  ChangeWatch engine;
  ServiceFolder data, shared;
  std::wstring why, error;
  SharedMemory memory;
  if (!data.openDataFolder(why) || !shared.openSharedFolder(why) || !memory.open_or_create(error)) {
    std::fprintf(stderr, "cannot prepare the system root\n");
    return 1;
  }
  double add = 1e9, save = 1e9, tick = 1e9;
  for (int round = 0; round < rounds; ++round) {
    add = std::min(add, addRound());
    save = std::min(save, saveRound(engine, data));
    tick = std::min(tick, tickRound(engine, memory, data));
  }
  std::printf("add: 1000000 calls over 50000 paths, %.0f ms\n", add);
  std::printf("save: 100000 records collapsed and saved, %.0f ms\n", save);
  std::printf("tick: 26 volumes x 300 records published, %.1f ms under the lock\n", tick);
  const std::string watched = driveMap(root, drives);
  if (idle > 0) std::printf("idle: %.3f %% of a core over %d s\n", idlePercent(watched, idle), idle);
  if (churned > 0) {
    const double outside = churnSeconds(watched, root + "/outside", churned);
    const double inside = churnSeconds(watched, root + "/T/churn", churned);
    std::printf("churn: %d files created, written and deleted, %d drive%s watched: %.2f s processor outside the "
                "drives, %.2f s inside\n",
                churned, drives, drives == 1 ? "" : "s", outside, inside);
  }
  clearSlots();
  std::filesystem::remove_all(root);
  return 0;
}
