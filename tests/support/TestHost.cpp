// Linked into every test program: before any test runs, the program gets a system root of its
// own and a drive C: on an empty folder of its own, so no test reads the machine's mount table
// for its drives, reads or writes the machine's system root, or sees the machine's files as C:. Tests that need other values set them for their
// own scope (ScopedEnv), and fixture mount tables through the host-fact seam.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TestHost {
 public:
  TestHost() : owner_(::getpid()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-host-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    std::filesystem::create_directory(folder_ + "/sysroot");
    std::filesystem::create_directory(folder_ + "/c");
    ::setenv("KESTRIX_SYSROOT", (folder_ + "/sysroot").c_str(), 1);
    ::setenv("KESTRIX_DRIVES", ("C=" + folder_ + "/c").c_str(), 1);
  }
  ~TestHost() {
    if (::getpid() != owner_) return;  // a forked child that exits normally leaves it to the parent
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  pid_t owner_;
  std::string folder_;
};

const TestHost host;

}  // namespace
