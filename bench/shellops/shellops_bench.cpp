// The shell operations' benchmark: the trash count (first reading and cached) and a tree delete
// beside rm -rf.
//
// shellops_bench --fill-trash N [--query]   creates N small files and recycles them into a
//                                           temporary home trash made for the run (HOME and
//                                           XDG_DATA_HOME point into it; the user's trash is
//                                           never touched), prints the time, then queries it
// shellops_bench --query                    counts every trash of the current user (read only)
//   prints  query: N items, B bytes, first T s, cached T s
// shellops_bench --delete-tree DIR          copies DIR (a tree of scan_bench --make-tree) twice,
//                                           removes one copy with rm -rf and the other with
//                                           SHFileOperationW, and prints both times; DIR stays
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Names.h"
#include "platform/drives/Paths.h"
#include "platform/shell/ShellFileOperations.h"
#include "platform/shell/Trash.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string makeTempFolder(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  return pattern;
}

void run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
}

void mapDrive(const std::string& folder) {
  ::setenv("KESTRIX_DRIVES", ("C=" + folder).c_str(), 1);
  resetDriveMapForTests();
}

// Removes or recycles `name` in the folder mapped as C:, without questions.
int shellDelete(const std::string& name, FILEOP_FLAGS flags) {
  const std::wstring from = L"C:\\" + hostNameToWide(name) + L'\0';
  SHFILEOPSTRUCTW op{nullptr, FO_DELETE, from.c_str(), nullptr, static_cast<FILEOP_FLAGS>(flags | FOF_NOCONFIRMATION),
                     FALSE, nullptr, nullptr};
  return SHFileOperationW(&op);
}

// The temporary home of --fill-trash, removed at the end.
std::string trashHome;

void fillTrash(unsigned long count) {
  const std::string& base = trashHome = makeTempFolder("shellops-trash");
  std::filesystem::create_directory(base + "/home");
  std::filesystem::create_directory(base + "/items");
  ::setenv("HOME", (base + "/home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (base + "/home/.local/share").c_str(), 1);
  for (unsigned long i = 0; i < count; ++i) std::ofstream(base + "/items/item" + std::to_string(i)) << "0123456789";
  mapDrive(base + "/items");
  const auto start = Clock::now();
  for (unsigned long i = 0; i < count; ++i)
    if (shellDelete("item" + std::to_string(i), FOF_ALLOWUNDO) != 0)
      throw std::runtime_error("recycling failed at item " + std::to_string(i));
  std::printf("fill-trash: %lu items, %.2f s\n", count, secondsSince(start));
  // A trash changed within the clock's tick is read again on the next query: let it settle.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void query() {
  SHQUERYRBINFO info{sizeof(SHQUERYRBINFO), 0, 0};
  auto start = Clock::now();
  if (SHQueryRecycleBinW(nullptr, &info) != S_OK) throw std::runtime_error("query failed");
  const double first = secondsSince(start);
  start = Clock::now();
  if (SHQueryRecycleBinW(nullptr, &info) != S_OK) throw std::runtime_error("query failed");
  const double cached = secondsSince(start);
  std::printf("query: %lld items, %lld bytes, first %.3f s, cached %.6f s\n", static_cast<long long>(info.i64NumItems),
              static_cast<long long>(info.i64Size), first, cached);
}

void deleteTree(const std::string& dir) {
  const std::filesystem::path tree = std::filesystem::absolute(dir).lexically_normal();
  const std::string parent = tree.parent_path().string();
  const std::string name = tree.filename().string();
  run({"cp", "-a", tree.string(), parent + "/" + name + ".rm"});
  run({"cp", "-a", tree.string(), parent + "/" + name + ".shell"});
  auto start = Clock::now();
  run({"rm", "-rf", parent + "/" + name + ".rm"});
  const double rm = secondsSince(start);
  start = Clock::now();
  mapDrive(parent);
  const int result = shellDelete(name + ".shell", 0);
  const double shell = secondsSince(start);
  if (result != 0) throw std::runtime_error("delete failed with error " + std::to_string(result));
  std::printf("delete-tree: %.2f s, rm -rf %.2f s (%.2f x)\n", shell, rm, shell / rm);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    bool doQuery = false;
    unsigned long fill = 0;
    const char* tree = nullptr;
    for (int i = 1; i < argc; ++i) {
      const std::string option = argv[i];
      if (option == "--fill-trash" && i + 1 < argc) {
        fill = std::stoul(argv[++i]);
      } else if (option == "--query") {
        doQuery = true;
      } else if (option == "--delete-tree" && i + 1 < argc) {
        tree = argv[++i];
      } else {
        std::fprintf(stderr,
                     "usage: shellops_bench --fill-trash N [--query] | --query | --delete-tree DIR\n");
        return 2;
      }
    }
    if (fill > 0) fillTrash(fill);
    if (doQuery || fill > 0) query();
    if (!trashHome.empty()) std::filesystem::remove_all(trashHome);
    if (tree != nullptr) deleteTree(tree);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shellops_bench: %s\n", e.what());
    return 1;
  }
}
