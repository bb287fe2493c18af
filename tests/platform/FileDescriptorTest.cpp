// The descriptor owner: moves hand the descriptor on, release gives it up unclosed, reset and
// close close it once, and a number the owner gave up is never closed by it again. An
// announced descriptor names the file it was opened on, with the same access.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <utility>

#include "platform/base/FileDescriptor.h"
#include "support/TempDir.h"

namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A temporary folder holding one empty file.
struct TestFolder {
  TempDir folder;
  std::string path = folder.path();
  std::string file = path + "/file";
  TestFolder() {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) ADD_FAILURE() << "the file could not be made";
    ::close(fd);
  }
};

// Both ends of a new pipe, each in its owner.
std::pair<FileDescriptor, FileDescriptor> newPipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2 failed";
  return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

}  // namespace

TEST(FileDescriptor, MovesHandTheDescriptorOnAndCloseTheReplacedOne) {
  auto [in, out] = newPipe();
  const int inFd = in.get(), outFd = out.get();
  FileDescriptor moved(std::move(in));
  EXPECT_FALSE(in.valid());
  EXPECT_EQ(moved.get(), inFd);
  moved = std::move(out);  // the read end goes
  EXPECT_FALSE(out);
  EXPECT_EQ(moved.get(), outFd);
  EXPECT_FALSE(isOpen(inFd));
  EXPECT_TRUE(isOpen(outFd));
  moved = std::move(moved);  // a move onto itself keeps the descriptor
  EXPECT_EQ(moved.get(), outFd);
  EXPECT_TRUE(isOpen(outFd));
}

TEST(FileDescriptor, ReleaseGivesUpWithoutClosingAndResetClosesTheOld) {
  auto [in, out] = newPipe();
  const int inFd = in.release();
  EXPECT_FALSE(in.valid());
  EXPECT_TRUE(isOpen(inFd));
  const int outFd = out.get();
  out.reset(inFd);
  EXPECT_FALSE(isOpen(outFd));
  EXPECT_EQ(out.get(), inFd);
  out.reset(inFd);  // the same number again is kept, not closed
  EXPECT_TRUE(isOpen(inFd));
  out.reset();
  EXPECT_FALSE(isOpen(inFd));
}

TEST(FileDescriptor, ClosesOnceAndReportsTheClose) {
  auto [in, out] = newPipe();
  const int number = in.get();
  EXPECT_EQ(in.close(), 0);
  EXPECT_FALSE(in.valid());
  // Another file now takes the number the owner gave up: neither a second close nor the
  // destructor may close it.
  ASSERT_EQ(::dup2(out.get(), number), number);
  EXPECT_EQ(in.close(), 0);
  {
    FileDescriptor gone(std::move(in));
  }
  EXPECT_TRUE(isOpen(number));
  ::close(number);

  // A failed close is reported with its errno, and the owner holds nothing afterwards.
  FileDescriptor stale(number);  // already closed above
  errno = 0;
  EXPECT_EQ(stale.close(), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(stale.valid());
}

TEST(FileDescriptor, NegativeValuesHoldNothing) {
  for (const int value : {-1, -2, -100}) {
    FileDescriptor none(value);
    EXPECT_FALSE(none.valid()) << value;
    EXPECT_EQ(none.get(), -1) << value;
    EXPECT_EQ(none.release(), -1) << value;
    EXPECT_EQ(none.close(), 0) << value;
  }
  FileDescriptor empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.get(), -1);
}

TEST(FileDescriptor, AnnouncedDescriptorsNameTheSameFileWithTheSameAccess) {
  const TestFolder folder;
  struct Case {
    std::string path;
    int flags;
  } cases[] = {{folder.path, O_RDONLY | O_DIRECTORY}, {folder.path, O_PATH | O_DIRECTORY}, {folder.file, O_WRONLY}};
  for (const Case& c : cases) {
    struct stat opened, announced;
    ASSERT_EQ(::stat(c.path.c_str(), &opened), 0) << c.path;
    FileDescriptor fd(announceDescriptor(::openat(AT_FDCWD, c.path.c_str(), c.flags | O_CLOEXEC)));
    ASSERT_TRUE(fd.valid()) << c.path;
    ASSERT_EQ(::fstat(fd.get(), &announced), 0) << c.path;
    EXPECT_EQ(announced.st_ino, opened.st_ino) << c.path;
    EXPECT_EQ(announced.st_dev, opened.st_dev) << c.path;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    EXPECT_EQ(flags & (O_ACCMODE | O_PATH), c.flags & (O_ACCMODE | O_PATH)) << c.path;
    EXPECT_NE(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0) << c.path;
  }
  errno = ENOENT;
  EXPECT_EQ(announceDescriptor(-1), -1);
  EXPECT_EQ(errno, ENOENT);
}

// The main thread opens a number through open(2) and gives it up unseen, as a library whose
// calls ThreadSanitizer ignores does; a thread with no order to it then gets the number from
// openat and closes it. Under ThreadSanitizer an unannounced descriptor fails here with a
// report of a race on the number.
TEST(FileDescriptor, AnAnnouncedNumberIsClosedWithoutARaceWithItsLastOwner) {
  const TestFolder folder;
  std::atomic<bool> given{false};  // relaxed: no order between the threads
  std::thread worker([&given, &folder] {
    while (!given.load(std::memory_order_relaxed)) std::this_thread::yield();
    FileDescriptor fd(announceDescriptor(::openat(AT_FDCWD, folder.file.c_str(), O_RDONLY | O_CLOEXEC)));
    EXPECT_TRUE(fd.valid());
  });
  const int number = ::open(folder.file.c_str(), O_RDONLY | O_CLOEXEC);
  // The worker is let go whatever happens: a test left with a joinable thread aborts.
  EXPECT_GE(number, 0);
  if (number >= 0) ::syscall(SYS_close, number);
  given.store(true, std::memory_order_relaxed);
  worker.join();
}
