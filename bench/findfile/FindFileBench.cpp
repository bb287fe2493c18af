// Lists a folder of 100,000 files and a tree of 20,000 folders holding 200,000 files through
// FindFirstFileExW / FindNextFileW (one find record reused for every entry) and prints entries
// per second beside `find DIR -printf '%s\n'` on the same tree. Both run once untimed first,
// so both are timed with the same warm cache; each figure is the best of three runs.
//   ./build/default/bench/findfile/findfile_bench [work folder]
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/drives/Paths.h"
#include "platform/files/FindFile.h"

extern char** environ;

namespace {

struct Walk {
  unsigned long long entries = 0;
  unsigned long long bytes = 0;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Lists folder (Windows form, ending in "\") and every folder below it, the way the folder
// scans do: the subfolders of a listing are visited after it is closed, so one record serves all.
void walk(std::wstring& folder, WIN32_FIND_DATAW& data, Walk& total) {
  const size_t length = folder.size();
  folder += L"*.*";
  HANDLE h = FindFirstFileExW(folder.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  folder.resize(length);
  if (h == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> subfolders;
  do {
    const bool dots = data.cFileName[0] == L'.' &&
                      (!data.cFileName[1] || (data.cFileName[1] == L'.' && !data.cFileName[2]));
    if (dots) continue;
    ++total.entries;
    total.bytes += (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      subfolders.emplace_back(data.cFileName);
  } while (FindNextFileW(h, &data));
  FindClose(h);
  for (const std::wstring& name : subfolders) {
    folder += name;
    folder += L'\\';
    walk(folder, data, total);
    folder.resize(length);
  }
}

double timeFindFile(const std::string& root, Walk& result) {
  double best = 1e9;
  for (int run = 0; run < 4; ++run) {  // run 0 warms the cache
    Walk total;
    WIN32_FIND_DATAW data;
    std::wstring folder = toWindowsPath(root) + L"\\";
    const auto start = std::chrono::steady_clock::now();
    walk(folder, data, total);
    const double seconds = secondsSince(start);
    if (run > 0 && seconds < best) best = seconds;
    result = total;
  }
  return best;
}

double timeFind(const std::string& root) {
  double best = 1e9;
  for (int run = 0; run < 4; ++run) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "find", format = "-printf", text = "%s\\n";
    char* argv[] = {program.data(), const_cast<char*>(root.c_str()), format.data(), text.data(), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int rc = posix_spawnp(&pid, "find", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return 0;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = secondsSince(start);
    if (run > 0 && seconds < best) best = seconds;
  }
  return best;
}

void makeFiles(const std::string& folder, int count, int& serial) {
  for (int i = 0; i < count; ++i, ++serial) {
    const std::string name = folder + "/file" + std::to_string(serial) + ".dat";
    const FileDescriptor fd(::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644));
    if (fd && serial % 7 == 0) (void)::ftruncate(fd.get(), serial % 4096);
  }
}

// 20 x 20 x 50 folders, ten files in each.
void makeTree(const std::string& root) {
  int serial = 0;
  ::mkdir(root.c_str(), 0755);
  for (int a = 0; a < 20; ++a) {
    const std::string first = root + "/a" + std::to_string(a);
    ::mkdir(first.c_str(), 0755);
    for (int b = 0; b < 20; ++b) {
      const std::string second = first + "/b" + std::to_string(b);
      ::mkdir(second.c_str(), 0755);
      for (int c = 0; c < 50; ++c) {
        const std::string third = second + "/c" + std::to_string(c);
        ::mkdir(third.c_str(), 0755);
        makeFiles(third, 10, serial);
      }
    }
  }
}

void report(const char* title, const std::string& root) {
  const long before = peakKilobytes();
  Walk walked;
  const double ours = timeFindFile(root, walked);
  const long after = peakKilobytes();
  const double theirs = timeFind(root);
  const double entries = static_cast<double>(walked.entries);
  std::printf("%-28s %9llu entries  find-file %8.3f s %12.0f entries/s   find %8.3f s %12.0f entries/s   "
              "peak memory +%ld KB\n",
              title, walked.entries, ours, entries / ours, theirs, (entries + 1) / theirs, after - before);
}

}  // namespace

int main(int argc, char** argv) {
  std::string work = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "kestrix-findfile-XXXXXX").string();
  if (argc <= 1 && !::mkdtemp(work.data())) return 1;
  const std::string flat = work + "/flat";
  const std::string tree = work + "/tree";
  if (!std::filesystem::exists(flat)) {
    ::mkdir(flat.c_str(), 0755);
    int serial = 0;
    makeFiles(flat, 100000, serial);
  }
  if (!std::filesystem::exists(tree)) makeTree(tree);
  std::printf("work folder %s\n", work.c_str());
  Walk warmUp;  // the drive map and the first listing's set-up are not counted as memory per entry
  timeFindFile(work + "/tree/a0/b0/c0", warmUp);
  report("flat folder, 100,000 files", flat);
  report("tree, 20,000 folders", tree);
  if (argc <= 1) std::filesystem::remove_all(work);
  return 0;
}
