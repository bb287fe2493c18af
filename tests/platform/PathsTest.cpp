/*
 * Checks how Windows paths and host paths are translated into each other through the drive map.
 * The map comes from the KESTRIX_DRIVES variable, or from a default when that is unset, and it is
 * kept between calls. Each test therefore puts its environment in place first, then resets the
 * map, and only then translates. The tables cover both directions, the error codes of paths that
 * have no host form, and the messages for entries that give no drive.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/drives/MountTable.h"
#include "platform/drives/Paths.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

class DriveMapFixture : public ::testing::Test {
 protected:
  // The members are built before SetUp runs, so the variable already holds the test's value when
  // the old map is dropped.
  void SetUp() override { resetDriveMapForTests(); }
  void TearDown() override { resetDriveMapForTests(); }
  // C:'s folder is given with a trailing separator, which the map drops.
  const std::string cFolder_ = "/srv/a/";
  // Declared after cFolder_, because members are initialised in declaration order and this text is
  // built from it. The entries cover a lower-case letter, a folder that holds a colon itself, a
  // drive lying inside another drive's folder, and a relative folder, which gives no drive.
  ScopedEnv drives_{"KESTRIX_DRIVES",
                    ("C=" + cFolder_ + ";e=/media/stick:removable-usb;N=/mnt/a:b:remote;D=/srv/a/deep;X=rel").c_str()};
};

TEST_F(DriveMapFixture, ParsesLettersFoldersAndTypes) {
  const auto& map = driveMap();
  ASSERT_EQ(map.size(), 4u);
  // Drives keep the order of the variable: C, E, N, D. Sorted by letter, D would come second.
  EXPECT_EQ(map[0].letter, L'C');
  EXPECT_EQ(map[0].hostRoot, "/srv/a");
  EXPECT_EQ(map[0].type, "fixed");
  EXPECT_EQ(map[1].letter, L'E');
  EXPECT_EQ(map[1].type, "removable-usb");
  // Only the part after the last colon is the type: "/mnt/a:b:remote" splits into "/mnt/a:b" and
  // "remote".
  EXPECT_EQ(map[2].hostRoot, "/mnt/a:b");
  EXPECT_EQ(map[2].type, "remote");
  EXPECT_EQ(findDrive(L'd')->hostRoot, "/srv/a/deep");
  EXPECT_EQ(findDrive(L'X'), nullptr);
}

struct ToHostCase {
  const wchar_t* windows;
  const char* host;
};

class ToHost : public DriveMapFixture, public ::testing::WithParamInterface<ToHostCase> {};

TEST_P(ToHost, Translates) { EXPECT_EQ(toHostPath(GetParam().windows), GetParam().host); }

// ".." stops at the drive's folder, so "C:\x\..\..\..\y" is "/srv/a/y", while a path without a
// drive keeps its leading "..". Repeated separators collapse, but one at the end stays. A
// character from U+F700 up stands for a host byte that a Windows name cannot hold: U+F75C is the
// backslash (0x5C) and U+F70A the newline (0x0A).
INSTANTIATE_TEST_SUITE_P(
    Table, ToHost,
    ::testing::Values(ToHostCase{L"C:\\", "/srv/a"}, ToHostCase{L"C:", "/srv/a"}, ToHostCase{L"c:\\x\\y", "/srv/a/x/y"},
                      ToHostCase{L"C:/x/y", "/srv/a/x/y"}, ToHostCase{L"C:\\x/y\\\\z", "/srv/a/x/y/z"},
                      ToHostCase{L"C:\\x\\", "/srv/a/x/"}, ToHostCase{L"C:\\x\\..\\..\\..\\y", "/srv/a/y"},
                      ToHostCase{L"C:\\.\\x\\.", "/srv/a/x"}, ToHostCase{L"E:\\Music", "/media/stick/Music"},
                      ToHostCase{L"\\\\?\\C:\\x", "/srv/a/x"}, ToHostCase{L"\\\\.\\C:", "/srv/a"}, ToHostCase{L"/tmp/k\\l", "/tmp/k/l"},
                      ToHostCase{L"\\tmp\\k", "/tmp/k"}, ToHostCase{L"/", "/"}, ToHostCase{L"rel\\x", "rel/x"},
                      ToHostCase{L"..\\x", "../x"}, ToHostCase{L"C:\\a\uF75Cb\uF70A", "/srv/a/a\\b\n"},
                      ToHostCase{L"C:\\K\u00F6ln", "/srv/a/K\xC3\xB6ln"}));

TEST_F(DriveMapFixture, UntranslatablePathsFailWithWindowsErrors) {
  struct Case {
    const wchar_t* path;
    DWORD error;
  } cases[] = {{L"", ERROR_PATH_NOT_FOUND},
               {L"Q:\\x", ERROR_PATH_NOT_FOUND},
               {L"\\\\server\\share", ERROR_BAD_NETPATH},
               {L"\\\\?\\UNC\\server\\share", ERROR_BAD_NETPATH},
               // After the long-path prefix only the drive form: no relative or native path.
               {L"\\\\?\\..\\..\\etc\\passwd", ERROR_INVALID_NAME},
               {L"\\\\.\\a\\..\\b", ERROR_INVALID_NAME},
               {L"\\\\?\\\\etc", ERROR_INVALID_NAME},
               {L"\\\\?\\C:x", ERROR_INVALID_NAME}};
  for (const Case& c : cases) {
    std::string host = "old";
    // Clears the code of the round before, so that the check below sees only what this call set.
    SetLastError(0);
    EXPECT_FALSE(toHostPath(c.path, host)) << std::wstring(c.path).size();
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(toHostPath(c.path), "");
  }
  // Escapes that would spell another path on the host.
  for (const wchar_t* sneaky : {L"C:\\\uF72E\uF72E\\etc", L"C:\\a\uF72F..\uF72Fb", L"C:\\a\uF700b"}) {
    // U+F72E stands for ".", U+F72F for "/" and U+F700 for the zero byte. Decoded, the first path
    // would climb out of the drive's folder by "..", the second would gain separators and the
    // third would end early as a C string.
    std::string host;
    EXPECT_FALSE(toHostPath(sneaky, host));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  }
  std::wstring bad = L"C:\\x";
  bad.push_back(static_cast<wchar_t>(0xDC00));
  std::string host;
  EXPECT_FALSE(toHostPath(bad, host));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

struct ToWindowsCase {
  const char* host;
  const wchar_t* windows;
};

class ToWindows : public DriveMapFixture, public ::testing::WithParamInterface<ToWindowsCase> {};

TEST_P(ToWindows, Translates) {
  EXPECT_EQ(toWindowsPath(GetParam().host), GetParam().windows);
  // The way back must give the same host path, also for names that needed escapes.
  EXPECT_EQ(toHostPath(toWindowsPath(GetParam().host)), GetParam().host);
}

// The deepest matching folder wins, whatever the map's order: "/srv/a/deep/z" lies below both C:
// and D: and becomes "D:\z". A match must end at a separator, so "/srv/ab" is not below "/srv/a"
// and stays a host path. The byte 0xFF is not valid UTF-8 and travels as U+F7FF.
INSTANTIATE_TEST_SUITE_P(Table, ToWindows,
                         ::testing::Values(ToWindowsCase{"/srv/a", L"C:\\"}, ToWindowsCase{"/srv/a/x/y", L"C:\\x\\y"},
                                           ToWindowsCase{"/srv/a/deep/z", L"D:\\z"},
                                           ToWindowsCase{"/srv/ab", L"/srv/ab"},
                                           ToWindowsCase{"/media/stick/M\\n", L"E:\\M\uF75Cn"},
                                           ToWindowsCase{"/tmp/q\xFF", L"/tmp/q\uF7FF"},
                                           ToWindowsCase{"/:x/y", L"/:x/y"}));

// A host with one file system besides the kernel's: its mount table and its system root.
TEST(DriveMapDefault, RootIsCWithoutVariableOrSource) {
  TempTree host;
  // Neither the proc nor the tmpfs mount may turn up as a drive: the map checked below has a
  // single entry.
  host.file("mountinfo", "21 27 0:20 / /proc rw - proc proc rw\n27 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         "28 27 0:25 / /tmp rw - tmpfs tmpfs rw\n");
  host.folder("sysroot");
  setHostFactRootsForTests({host / "mountinfo", host / "sys", host / "dev"});
  ScopedEnv sysroot("KESTRIX_SYSROOT", (host / "sysroot").c_str());
  ScopedEnv unset("KESTRIX_DRIVES", nullptr);
  resetDriveMapForTests();
  ASSERT_EQ(driveMap().size(), 1u);
  EXPECT_EQ(driveMap()[0].letter, L'C');
  EXPECT_EQ(driveMap()[0].hostRoot, "/");
  EXPECT_EQ(toWindowsPath("/home/ann"), L"C:\\home\\ann");
  EXPECT_EQ(toHostPath(L"C:\\home\\ann"), "/home/ann");

  // "/mnt/f/x" lies below both "/" and "/mnt/f", and the longer folder decides. The source counts
  // only after the reset, since the map is kept until then.
  setDefaultDriveMapSource([] { return std::vector<DriveMapEntry>{{L'C', "/", "fixed"}, {L'F', "/mnt/f", "remote"}}; });
  resetDriveMapForTests();
  EXPECT_EQ(toWindowsPath("/mnt/f/x"), L"F:\\x");
  // The source and the fact roots are process-wide, so both are put back before the last reset;
  // otherwise later tests would build their maps from them.
  setDefaultDriveMapSource(nullptr);
  setHostFactRootsForTests({});
  resetDriveMapForTests();
}

// Each KESTRIX_DRIVES entry that gives no drive is said with why; "%" stands for a temporary
// folder holding the folder "here" and the file "file".
struct UnusedEntriesCase {
  const char* value;
  // The expected messages in entry order, without the "KESTRIX_DRIVES entry " they all start with;
  // empty when every entry is used.
  std::vector<std::string> lines;
};

class UnusedDriveEntries : public ::testing::TestWithParam<UnusedEntriesCase> {
 protected:
  static std::string expand(const std::string& text, const std::string& folder) {
    std::string out;
    for (char c : text) out += c == '%' ? folder : std::string(1, c);
    return out;
  }
};

TEST_P(UnusedDriveEntries, SaysEachWithWhy) {
  TempTree tree;
  tree.folder("here");
  tree.file("file", "x");
  ScopedEnv drives("KESTRIX_DRIVES", expand(GetParam().value, tree.path()).c_str());
  resetDriveMapForTests();
  std::vector<std::string> expected;
  for (const std::string& line : GetParam().lines)
    expected.push_back("KESTRIX_DRIVES entry " + expand(line, tree.path()));
  std::vector<std::string> lines;
  for (const std::wstring& line : unusedDriveEntries()) lines.push_back(wideNameToHost(line));
  // Comparing whole lists also catches an extra message or a changed order.
  EXPECT_EQ(lines, expected);
  resetDriveMapForTests();
}

// Empty entries between semicolons pass without a message. "usb" is no known type, so ":usb" stays
// part of the folder name. A path leading through a file is "not a folder" rather than missing. In
// the last case "c=%/file" is reported as a repeated letter although its folder is wrong too: the
// letter is checked before the folder.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusedDriveEntries,
    ::testing::Values(
        UnusedEntriesCase{"C=%/here;E=%/here/:removable-usb;;", {}},
        UnusedEntriesCase{"C=%/here;E=%/missing", {"\"E=%/missing\" is not used: the folder %/missing does not exist"}},
        UnusedEntriesCase{"E=%/here:usb", {"\"E=%/here:usb\" is not used: the folder %/here:usb does not exist"}},
        UnusedEntriesCase{"F=%/file:removable", {"\"F=%/file:removable\" is not used: %/file is not a folder"}},
        UnusedEntriesCase{"G=%/file/x", {"\"G=%/file/x\" is not used: %/file/x is not a folder"}},
        UnusedEntriesCase{"C=%/here;c=%/file;7=/x;C/srv;D=here;E=",
                          {"\"c=%/file\" is not used: drive C: is given by an earlier entry",
                           "\"7=/x\" is not used: its drive letter is not one of A to Z",
                           "\"C/srv\" is not used: it is not of the form LETTER=FOLDER",
                           "\"D=here\" is not used: its folder is not an absolute path",
                           "\"E=\" is not used: it is not of the form LETTER=FOLDER"}}));

