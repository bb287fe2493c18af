/*
 * Checks how host error numbers become Windows error codes, how the last error is kept and how
 * codes are turned into message text. The translation is a table of cases; the other tests set or
 * provoke an error and read it back.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "support/TempDir.h"

// pathContext is the second argument of the translation. In this table only ENOENT is tried both
// ways: false gives ERROR_FILE_NOT_FOUND, true gives ERROR_PATH_NOT_FOUND.
struct ErrnoCase {
  int err;
  bool pathContext;
  DWORD expected;
};

class ErrnoTranslation : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoTranslation, MapsToWindowsNumber) {
  EXPECT_EQ(win32ErrorFromErrno(GetParam().err, GetParam().pathContext), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrnoTranslation,
    ::testing::Values(ErrnoCase{0, false, ERROR_SUCCESS}, ErrnoCase{ENOENT, false, ERROR_FILE_NOT_FOUND},
                      ErrnoCase{ENOENT, true, ERROR_PATH_NOT_FOUND}, ErrnoCase{ENOTDIR, false, ERROR_PATH_NOT_FOUND},
                      ErrnoCase{EACCES, false, ERROR_ACCESS_DENIED}, ErrnoCase{EPERM, false, ERROR_ACCESS_DENIED},
                      ErrnoCase{EEXIST, false, ERROR_ALREADY_EXISTS}, ErrnoCase{ENOSPC, false, ERROR_DISK_FULL},
                      ErrnoCase{EXDEV, false, ERROR_NOT_SAME_DEVICE}, ErrnoCase{ENOTEMPTY, false, ERROR_DIR_NOT_EMPTY},
                      ErrnoCase{EBADF, false, ERROR_INVALID_HANDLE}, ErrnoCase{EINVAL, false, ERROR_INVALID_PARAMETER},
                      ErrnoCase{ENAMETOOLONG, false, ERROR_FILENAME_EXCED_RANGE},
                      ErrnoCase{EIO, false, ERROR_IO_DEVICE}, ErrnoCase{ENOMEM, false, ERROR_NOT_ENOUGH_MEMORY},
                      ErrnoCase{EOPNOTSUPP, false, ERROR_NOT_SUPPORTED}, ErrnoCase{EROFS, false, ERROR_WRITE_PROTECT},
                      ErrnoCase{ENOMEDIUM, false, ERROR_NOT_READY}, ErrnoCase{EHWPOISON, false, ERROR_GEN_FAILURE}));

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // A value the new thread must overwrite, so a pass proves that it ran and found its own last
  // error still at ERROR_SUCCESS.
  DWORD seen = 1234;
  std::thread([&] { seen = GetLastError(); }).join();
  EXPECT_EQ(seen, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Both opens fail with ENOENT, so the number alone cannot tell the cases apart; the path given to
// setLastErrorForPath has to decide. errno is passed on at once, before another call can change
// it.
TEST(LastError, MissingFileAndMissingFolderDiffer) {
  TempDir dir;
  std::string file = dir.path() + "/missing.txt";
  std::string deep = dir.path() + "/nofolder/missing.txt";
  ASSERT_EQ(::open(file.c_str(), O_RDONLY), -1);
  setLastErrorForPath(errno, file);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(::open(deep.c_str(), O_RDONLY), -1);
  setLastErrorForPath(errno, deep);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(LastError, MessagesEndInCrLfAndUnknownHasNone) {
  for (DWORD code : {ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_IO_DEVICE,
                     ERROR_SERVICE_EXISTS}) {
    std::string text;
    ASSERT_TRUE(win32ErrorMessage(code, text)) << code;
    // At least one character must stand before the closing CR LF.
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  }
  // Starts non-empty to show that an unknown code clears the text as well as returning false.
  std::string text = "x";
  EXPECT_FALSE(win32ErrorMessage(99999, text));
  EXPECT_TRUE(text.empty());
}
