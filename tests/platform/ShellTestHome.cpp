// Linked into the shell operations' test program: before main, and so before any GLib call
// (GLib reads these once), the program gets a home and a data folder of its own, so the trash
// the tests fill is never the user's.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ShellTestHome.h"

namespace {

class ShellTestHome {
 public:
  ShellTestHome() : owner_(::getpid()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    std::filesystem::create_directory(folder_ + "/home");
    std::filesystem::create_directory(folder_ + "/data");
    ::setenv("HOME", (folder_ + "/home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
  }
  ~ShellTestHome() {
    if (::getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& folder() const { return folder_; }

 private:
  pid_t owner_;
  std::string folder_;
};

const ShellTestHome home;

}  // namespace

std::string testHomeTrash() { return home.folder() + "/data/Trash"; }
