// The descriptor owner: moves hand the descriptor on, release gives it up unclosed, reset and
// close close it once, and a number the owner gave up is never closed by it again.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include "platform/base/FileDescriptor.h"

namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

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
