/*
 * Creates the folders first, keeping every path in memory, then places sparse files among them by
 * arithmetic on their number. No clock or random source is used, so equal arguments repeat the
 * same tree.
 */
#include "TreeMaker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/base/FileDescriptor.h"

namespace {

constexpr std::uint64_t fanOut = 8;

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

TreeFigures makeTree(const std::string& root, std::uint64_t folders, std::uint64_t files) {
  if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) fail("cannot create", root);
  // paths[0] is the root; folder n (from 1) is a child of folder (n - 1) / fanOut.
  std::vector<std::string> paths{root};
  paths.reserve(folders + 1);
  for (std::uint64_t n = 1; n <= folders; ++n) {
    // The parent's index is below n, so it already exists. Folders 1 to 8 go into the root, and
    // folder 9 has parent (9 - 1) / 8 = 1, giving "/d1/d9".
    std::string path = paths[(n - 1) / fanOut] + "/d" + std::to_string(n);
    if (::mkdir(path.c_str(), 0755) != 0) fail("cannot create", path);
    paths.push_back(std::move(path));
  }
  TreeFigures figures;
  figures.folders = folders;
  std::uint64_t state = 88172645463325252ull;
  for (std::uint64_t n = 0; n < files; ++n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const std::uint64_t size = state % 65536;
    // With 10 paths, files 0, 1 and 2 land in paths 0, 9 and 8.
    const std::string path = paths[(n * 7919) % paths.size()] + "/f" + std::to_string(n) + ".dat";
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) fail("cannot create", path);
    const bool sized = ::ftruncate(fd.get(), static_cast<off_t>(size)) == 0;
    fd.reset();
    if (!sized) fail("cannot size", path);
    ++figures.files;
    figures.bytes += size;
  }
  return figures;
}
