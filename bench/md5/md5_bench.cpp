// Digests a 256 MB buffer with MD5 and prints MB/s beside md5sum of the same data in a
// file (page cache warm: md5sum runs once before it is timed).
//   ./build/default/bench/md5/md5_bench [megabytes]
#include "framework/MD5.h"
#include "platform/base/FileDescriptor.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs md5sum on the file with its output in a pipe; returns the digest it printed.
std::string runMd5sum(const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  FileDescriptor readEnd(fds[0]);
  FileDescriptor writeEnd(fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
  posix_spawn_file_actions_addclose(&actions, readEnd.get());
  std::string program = "md5sum";
  char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "md5sum", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  writeEnd.reset();
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(readEnd.get(), buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  readEnd.reset();
  if (rc != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  return out.substr(0, 32);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const std::size_t size = megabytes << 20;
  std::vector<unsigned char> data(size);
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < size; i += 8) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    for (int k = 0; k < 8; ++k) data[i + k] = static_cast<unsigned char>(seed >> (8 * k));
  }

  char path[] = "/tmp/md5_bench_XXXXXX";
  FileDescriptor fd(mkstemp(path));
  if (!fd || write(fd.get(), data.data(), size) != static_cast<ssize_t>(size)) {
    std::perror("temporary file");
    return 1;
  }
  fd.reset();

  // Ours: best of three runs.
  double ours = 1e9;
  std::string ourDigest;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    MD5 md5;
    for (std::size_t pos = 0; pos < size; pos += 1 << 20)
      md5.update(data.data() + pos, static_cast<std::uint32_t>(std::min<std::size_t>(1 << 20, size - pos)));
    ourDigest = md5.finalize().hexdigest();
    ours = std::min(ours, secondsSince(start));
  }

  // md5sum: once to warm the page cache, then best of three.
  runMd5sum(path);
  double theirs = 1e9;
  std::string theirDigest;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    theirDigest = runMd5sum(path);
    theirs = std::min(theirs, secondsSince(start));
  }
  unlink(path);

  const double mb = static_cast<double>(size) / (1 << 20);
  std::printf("data:    %zu MB\n", megabytes);
  std::printf("MD5:     %8.1f MB/s  %.3f s  %s\n", mb / ours, ours, ourDigest.c_str());
  std::printf("md5sum:  %8.1f MB/s  %.3f s  %s\n", mb / theirs, theirs, theirDigest.c_str());
  std::printf("time ratio (MD5 / md5sum): %.2f%s\n", ours / theirs, ourDigest == theirDigest ? "" : "  DIGESTS DIFFER");
  return ourDigest == theirDigest ? 0 : 1;
}
