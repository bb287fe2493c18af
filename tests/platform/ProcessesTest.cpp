#include <spawn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempTree.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/base/Sync.h"
#include "platform/drives/Paths.h"
#include "platform/processes/Processes.h"
#include "platform/processes/ProcessTable.h"
#include "platform/shell/Shell.h"
#include "support/ScopedEnv.h"

extern char** environ;

namespace {

bool inSnapshot(pid_t process) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    found = found || entry.th32ProcessID == static_cast<DWORD>(process);
  }
  CloseHandle(snapshot);
  return found;
}

// Whether the process is in the snapshot, read again for up to a second until it is as
// `expected`: a child just spawned may still be inside its exec, with no environment to read.
bool inSnapshotWithin(pid_t process, bool expected) {
  bool shown = inSnapshot(process);
  for (int i = 0; i < 200 && shown != expected; ++i, ::usleep(5000)) shown = inSnapshot(process);
  return shown;
}

// The first line of a small file, empty when it cannot be read.
std::string readFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(ProcessSnapshot, ShowsAChildWithItsParentAndExeName) {
  pid_t child = 0;
  char sleep[] = "sleep", seconds[] = "30";
  char* argv[] = {sleep, seconds, nullptr};
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  EXPECT_TRUE(inSnapshotWithin(child, true));  // past its exec, which hid its environment
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  bool found = false;
  int count = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    ++count;
    EXPECT_EQ(entry.dwSize, sizeof entry);
    if (entry.th32ProcessID != static_cast<DWORD>(child)) continue;
    found = true;
    EXPECT_EQ(entry.th32ParentProcessID, static_cast<DWORD>(::getpid()));
    EXPECT_STREQ(entry.szExeFile, L"sleep.exe");
  }
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(found);
  EXPECT_GT(count, 1);
  entry.dwSize = 8;
  EXPECT_FALSE(Process32FirstW(snapshot, &entry));
  EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
  EXPECT_TRUE(CloseHandle(snapshot));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// A process whose environment names another system root belongs to another machine.
TEST(ProcessSnapshot, ShowsOnlyTheProcessesOfThisSystemRoot) {
  ScopedEnv root("KESTRIX_SYSROOT", "/srv/kestrix-a");
  EXPECT_TRUE(inSnapshot(::getpid()));  // this process, though it started with another value
  struct Case {
    const char* variable;  // the child's one environment entry, or none
    bool shown;
  };
  for (const Case& c : {Case{"KESTRIX_SYSROOT=/srv/kestrix-a/", true}, Case{"KESTRIX_SYSROOT=/srv/kestrix-b", false},
                        Case{nullptr, false}}) {
    SCOPED_TRACE(c.variable != nullptr ? c.variable : "no system root: the default one");
    pid_t child = 0;
    char sleep[] = "sleep", seconds[] = "30";
    char* argv[] = {sleep, seconds, nullptr};
    char* envp[] = {const_cast<char*>(c.variable), nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, envp), 0);
    // Until the child has started "sleep" its environment is still this process's.
    for (int i = 0; i < 1000 && readFirstLine("/proc/" + std::to_string(child) + "/comm") != "sleep"; ++i)
      ::usleep(1000);
    EXPECT_EQ(inSnapshotWithin(child, c.shown), c.shown);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
}

// A child that has ended but is not collected yet (a zombie) runs no more.
TEST(ProcessSnapshot, LeavesOutAnEndedProcessNotYetCollected) {
  pid_t child = 0;
  char sleep[] = "sleep", seconds[] = "30";
  char* argv[] = {sleep, seconds, nullptr};
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  EXPECT_TRUE(inSnapshotWithin(child, true));
  ::kill(child, SIGKILL);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);  // ended, left uncollected
  EXPECT_FALSE(inSnapshot(child));
  ::waitpid(child, nullptr, 0);
}

// The system root of each process in a fixture process table. A process whose environment
// cannot be read (another account's; here its environ file is missing) counts as one of the
// default system, so another account's copy of a program never shows in a test's own system.
TEST(ProcessTable, SystemRootOfEachProcess) {
  using namespace std::string_literals;
  TempTree proc;
  const std::string stat = " S 1 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 3 0 100\n";
  proc.file("100/stat", "100 (Kestrix64)" + stat);
  proc.file("200/stat", "200 (Kestrix64) S 1 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 3 0 4242 8192 40\n");
  proc.file("200/environ", "HOME=/root\0KESTRIX_SYSROOT=/srv/test/\0"s);
  proc.file("300/stat", "300 (sleep)" + stat);
  proc.file("300/environ", "HOME=/root\0"s);
  const std::vector<ProcessFacts> table = readProcessTable(proc.path());
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].systemRoot, "/var/lib/kestrix");
  EXPECT_EQ(table[1].systemRoot, "/srv/test");
  EXPECT_EQ(table[2].systemRoot, "/var/lib/kestrix");
  EXPECT_EQ(table[1].threadCount, 3u);
  EXPECT_EQ(table[1].startTime, 4242u);  // which of two copies started first
  EXPECT_EQ(table[0].startTime, 100u);
}

// The opener is pointed at a script that records every run and its arguments.
class OpenerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = tree_ / "opener.sh";
    log_ = tree_ / "opener.log";
    std::ofstream(script_) << "#!/bin/sh\n"
                           << "printf 'run %s\\n' \"$#\" >> '" << log_ << "'\n"
                           << "for a; do printf '[%s]\\n' \"$a\" >> '" << log_ << "'; done\n";
    ::chmod(script_.c_str(), 0755);
    setOpenerProgramForTests(script_);
  }
  void TearDown() override { setOpenerProgramForTests(""); }

  std::string recorded() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempTree tree_;
  std::string script_;
  std::string log_;
};

TEST_F(OpenerFixture, ExplorerStartsOnlyTheOpenerWithTheFolder) {
  const std::string name = "a b \"q\" ;x $(touch pwned-marker) `touch pwned-tick` end";
  tree_.folder(name);
  std::wstring command = L"explorer " + toWindowsPath(tree_ / name);
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(info.hThread));
  EXPECT_TRUE(CloseHandle(info.hProcess));
  EXPECT_EQ(recorded(), "run 1\n[" + tree_ / name + "]\n");
  for (const char* marker : {"pwned-marker", "pwned-tick"}) {
    EXPECT_NE(::access(marker, F_OK), 0);
    EXPECT_NE(::access((tree_ / marker).c_str(), F_OK), 0);
  }
}

TEST_F(OpenerFixture, OtherCommandsAreNotFound) {
  for (const wchar_t* text : {L"notepad C:\\x", L"explorer", L"cmd /c explorer C:\\", L"\"explorer\" C:\\", L"explorer "}) {
    std::wstring command = text;
    PROCESS_INFORMATION info{};
    EXPECT_FALSE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  }
  std::wstring command = L"explorer " + toWindowsPath(tree_.path());
  EXPECT_FALSE(CreateProcessW(L"explorer.exe", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  setOpenerProgramForTests(tree_ / "no-such-opener");
  EXPECT_FALSE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(recorded(), "");
}

TEST_F(OpenerFixture, ShellOpenRunsTheOpenerOrAnswersTheWindowsCode) {
  tree_.file("doc.txt", "x");
  const std::wstring file = toWindowsPath(tree_ / "doc.txt");
  EXPECT_GT(shellExecuteResult(ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
  const std::wstring missing = toWindowsPath(tree_ / "missing.txt");
  EXPECT_EQ(shellExecuteResult(ShellExecuteW(nullptr, nullptr, missing.c_str(), nullptr, nullptr, 1)), SE_ERR_FNF);
  const std::wstring missingFolder = toWindowsPath(tree_ / "nope/missing.txt");
  EXPECT_EQ(shellExecuteResult(ShellExecuteW(nullptr, nullptr, missingFolder.c_str(), nullptr, nullptr, 1)), SE_ERR_PNF);
  EXPECT_EQ(shellExecuteResult(ShellExecuteW(nullptr, L"runas", file.c_str(), nullptr, nullptr, 1)), SE_ERR_ACCESSDENIED);
  setOpenerProgramForTests(tree_ / "no-such-opener");
  EXPECT_EQ(shellExecuteResult(ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, 1)), SE_ERR_NOASSOC);
  // The opener runs detached from the caller and writes its record in two steps: wait for
  // the whole record (a loaded machine can be slow), then check nothing else was recorded.
  const std::string expected = "run 1\n[" + tree_ / "doc.txt" + "]\n";
  for (int i = 0; i < 1000 && recorded().size() < expected.size(); ++i) ::usleep(10000);
  EXPECT_EQ(recorded(), expected);
}

// "open" waits for the opener found on PATH to tell whether an application took the file.
struct OpenerExitCase {
  const char* name;
  const char* script;  // the fake opener's body
  int result;
};

class OpenerExits : public ::testing::TestWithParam<OpenerExitCase> {};

TEST_P(OpenerExits, ShellOpenAnswersWhatTheOpenerFound) {
  TempTree tree;
  tree.file("bin/xdg-open", std::string("#!/bin/sh\n") + GetParam().script + "\n");
  ASSERT_EQ(::chmod((tree / "bin/xdg-open").c_str(), 0755), 0);
  tree.file("doc.txt", "x");
  ScopedEnv path("PATH", (tree / "bin:" + std::getenv("PATH")).c_str());
  const std::wstring file = toWindowsPath(tree / "doc.txt");
  EXPECT_EQ(shellExecuteResult(ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
            GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Table, OpenerExits,
                         ::testing::Values(OpenerExitCase{"opened", "exit 0", 42},
                                           OpenerExitCase{"fileNotFound", "exit 2", SE_ERR_FNF},
                                           OpenerExitCase{"noApplication", "exit 3", SE_ERR_NOASSOC},
                                           OpenerExitCase{"actionFailed", "exit 4", SE_ERR_NOASSOC},
                                           OpenerExitCase{"stillRunning", "exec sleep 4", 42}),
                         [](const ::testing::TestParamInfo<OpenerExitCase>& info) { return std::string(info.param.name); });

}  // namespace
