/*
 * Checks the registry classes against real hive files on disk rather than mocks. The fixture
 * points the environment at a new temporary folder before any key is used, so current-user keys
 * land in its config/Brelvox/registry.reg and local-machine keys in its sysroot/registry.reg.
 * Tests change values through RegistryKey, then compare the hive's bytes, the last error or the
 * pending damage notice with what the change should have left. Hooks and switches are shared by
 * the whole process, so a test must set them before the write it watches and undo them afterwards;
 * a hook set in a forked child stays there.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/base/RegularFiles.h"
#include "platform/registry/Registry.h"

namespace fs = std::filesystem;

namespace {

// Returns the whole file as raw bytes. A file that cannot be opened gives an empty string, with no
// failure of its own.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A temporary home, configuration folder and system root for each test.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/kestrix-registry-XXXXXX";
    root_ = mkdtemp(pattern);
    // The last argument overwrites inherited values, which keeps the tests away from the settings
    // of whoever runs them.
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("KESTRIX_SYSROOT", (root_ + "/sysroot").c_str(), 1);
    // The config folder is deliberately absent here: the first successful Create has to make it,
    // while tests that write a hive by hand make it themselves.
    fs::create_directories(root_ + "/sysroot");
  }
  void TearDown() override {
    // Reset here too, so a test that leaves early cannot pass the unavailable state on to the next
    // one.
    setRegistrySoftwareUnavailableForTests(false);
    fs::remove_all(root_);
  }
  // Must agree with what registryHivePath derives from XDG_CONFIG_HOME; the first test compares
  // the two.
  std::string userHive() const { return root_ + "/config/Brelvox/registry.reg"; }

  std::string root_;
};

// Builds a new key object without opening or creating anything, so two calls give independent
// objects for the same stored key.
RegistryKey settingsKey() {
  return RegistryKey(RegistryRoot::CurrentUser, L"Software\\Brelvox\\Kestrix\\Settings");
}

// Runs body in a child process; returns the child's wait status.
template <class Body>
int inChild(Body body) {
  // The child inherits the environment and hooks set so far, while anything it sets itself stays
  // out of the parent.
  pid_t pid = fork();
  if (pid == 0) {
    body();
    // _exit skips destructors and exit handlers. Without it the child would return into the test,
    // carry on with the run and delete the parent's folder in TearDown.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // This is the raw wait status: callers need WIFSIGNALED or WIFEXITED to read it.
  return status;
}

}  // namespace

TEST_F(Registry, NumbersTextsAndKeyCreation) {
  EXPECT_EQ(registryHivePath(RegistryRoot::CurrentUser), userHive());
  RegistryKey software(RegistryRoot::CurrentUser, L"Software");
  EXPECT_TRUE(software.Exists());  // always there, even without a hive file
  EXPECT_FALSE(software.HasSubKey(L"Brelvox"));

  RegistryKey key = settingsKey();
  // Open never creates: a missing key fails and the reason is left in the last error.
  EXPECT_FALSE(key.Open());
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Create also makes the missing parents, here Brelvox and Kestrix, which is why Software has a
  // subkey two lines on.
  ASSERT_TRUE(key.Create());
  EXPECT_TRUE(key.IsOpened());
  // Key names match whatever their case, and so do value names: "W" is read back as "w" below.
  EXPECT_TRUE(software.HasSubKey(L"brelvox"));
  // Passing false makes an existing key a failure, so a caller can tell creating a key from
  // finding one.
  EXPECT_FALSE(key.Create(false));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  EXPECT_TRUE(key.SetValue(L"W", 1200));
  EXPECT_TRUE(key.SetValue(L"Minus", -1));
  EXPECT_TRUE(key.SetValue(L"Perspective", L"layout=1|pane 2\nline"));
  // Starts at a value that was never stored, so a query that reports success without writing its
  // result is caught.
  LONG number = 7;
  EXPECT_TRUE(key.QueryValue(L"w", &number));
  EXPECT_EQ(number, 1200);
  EXPECT_TRUE(key.QueryValue(L"Minus", &number));
  EXPECT_EQ(number, -1);
  std::wstring text = L"default";
  EXPECT_TRUE(key.QueryValue(L"Perspective", text));
  EXPECT_EQ(text, L"layout=1|pane 2\nline");
  EXPECT_EQ(key.GetValueType(L"W"), REG_DWORD);
  EXPECT_EQ(key.GetName(), L"HKEY_CURRENT_USER\\Software\\Brelvox\\Kestrix\\Settings");
  // A negative number is stored as its 32-bit two's complement pattern in lower-case hex: -1
  // becomes ffffffff, and the query above turned it back into -1.
  EXPECT_NE(readFile(userHive()).find("\"Minus\"=dword:ffffffff\n"), std::string::npos);
  // Compares the full set of permission bits, so access for group or others fails the test as
  // surely as a missing owner bit.
  EXPECT_EQ(fs::status(userHive()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Registry, MissingAndMistypedValuesKeepTheCallersDefault) {
  RegistryKey key = settingsKey();
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(L"Text", L"x"));
  // Stands for a default the caller set beforehand. It has to survive both failures below, the
  // absent value and the value of the wrong type, which are told apart by the last error.
  LONG number = 15;
  EXPECT_FALSE(key.QueryValue(L"PageMarginTop", &number));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(key.QueryValue(L"Text", &number));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(number, 15);
  EXPECT_FALSE(key.HasValue(L"PageMarginTop"));
  EXPECT_TRUE(key.DeleteValue(L"Text"));
  EXPECT_FALSE(key.HasValue(L"Text"));
  // Deleting is not idempotent in its result: the second call finds nothing and reports failure.
  EXPECT_FALSE(key.DeleteValue(L"Text"));
  // SetValue does not create its key. Callers must Create first, or the write fails as not found.
  EXPECT_FALSE(RegistryKey(RegistryRoot::CurrentUser, L"Software\\Gone").SetValue(L"X", 1));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, AHiveEditedByHandIsReadAndAMalformedOneIsNeverLost) {
  fs::create_directories(root_ + "/config/Brelvox");
  // Carriage returns and the lack of any header line are on purpose: the parser must accept both.
  // Hex 64 is the 100 expected below. The temporary stream closes at the end of the statement, so
  // the bytes are on disk before the key reads them.
  std::ofstream(userHive()) << "[HKEY_CURRENT_USER\\Software\\Brelvox\\Kestrix\\Settings]\r\n"
                               "\"X\"=dword:00000064\r\n\"Perspective\"=\"p\"\r\n";
  RegistryKey key = settingsKey();
  LONG x = 0;
  EXPECT_TRUE(key.QueryValue(L"X", &x));
  EXPECT_EQ(x, 100);
  ASSERT_TRUE(key.SetValue(L"Y", 5));
  EXPECT_TRUE(key.QueryValue(L"X", &x));  // the hand-written values survive a write
  EXPECT_EQ(x, 100);

  // A malformed user hive is kept beside before anything replaces it; a malformed machine
  // hive is never replaced.
  const std::string broken = "[HKEY_CURRENT_USER\\Software\\Brelvox]\n\"X\"=dword:zz\n";
  // "zz" is not hexadecimal, which is enough to make the whole hive malformed, not just this
  // value.
  std::ofstream(userHive(), std::ios::trunc) << broken;
  EXPECT_FALSE(key.QueryValue(L"X", &x));
  // Succeeds because the malformed user hive counts as empty, so the key is made anew in a fresh
  // hive.
  EXPECT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(L"X", 1));
  // Compares the exact bytes: what was damaged must be recoverable by hand, not a cleaned-up
  // rewrite.
  EXPECT_EQ(readFile(userHive() + ".damaged"), broken);
  EXPECT_TRUE(key.QueryValue(L"X", &x));
  EXPECT_EQ(x, 1);

  const std::string brokenMachine = "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"X\"=dword:zz\n";
  std::ofstream(root_ + "/sysroot/registry.reg") << brokenMachine;
  RegistryKey machine(RegistryRoot::LocalMachine, L"SOFTWARE\\Brelvox");
  // Unlike the user hive, a malformed machine hive refuses the write outright, so its bytes stay
  // where they are and no replacement is started.
  EXPECT_FALSE(machine.SetValue(L"X", 1));
  EXPECT_EQ(GetLastError(), ERROR_BADDB);
  EXPECT_EQ(readFile(root_ + "/sysroot/registry.reg"), brokenMachine);
}

// Another process rewrites the hive in place with the same size and its old time (a file
// system with coarse times): the next write starts from the file, not from what was cached.
TEST_F(Registry, AWriteKeepsASameSizeRewriteThatLooksUnchanged) {
  RegistryKey key = settingsKey();
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(L"X", 100));
  LONG x = 0;
  ASSERT_TRUE(key.QueryValue(L"X", &x));  // the written file is now the cached one
  struct stat before;
  ASSERT_EQ(::stat(userHive().c_str(), &before), 0);
  std::string text = readFile(userHive());
  // Old and new text are both 14 characters, so the file keeps its size while X goes from 100 (hex
  // 64) to 200 (hex c8).
  const size_t at = text.find("dword:00000064");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 14, "dword:000000c8");
  // Truncating and rewriting keeps the same inode as well, leaving size, inode and modification
  // time all useless for noticing the change.
  std::ofstream(userHive(), std::ios::trunc | std::ios::binary) << text;
  // utimensat takes the access time first and the modification time second.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, userHive().c_str(), times, 0), 0);

  // A write based on the cached hive would put X back to 100 and silently undo the other process's
  // change. Both the 200 and the new Y must be in the file.
  ASSERT_TRUE(key.SetValue(L"Y", 5));
  const std::string after = readFile(userHive());
  EXPECT_NE(after.find("dword:000000c8"), std::string::npos) << after;
  EXPECT_NE(after.find("\"Y\"=dword:00000005"), std::string::npos) << after;
}

// Hives as people keep them: saved by an editor with a byte-order mark, or a link into a dotfiles
// repository (relative or absolute, through a second link), which stays a link after a write.
TEST_F(Registry, AUserHiveWithAByteOrderMarkOrBehindLinksIsReadAndWritten) {
  const std::string settings = "[HKEY_CURRENT_USER\\Software\\Brelvox\\Kestrix\\Settings]\n\"X\"=dword:00000064\n";
  // The cases share one body: the hive text is written to the target, and the hive path is either
  // that file itself or a link leading to it.
  const struct {
    const char* name;
    const char* bom;
    const char* link;     // the hive's link text, empty for a plain file
    const char* target;   // below the temporary folder: the file that holds the hive
  } cases[] = {{"byte-order mark", "\xEF\xBB\xBF", "", "config/Brelvox/registry.reg"},
               {"relative link", "", "../../dotfiles/kestrix.reg", "dotfiles/kestrix.reg"},
               {"absolute link", "\xEF\xBB\xBF", "ROOT/dotfiles/kestrix.reg", "dotfiles/kestrix.reg"},
               {"link to a link", "", "../../dotfiles/current", "dotfiles/kestrix.reg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, since a leftover link or file under the hive's name
    // would make creating the next link fail.
    fs::remove_all(root_ + "/config");
    fs::remove_all(root_ + "/dotfiles");
    fs::create_directories(root_ + "/config/Brelvox");
    fs::create_directories(root_ + "/dotfiles");
    std::ofstream(root_ + "/" + c.target) << c.bom << settings;
    std::string link = c.link;
    // The temporary folder is known only at run time, so "ROOT/dotfiles/kestrix.reg" becomes that
    // folder plus "/dotfiles/kestrix.reg". The empty text of a plain file does not match and stays
    // empty.
    if (link.compare(0, 4, "ROOT") == 0) link = root_ + link.substr(4);
    if (!link.empty()) fs::create_symlink(link, userHive());
    // Made in all cases but used only by the last, where registry.reg leads to current and current
    // to kestrix.reg. A relative link is resolved from its own folder, hence the two steps up in
    // the table.
    fs::create_symlink("kestrix.reg", root_ + "/dotfiles/current");
    RegistryKey key = settingsKey();
    LONG x = 0;
    EXPECT_TRUE(key.QueryValue(L"X", &x));
    EXPECT_EQ(x, 100);
    ASSERT_TRUE(key.SetValue(L"Y", 5));
    // A rename onto the hive's own name would turn the link into a plain file and cut it off from
    // the repository, so the write has to replace the file at the end of the chain.
    EXPECT_EQ(fs::is_symlink(userHive()), !link.empty());
    // Reads the final file directly, which proves that the new value reached it and not a copy
    // beside the link.
    EXPECT_NE(readFile(root_ + "/" + c.target).find("\"Y\"=dword:00000005"), std::string::npos);
    EXPECT_TRUE(key.QueryValue(L"X", &x));
    EXPECT_EQ(x, 100);
    EXPECT_FALSE(fs::exists(root_ + "/config/Brelvox/registry.reg.tmp"));
  }
}

// The machine hive under the system root is never followed.
TEST_F(Registry, AMachineHiveThatIsALinkIsNeitherReadNorReplaced) {
  const std::string elsewhere = root_ + "/elsewhere.reg";
  std::ofstream(elsewhere) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brelvox]\n\"X\"=dword:00000001\n";
  fs::create_symlink(elsewhere, root_ + "/sysroot/registry.reg");
  RegistryKey key(RegistryRoot::LocalMachine, L"SOFTWARE\\Brelvox");
  LONG x = 0;
  EXPECT_FALSE(key.QueryValue(L"X", &x));
  // The hive behind the link is well formed, so the link itself is the reason for both refusals.
  EXPECT_FALSE(key.SetValue(L"X", 2));
  EXPECT_TRUE(fs::is_symlink(root_ + "/sysroot/registry.reg"));
  EXPECT_NE(readFile(elsewhere).find("dword:00000001"), std::string::npos);
}

// A damaged user hive is moved aside once as "registry.reg.damaged" (for a link, beside the
// file it ends at), never copied; an existing one is kept and the notice then says the damaged
// bytes are not kept. Said once, and the session's settings are saved over it.
TEST_F(Registry, ADamagedUserHiveIsKeptBesideSaidOnceAndReplacedBySaving) {
  fs::create_directories(root_ + "/config/Brelvox");
  fs::create_directories(root_ + "/dotfiles");
  struct Case {
    const char* label;
    bool earlierCopy;
    bool linked;  // the hive is a link to dotfiles/registry.reg
  };
  for (const Case& c : {Case{"first damage", false, false}, Case{"earlier copy exists", true, false},
                        Case{"linked hive", false, true}}) {
    SCOPED_TRACE(c.label);
    const std::string file = c.linked ? root_ + "/dotfiles/registry.reg" : userHive();
    // The section line has no closing bracket, which makes the hive malformed.
    const std::string damaged = "[HKEY_CURRENT_USER\\Software\\Brelvox\n\"X\"=dword:1\n";
    // Removing a link removes the link and not its target, and a missing path is no error, so
    // these lines work for the first case too.
    fs::remove(userHive());
    fs::remove(file + ".damaged");
    if (c.earlierCopy) std::ofstream(file + ".damaged") << "earlier";
    std::ofstream(file, std::ios::trunc) << damaged;
    if (c.linked) fs::create_symlink(file, userHive());
    // Keeps the inode number of the damaged file, to tell a rename from a copy later.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Taking the notice also clears it. This drops one left by an earlier case, so the text
    // checked below belongs to this hive.
    takeUserHiveDamageNotice();
    RegistryKey key = settingsKey();
    LONG x = 0;
    EXPECT_FALSE(key.QueryValue(L"X", &x));
    const std::string notice = takeUserHiveDamageNotice();
    EXPECT_NE(notice.find("registry.reg is damaged"), std::string::npos) << notice;
    // For a linked hive the path named is beside the target in dotfiles, not beside the link.
    EXPECT_NE(notice.find(c.earlierCopy ? "the damaged file is not kept, as " + file + ".damaged already exists"
                                        : "the damaged file is kept as " + file + ".damaged"),
              std::string::npos)
        << notice;
    EXPECT_TRUE(key.Create());
    ASSERT_TRUE(key.SetValue(L"X", 7));
    EXPECT_EQ(takeUserHiveDamageNotice(), "");  // said once
    // An earlier copy wins: it must still read "earlier", since overwriting it could destroy the
    // only good evidence of the first damage.
    EXPECT_EQ(readFile(file + ".damaged"), c.earlierCopy ? "earlier" : damaged);
    if (!c.earlierCopy) {
      struct stat kept {};
      ASSERT_EQ(::stat((file + ".damaged").c_str(), &kept), 0);
      // A renamed file keeps its inode, while a copy would have a new one.
      EXPECT_EQ(kept.st_ino, before.st_ino);  // the file itself, renamed
    }
    EXPECT_EQ(fs::is_symlink(userHive()), c.linked);
    EXPECT_NE(readFile(userHive()).find("\"X\"=dword:00000007"), std::string::npos);
  }
}

// A user hive that is a link to a FIFO or (as root) a character device, both made in the
// test's folder, reads as damaged; a save fails and leaves the node as it was.
TEST_F(Registry, ALinkToANodeIsNeverWrittenThroughNorReplaced) {
  fs::create_directories(root_ + "/config/Brelvox");
  // The FIFO comes first because it needs no privileges. If the device cannot be made, the test is
  // skipped only after the FIFO has been checked in full.
  for (const mode_t kind : {S_IFIFO, S_IFCHR}) {
    SCOPED_TRACE(kind == S_IFIFO ? "FIFO" : "character device");
    const std::string node = root_ + "/node-" + std::to_string(kind);
    if (::mknod(node.c_str(), kind | 0600, kind == S_IFCHR ? makedev(1, 3) : 0) != 0) {
      ASSERT_EQ(kind, S_IFCHR) << "a FIFO can always be made";
      GTEST_SKIP() << "mknod of a character device is not permitted here (errno " << errno << ")";
    }
    fs::remove(userHive());
    fs::create_symlink(node, userHive());
    takeUserHiveDamageNotice();
    RegistryKey key = settingsKey();
    LONG x = 0;
    EXPECT_FALSE(key.QueryValue(L"X", &x));
    EXPECT_NE(takeUserHiveDamageNotice().find("is damaged or not a regular file"), std::string::npos);
    // Create has to save the hive, so it fails here. A FIFO directly under the hive's name is
    // treated differently and gets replaced, as a later test shows.
    EXPECT_FALSE(key.Create());
    EXPECT_EQ(GetLastError(), ERROR_OPEN_FAILED);
    struct stat info {};
    // lstat looks at the node itself, so a node swapped for a regular file or a link shows up as a
    // different type.
    ASSERT_EQ(::lstat(node.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, kind);
    EXPECT_TRUE(fs::is_symlink(userHive()));
    // symlink_status does not follow links, so even a dangling link left under the temporary name
    // counts as a leftover.
    EXPECT_FALSE(fs::exists(fs::symlink_status(node + ".tmp")));
  }
}

// A user hive that cannot be read is said once with the system's reason; nothing is written
// over it.
TEST_F(Registry, AnUnreadableUserHiveIsSaidOnceWithWhy) {
  struct Case {
    const char* label;
    std::function<void()> make;
    const char* why;
  };
  const std::string folder = root_ + "/config/Brelvox";
  // The lambdas capture by reference and use folder and the fixture, so they may run only within
  // this test body. The first makes a link that points to itself; the second puts a plain file
  // where the hive's folder belongs.
  const Case cases[] = {
      {"link loop", [&] { fs::create_directories(folder); fs::create_symlink("registry.reg", userHive()); },
       "could not be read (Too many levels of symbolic links)"},
      {"folder is a file", [&] { std::ofstream(folder) << "x"; }, "could not be read (Not a directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(root_ + "/config");
    fs::create_directories(root_ + "/config");
    c.make();
    takeUserHiveDamageNotice();
    RegistryKey key = settingsKey();
    LONG x = 0;
    // Two failed reads must still yield one notice, which the exact comparison below confirms.
    for (int read = 0; read < 2; ++read) EXPECT_FALSE(key.QueryValue(L"X", &x));
    const std::string notice = takeUserHiveDamageNotice();
    EXPECT_EQ(notice, "The settings file " + userHive() + " " + c.why + "; the settings start from their defaults");
    // Failing to read is not the same as being damaged: the contents may be fine, so the hive must
    // not be replaced by an empty one.
    EXPECT_FALSE(key.Create());
    EXPECT_EQ(takeUserHiveDamageNotice(), "");  // said once
  }
}

// A FIFO as a hive is never waited on: the user hive reads as damaged (empty, said) and the
// session's settings replace it; the machine hive is unreadable.
TEST_F(Registry, AFifoAsAHiveNeitherBlocksNorKeepsTheSettings) {
  fs::create_directories(root_ + "/config/Brelvox");
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
  // open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(userHive().c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((root_ + "/sysroot/registry.reg").c_str(), 0600), 0);
  takeUserHiveDamageNotice();
  RegistryKey key = settingsKey();
  LONG x = 0;
  EXPECT_FALSE(key.QueryValue(L"X", &x));
  EXPECT_NE(takeUserHiveDamageNotice().find("is damaged or not a regular file"), std::string::npos);
  EXPECT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(L"X", 3));
  EXPECT_TRUE(fs::is_regular_file(userHive()));
  // Keeping a copy beside is for damaged regular files; the FIFO is simply replaced.
  EXPECT_FALSE(fs::exists(userHive() + ".damaged"));

  RegistryKey machine(RegistryRoot::LocalMachine, L"SOFTWARE");
  EXPECT_FALSE(machine.QueryValue(L"X", &x));
  EXPECT_FALSE(machine.SetValue(L"X", 1));
  EXPECT_EQ(GetLastError(), ERROR_BADDB);
  EXPECT_TRUE(fs::is_fifo(root_ + "/sysroot/registry.reg"));
}

// At namespace scope because the hook lambda below captures nothing and needs somewhere to record.
std::vector<std::string> hiveEvents;

// A hive write syncs the new file before its rename and the folder after it.
TEST_F(Registry, AHiveIsReplacedDurably) {
  setDurableWriteHookForTests(
      [](const char* what, const std::string& path) { hiveEvents.push_back(what + (" " + path)); });
  ASSERT_TRUE(settingsKey().Create());
  // Creating the key writes the hive as well. Its events are dropped so that the list holds
  // exactly one SetValue.
  hiveEvents.clear();
  ASSERT_TRUE(settingsKey().SetValue(L"X", 1));
  setDurableWriteHookForTests(nullptr);
  // The order is the point. Syncing the file first means the final name never refers to contents
  // that are not yet on disk, and syncing the folder makes the rename itself last through a crash.
  EXPECT_EQ(hiveEvents, (std::vector<std::string>{"file " + userHive() + ".tmp", "rename " + userHive(),
                                                  "folder " + root_ + "/config/Brelvox"}));
}

// A write replaces the whole hive file, so two writers starting from the same contents would drop
// each other's values. All 120 values surviving shows that reading, changing and renaming happen
// as one step between processes.
TEST_F(Registry, TwoProcessesWritingAtOnceLoseNoValue) {
  ASSERT_TRUE(settingsKey().Create());
  constexpr int kValues = 60;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    if (children[c] == 0) {
      RegistryKey key = settingsKey();
      bool ok = true;
      for (int i = 0; i < kValues; ++i) {
        // SetValue stands left of && so that it still runs after an earlier failure.
        ok = key.SetValue(L"P" + std::to_wstring(c) + L"_" + std::to_wstring(i), i) && ok;
      }
      // The exit status is the child's only way to report, as a gtest failure recorded in the
      // child would be lost to the parent.
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RegistryKey key = settingsKey();
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kValues; ++i) {
      // Stored values run from 0 to 59, so -1 cannot pass for one that was read.
      LONG value = -1;
      EXPECT_TRUE(key.QueryValue(L"P" + std::to_wstring(c) + L"_" + std::to_wstring(i), &value));
      EXPECT_EQ(value, i);
    }
  }
}

TEST_F(Registry, AWriterKilledHalfWayLeavesThePreviousHive) {
  RegistryKey key = settingsKey();
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(L"Perspective", std::wstring(5000, L'a')));
  const std::string before = readFile(userHive());

  int status = inChild([] {
    // SIGKILL cannot be caught, so the writer gets no chance to clean up, much like a power cut in
    // the middle of a write.
    setRegistryWriteHookForTests([] { raise(SIGKILL); });
    settingsKey().SetValue(L"Perspective", std::wstring(5000, L'b'));
  });
  // If the hook never ran, the child would exit normally; stopping here keeps the checks below
  // from passing for nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(readFile(userHive()), before);

  std::wstring text;
  EXPECT_TRUE(key.QueryValue(L"Perspective", text));
  EXPECT_EQ(text, std::wstring(5000, L'a'));
  EXPECT_TRUE(key.SetValue(L"Perspective", L"c"));  // the dead writer's lock is gone
  EXPECT_TRUE(key.QueryValue(L"Perspective", text));
  EXPECT_EQ(text, L"c");
}

TEST_F(Registry, SoftwareCanBeMadeUnavailable) {
  setRegistrySoftwareUnavailableForTests(true);
  RegistryKey software(RegistryRoot::CurrentUser, L"Software");
  EXPECT_FALSE(software.Exists());
  EXPECT_FALSE(settingsKey().Create());
  // The failure is reported as denied access, not as a missing key, and no hive file is left
  // behind.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(fs::exists(userHive()));
  setRegistrySoftwareUnavailableForTests(false);
  // The same object sees the change, so existence is looked up per call and not remembered from
  // construction.
  EXPECT_TRUE(software.Exists());
}

TEST_F(Registry, LocalMachineHiveAndCommonAppData) {
  RegistryKey service(RegistryRoot::LocalMachine, L"SOFTWARE\\Brelvox\\Kestrix\\Service");
  ASSERT_TRUE(service.Create());
  ASSERT_TRUE(service.SetValue(L"PollingFrequency", 30));
  EXPECT_TRUE(fs::exists(root_ + "/sysroot/registry.reg"));
  RegistryKey folders(RegistryRoot::LocalMachine,
                      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  // Exists although the test never created it.
  EXPECT_TRUE(folders.Exists());
  std::wstring common;
  EXPECT_TRUE(folders.QueryValue(L"Common AppData", common));
  EXPECT_NE(common.find(L"ProgramData"), std::wstring::npos);
  // The value is supplied without being stored: the hive was saved above and still has no trace of
  // it.
  EXPECT_EQ(readFile(root_ + "/sysroot/registry.reg").find("Common"), std::string::npos);
}
