/*
 * Checks the Windows file calls against a real temporary folder mapped as drive C:. Tests act
 * through the Windows calls and prepare or verify state on the host side with streams and POSIX
 * calls, so a fault in the layer cannot hide itself. Most failing calls are followed at once by a
 * look at the last error, before another call can replace it. The drive map is reset around each
 * test, and again inside a test that changes the drives.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/drives/Paths.h"
#include "platform/files/Files.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

// The temporary folder is drive C:, so every path below is in drive form.
class FilesFixture : public ::testing::Test {
 protected:
  void SetUp() override { resetDriveMapForTests(); }
  void TearDown() override { resetDriveMapForTests(); }

  // The host path of the file that the Windows calls see as C:\name.
  std::string host(const char* name) const { return dir_.path() + "/" + name; }
  static void writeHost(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // A missing file also reads as "", so an empty result alone does not prove that the file exists.
  static std::string readHost(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Declared before drives_, which takes its path while being built.
  TempDir dir_;
  ScopedEnv drives_{"KESTRIX_DRIVES", ("C=" + dir_.path()).c_str()};
};

TEST_F(FilesFixture, WriteReadSizeRoundTrip) {
  HANDLE file = CreateFileW(L"C:\\a.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "hello", 5, &written, nullptr));
  EXPECT_EQ(written, 5u);
  EXPECT_TRUE(FlushFileBuffers(file));
  // Starts nonzero to prove that the call writes the high half even when it is 0.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 5u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(CloseHandle(file));

  // A forward slash after the drive names the same file as the backslash form.
  file = CreateFileW(L"C:/a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[16] = {};
  DWORD read = 0;
  // Asks for 16 bytes and gets 5: a short read is a success, and only the count tells how much of
  // the buffer is valid.
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "hello");
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 0u);  // the end of the file is no error
  // Cleared so that the error below can only come from the refused write on a handle opened for
  // reading.
  SetLastError(0);
  EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(file);
}

TEST_F(FilesFixture, DispositionsAndTheirLastErrors) {
  writeHost(host("e.txt"), "old");
  // CREATE_NEW refuses an existing file, with ERROR_FILE_EXISTS rather than the
  // ERROR_ALREADY_EXISTS used below.
  EXPECT_EQ(CreateFileW(L"C:\\e.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

  // The open succeeds, yet the last error is set: that is how a caller learns that OPEN_ALWAYS
  // found a file instead of making one.
  HANDLE file = CreateFileW(L"C:\\e.txt", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(file);
  EXPECT_EQ(readHost(host("e.txt")), "old");

  // CREATE_ALWAYS reports the existing file in the same way but empties it, as the read after the
  // close shows.
  file = CreateFileW(L"C:\\e.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(file);
  EXPECT_EQ(readHost(host("e.txt")), "");

  file = CreateFileW(L"C:\\n.txt", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  // A file that was really created gives ERROR_SUCCESS, the counterpart of ERROR_ALREADY_EXISTS
  // above.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(file);
}

TEST_F(FilesFixture, OpenFailuresGiveWindowsErrors) {
  ::mkdir(host("d").c_str(), 0755);
  // The rows separate a missing last part (file not found) from a missing folder on the way or an
  // unmapped drive (path not found). A folder opened without the backup flag is denied for reading
  // and writing alike.
  struct Case {
    const wchar_t* path;
    DWORD access;
    DWORD flags;
    DWORD error;
  } cases[] = {{L"C:\\missing.txt", GENERIC_READ, 0, ERROR_FILE_NOT_FOUND},
               {L"C:\\nofolder\\missing.txt", GENERIC_READ, 0, ERROR_PATH_NOT_FOUND},
               {L"C:\\d", GENERIC_READ, 0, ERROR_ACCESS_DENIED},
               {L"C:\\d", GENERIC_WRITE, 0, ERROR_ACCESS_DENIED},
               {L"Q:\\x", GENERIC_READ, 0, ERROR_PATH_NOT_FOUND}};
  for (const Case& c : cases) {
    // Neighbouring rows expect the same code, so a value left by the row before could hide a call
    // that sets none.
    SetLastError(0);
    EXPECT_EQ(CreateFileW(c.path, c.access, 0, nullptr, OPEN_EXISTING, c.flags, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error) << std::wstring(c.path).size();
  }
  // The backup flag is what lets a folder be opened, with the same path and access that failed
  // above.
  HANDLE folder = CreateFileW(L"C:\\d", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(folder, INVALID_HANDLE_VALUE);
  CloseHandle(folder);
}

TEST_F(FilesFixture, SparseFileOfFiveGigabytes) {
  HANDLE file = CreateFileW(L"C:\\big", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end;
  // 5 GiB is 0x140000000, which GetFileSize must split into high 1 and low 0x40000000. Nothing is
  // written, so on a file system with sparse files the test needs hardly any disk space.
  end.QuadPart = 5LL << 30;
  LARGE_INTEGER position{};
  ASSERT_TRUE(SetFilePointerEx(file, end, &position, FILE_BEGIN));
  EXPECT_EQ(position.QuadPart, end.QuadPart);
  // Moving the pointer alone does not grow the file; this call sets the length to the current
  // position.
  ASSERT_TRUE(SetEndOfFile(file));
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(file, &high), 0x40000000u);
  EXPECT_EQ(high, 1u);
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 5LL << 30);
  LARGE_INTEGER back;
  // One byte before the start of the file, which has an error code of its own.
  back.QuadPart = -1;
  EXPECT_FALSE(SetFilePointerEx(file, back, nullptr, FILE_BEGIN));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  CloseHandle(file);
}

TEST_F(FilesFixture, DiskFullIsReported) {
  // Linux opens this device normally but fails each write as if no space were left. The path is a
  // host path without a drive letter, which CreateFileW takes too.
  HANDLE full = CreateFileW(L"/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (full == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no /dev/full";
  DWORD written = 0;
  EXPECT_FALSE(WriteFile(full, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  CloseHandle(full);
}

TEST_F(FilesFixture, DeleteFile) {
  writeHost(host("f"), "x");
  ::mkdir(host("d").c_str(), 0755);
  EXPECT_TRUE(DeleteFileW(L"C:\\f"));
  EXPECT_NE(::access(host("f").c_str(), F_OK), 0);
  // The first row repeats the delete that has just succeeded. The last shows that a folder is not
  // removed by the file call.
  struct Case {
    const wchar_t* path;
    DWORD error;
  } cases[] = {{L"C:\\f", ERROR_FILE_NOT_FOUND}, {L"C:\\x\\f", ERROR_PATH_NOT_FOUND}, {L"C:\\d", ERROR_ACCESS_DENIED}};
  for (const Case& c : cases) {
    EXPECT_FALSE(DeleteFileW(c.path));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(FilesFixture, MoveNeverReplacesWithoutTheFlag) {
  writeHost(host("from"), "new");
  writeHost(host("to"), "old");
  // A plain POSIX rename would silently replace the target, so the refusal has to come from the
  // layer itself.
  EXPECT_FALSE(MoveFileExW(L"C:\\from", L"C:\\to", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Permission to copy is not permission to replace; both files must be intact after the two
  // refusals.
  EXPECT_FALSE(MoveFileExW(L"C:\\from", L"C:\\to", MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(readHost(host("from")), "new");
  EXPECT_EQ(readHost(host("to")), "old");

  EXPECT_TRUE(MoveFileExW(L"C:\\from", L"C:\\to", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(readHost(host("to")), "new");
  EXPECT_NE(::access(host("from").c_str(), F_OK), 0);

  // A free target name needs no flag.
  EXPECT_TRUE(MoveFileExW(L"C:\\to", L"C:\\moved", 0));
  EXPECT_EQ(readHost(host("moved")), "new");
  EXPECT_FALSE(MoveFileExW(L"C:\\to", L"C:\\again", 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The other file system is a tmpfs of the test's own, mounted outside drive C:.
TEST_F(FilesFixture, MoveAcrossFileSystemsOnlyWhenCopyAllowed) {
  // Declared before the unmount guard, so it is destroyed after it: the mount goes first, then the
  // folder beneath it.
  TempDir other;
  // Mounting needs privileges that a test run often lacks, hence a skip and not a failure.
  if (::mount("kestrix-test", other.path().c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "mounting not permitted: no second file system";
  }
  struct Unmount {
    std::string at;
    // Runs on early returns from ASSERT as well. MNT_DETACH takes the mount out of the tree even
    // while it is busy.
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{other.path()};
  const std::string target = other.path() + "/moved";
  const std::wstring targetW = toWindowsPath(target);
  writeHost(host("m"), "moving");
  // A rename cannot cross file systems. Without the copy flag the move fails and the source stays
  // for the next attempt.
  EXPECT_FALSE(MoveFileExW(L"C:\\m", targetW.c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  ASSERT_TRUE(MoveFileExW(L"C:\\m", targetW.c_str(), MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(readHost(target), "moving");
  // After the copy the source must be gone, so the result is a move and not a second file.
  EXPECT_NE(::access(host("m").c_str(), F_OK), 0);
  ::mkdir(host("dir").c_str(), 0755);
  // The copy flag covers files only: a folder still fails with the same error as a move without
  // the flag.
  EXPECT_FALSE(MoveFileExW(L"C:\\dir", (targetW + L"d").c_str(), MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
}

TEST_F(FilesFixture, Folders) {
  EXPECT_TRUE(CreateDirectoryW(L"C:\\sub", nullptr));
  EXPECT_FALSE(CreateDirectoryW(L"C:\\sub", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Only the last part of a path is created; a missing parent is an error.
  EXPECT_FALSE(CreateDirectoryW(L"C:\\no\\sub", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  writeHost(host("sub/f"), "x");
  EXPECT_FALSE(RemoveDirectoryW(L"C:\\sub"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // Naming a file gives ERROR_DIRECTORY, distinct from the error for a folder that still has
  // entries.
  EXPECT_FALSE(RemoveDirectoryW(L"C:\\sub\\f"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  ::unlink(host("sub/f").c_str());
  EXPECT_TRUE(RemoveDirectoryW(L"C:\\sub"));
  EXPECT_FALSE(RemoveDirectoryW(L"C:\\sub"));
  // The parent exists and only the last part is missing, so this is file not found and not path
  // not found.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesFixture, Attributes) {
  ::mkdir(host("d").c_str(), 0755);
  writeHost(host(".hidden"), "x");
  writeHost(host("ro"), "x");
  ::chmod(host("ro").c_str(), 0444);
  ASSERT_EQ(::symlink("d", host("link").c_str()), 0);
  EXPECT_EQ(GetFileAttributesW(L"C:\\d"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(L"C:\\"), FILE_ATTRIBUTE_DIRECTORY);
  // Hidden comes from the leading dot of the name. Regular files also carry the archive bit.
  EXPECT_EQ(GetFileAttributesW(L"C:\\.hidden"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  // Read-only comes from the host mode, here 0444 with no write bit.
  EXPECT_EQ(GetFileAttributesW(L"C:\\ro"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  // The link is described itself and not followed: it leads to a folder, yet the directory bit is
  // absent.
  EXPECT_EQ(GetFileAttributesW(L"C:\\link"), FILE_ATTRIBUTE_REPARSE_POINT);
  ASSERT_EQ(::mkfifo(host("fifo").c_str(), 0644), 0);
  EXPECT_EQ(GetFileAttributesW(L"C:\\fifo"), FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(GetFileAttributesW(L"C:\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(L"C:\\none\\x"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // NORMAL clears read-only, but the file then reads back as ARCHIVE, since that bit is derived
  // and not stored.
  EXPECT_TRUE(SetFileAttributesW(L"C:\\ro", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(L"C:\\ro"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_TRUE(SetFileAttributesW(L"C:\\ro", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(L"C:\\ro"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  // Hidden depends on the name and no stored flag exists for it, so the request is refused instead
  // of being quietly dropped.
  EXPECT_FALSE(SetFileAttributesW(L"C:\\ro", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(SetFileAttributesW(L"C:\\ro", FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // Bits that only information shows are ignored, as Windows ignores them here.
  for (DWORD informationOnly : {FILE_ATTRIBUTE_SPARSE_FILE, FILE_ATTRIBUTE_COMPRESSED, FILE_ATTRIBUTE_ENCRYPTED,
                                FILE_ATTRIBUTE_VIRTUAL}) {
    // The ignored bit leaves a request without READONLY, so the first pass also clears the
    // read-only state set above.
    EXPECT_TRUE(SetFileAttributesW(L"C:\\ro", informationOnly)) << informationOnly;
    EXPECT_EQ(GetFileAttributesW(L"C:\\ro"), FILE_ATTRIBUTE_ARCHIVE) << informationOnly;
  }
  // The directory bit may be passed back for a folder, so attributes that were read can be written
  // again.
  EXPECT_TRUE(SetFileAttributesW(L"C:\\d", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_COMPRESSED));
  EXPECT_EQ(GetFileAttributesW(L"C:\\d"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FilesFixture, AnotherDrivesRootIsAReparsePointUnlessAskedAsTheRoot) {
  ::mkdir(host("e").c_str(), 0755);
  // The host folder e is now reachable in two ways, as C:\e and as the root of E:.
  ScopedEnv drives("KESTRIX_DRIVES", ("C=" + dir_.path() + ";E=" + host("e")).c_str());
  // The changed variable takes effect only after a reset; TearDown resets again once this override
  // has ended.
  resetDriveMapForTests();
  // Seen from C: the folder is where another drive begins, so it gets the reparse bit; asked for
  // as E: it is a plain folder.
  EXPECT_EQ(GetFileAttributesW(L"C:\\e"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesW(L"E:\\"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(L"E:"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FilesFixture, WorldSecurityAttributesGiveExactModesWhateverTheUmask) {
  // This mask strips all group and other bits from new files, so the modes expected below cannot
  // come about by luck.
  mode_t old = ::umask(077);
  // The fourth field carries the host mode that the create calls must apply exactly: 0666 for the
  // file and 0777 for the folder.
  SECURITY_ATTRIBUTES world{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE, worldHostMode};
  HANDLE file = CreateFileW(L"C:\\shared", GENERIC_WRITE, 0, &world, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(CreateDirectoryW(L"C:\\service", &world));
  // With null attributes no world mode is asked for, and the file ends up at 0600, closed to group
  // and others.
  HANDLE plain = CreateFileW(L"C:\\plain", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  CloseHandle(plain);
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat(host("shared").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  ASSERT_EQ(::stat(host("service").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  ASSERT_EQ(::stat(host("plain").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(FilesFixture, ModuleAndPathForms) {
  wchar_t buffer[1024];
  DWORD n = GetModuleFileNameW(nullptr, buffer, 1024);
  ASSERT_GT(n, 0u);
  EXPECT_NE(std::wstring(buffer, n).find(L"platform_tests"), std::wstring::npos);
  // When the path does not fit, the result is the buffer size, 4, and the text is cut to 3
  // characters plus a terminator. A result equal to the size therefore means truncation.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 4), 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(buffer[3], L'\0');

  writeHost(host("p"), "");
  // "C:\p" has 4 characters, and a successful call does not count the terminator.
  EXPECT_EQ(GetLongPathNameW(L"C:\\p", buffer, 1024), 4u);
  EXPECT_EQ(std::wstring(buffer), L"C:\\p");
  // A buffer of 4 lacks room for the terminator, so the needed size, 5, is returned.
  EXPECT_EQ(GetShortPathNameW(L"C:\\p", buffer, 4), 5u);
  // The path must exist: the call looks at the disk and does not merely copy the text.
  EXPECT_EQ(GetLongPathNameW(L"C:\\q", buffer, 1024), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
