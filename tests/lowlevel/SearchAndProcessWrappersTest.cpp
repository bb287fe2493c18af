/*
 * Runs the wrappers for file searches, process snapshots, started processes and change
 * notifications against temporary folders and the running system. Finding nothing or reaching the
 * end gives false and leaves the reason in the last error, while failed starts and failed watches
 * throw runtime_error with a code. Several wrappers are closed twice, because a second close must
 * do nothing.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "lowlevel/FileSearchHandle.h"
#include "lowlevel/Notification.h"
#include "lowlevel/ProcessHandle.h"
#include "lowlevel/SnapshotProcess.h"
#include "lowlevel/Waitable.h"
#include "platform/base/LastError.h"
#include "platform/base/Sync.h"
#include "platform/drives/Paths.h"
#include "platform/processes/Processes.h"
#include "support/TempTree.h"

namespace {

using pfz::low::runtime_error;

TEST(FileSearchHandle, ListsUntilTheEndThenStaysClosed) {
  TempTree tree;
  tree.file("one.txt", "1");
  tree.file("two.txt", "22");
  tree.folder("sub");
  pfz::low::filesearchhandle2 search;
  WIN32_FIND_DATAW data;
  const std::wstring query = toWindowsPath(tree.path()) + L"\\*.*";
  ASSERT_TRUE(search.first(query.c_str(), &data, false, FindExSearchNameMatch, true, true));
  // first already delivers an entry, so it goes in before the loop. A set is used because the
  // order of the entries does not matter.
  std::set<std::wstring> names{data.cFileName};
  while (search.next(&data)) names.insert(data.cFileName);
  EXPECT_EQ(names, (std::set<std::wstring>{L".", L"..", L"one.txt", L"two.txt", L"sub"}));
  // Reaching the end also closes the search, and that close must leave this error in place for the
  // caller.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_FALSE(search.isOpen());
  SetLastError(12345);
  EXPECT_FALSE(search.next(&data));
  EXPECT_EQ(GetLastError(), 12345u);  // no system call on a closed wrapper
  EXPECT_NO_THROW(search.close());
  EXPECT_NO_THROW(search.close());
}

TEST(FileSearchHandle, MissingOrUnmatchedFolderGivesFalseWithoutThrowing) {
  TempTree tree;
  pfz::low::filesearchhandle2 search;
  WIN32_FIND_DATAW data;
  const std::wstring missing = toWindowsPath(tree / "missing") + L"\\*.*";
  EXPECT_FALSE(search.first(missing.c_str(), &data, true, FindExSearchLimitToDirectories, false, false));
  // A missing folder and a folder without a match both give false; the last error tells them
  // apart.
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  const std::wstring none = toWindowsPath(tree.path()) + L"\\*.none";
  EXPECT_FALSE(search.first(none.c_str(), &data, false, FindExSearchNameMatch, true, false));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(search.isOpen());
}

TEST(SnapshotProcess, FirstFindsProcessesWithTheEntrySizeSet) {
  pfz::low::snapshotprocess<pfz::low::snapshothandle> snapshot;
  EXPECT_EQ(snapshot.snapshotFlags(), TH32CS_SNAPPROCESS);
  PROCESSENTRY32W entry;
  // The system call needs dwSize set beforehand. Starting from 0 shows that first fills it in
  // itself.
  entry.dwSize = 0;
  snapshot.first(entry);
  EXPECT_EQ(entry.dwSize, sizeof(PROCESSENTRY32W));
  // The test process must be in the list, and it could be the very first entry.
  bool self = entry.th32ProcessID == static_cast<DWORD>(::getpid());
  while (snapshot.next(entry)) self = self || entry.th32ProcessID == static_cast<DWORD>(::getpid());
  EXPECT_TRUE(self);
  snapshot.close();
  EXPECT_NO_THROW(snapshot.close());
}

TEST(ProcessHandle, StartsExplorerThroughTheOpenerAndRefusesOtherCommands) {
  TempTree tree;
  const std::string log = tree / "log";
  // The script appends each argument followed by a bar, so the log shows how many arguments
  // arrived and whether a space split the path.
  std::ofstream(tree / "opener.sh") << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << log << "'\n";
  ::chmod((tree / "opener.sh").c_str(), 0755);
  setOpenerProgramForTests(tree / "opener.sh");
  tree.folder("My Music");
  {
    pfz::low::processhandle process;
    process.create(L"explorer " + toWindowsPath(tree / "My Music"));
    EXPECT_NE(process.processId(), 0u);
    // Waiting for the process to end makes sure the log is written before it is read.
    EXPECT_EQ(WaitForSingleObject(process.handle(), 10000), WAIT_OBJECT_0);
    try {
      process.create(L"notepad.exe readme.txt");
      ADD_FAILURE() << "no exception";
    } catch (const runtime_error& error) {
      EXPECT_EQ(error.code(), 37);
      EXPECT_EQ(error.systemError(), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(process.handle(), nullptr);  // the earlier process was closed first
  }
  setOpenerProgramForTests("");
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  // A single bar means that the path arrived as one argument and that the refused command never
  // reached the opener.
  EXPECT_EQ(text.str(), tree / "My Music" + "|");
}

TEST(Notification, WaitsForAChangeAndIsRearmed) {
  TempTree tree;
  tree.folder("a/b");
  pfz::low::waitable<pfz::low::_notification> notification;
  try {
    notification.open(toWindowsPath(tree / "missing"), true, FILE_NOTIFY_CHANGE_FILE_NAME);
    ADD_FAILURE() << "no exception";
  } catch (const runtime_error& error) {
    EXPECT_EQ(error.code(), 106);
  }
  notification.open(toWindowsPath(tree.path()), true, FILE_NOTIFY_CHANGE_FILE_NAME);
  EXPECT_EQ(notification.wait(0), pfz::low::waitTimedOut);
  // The watch was opened with subfolders included, so a new file two levels down has to signal it.
  tree.file("a/b/new");
  EXPECT_EQ(notification.wait(5000), pfz::low::waitSignalled);
  // next arms the watch again, and the change already reported must not signal a second time.
  notification.next();
  EXPECT_EQ(notification.wait(50), pfz::low::waitTimedOut);
  notification.close();
  EXPECT_NO_THROW(notification.close());
  try {
    notification.next();
    ADD_FAILURE() << "no exception";
  } catch (const runtime_error& error) {
    EXPECT_EQ(error.code(), -998);
  }
}

}  // namespace
