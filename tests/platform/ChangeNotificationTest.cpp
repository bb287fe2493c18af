/*
 * Drives the change notification calls with real file changes in a temporary tree and waits on the
 * handle they return. The handle starts quiet, is signalled by a change that fits its filter and
 * depth, and becomes quiet again through FindNextChangeNotification. Waits for a signal allow 5
 * seconds, while waits for silence are short because they always run out in full.
 */
#include <gtest/gtest.h>

#include "support/TempTree.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/base/Sync.h"
#include "platform/changes/ChangeNotification.h"
#include "platform/drives/Paths.h"

namespace {

TEST(ChangeNotification, SubtreeWatchSignalsDeepChangesAndIsRearmed) {
  TempTree tree;
  tree.folder("a/b");
  HANDLE h = FindFirstChangeNotificationW(toWindowsPath(tree.path()).c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  tree.file("a/b/first");
  EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // stays signalled until re-armed
  EXPECT_TRUE(FindNextChangeNotification(h));
  // The re-arming must also have used up the first change; otherwise this wait would end at once.
  EXPECT_EQ(WaitForSingleObject(h, 50), WAIT_TIMEOUT);
  tree.file("a/b/second");
  EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(FindNextChangeNotification(h));
  tree.folder("a/new");  // a folder made after the start is watched too
  EXPECT_EQ(WaitForSingleObject(h, 100), WAIT_TIMEOUT);  // a folder is not a file-name change
  tree.file("a/new/third");
  EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(FindCloseChangeNotification(h));
}

TEST(ChangeNotification, FolderWatchIgnoresDeeperChanges) {
  TempTree tree;
  tree.folder("a");
  HANDLE h = FindFirstChangeNotificationW(toWindowsPath(tree.path()).c_str(), FALSE,
                                          FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  tree.file("a/deep");
  // The change lies one level too deep for this watch, which was opened with FALSE for subtrees.
  EXPECT_EQ(WaitForSingleObject(h, 100), WAIT_TIMEOUT);
  tree.file("top");
  EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
  // The general CloseHandle must accept this handle too.
  EXPECT_TRUE(CloseHandle(h));
}

TEST(ChangeNotification, MissingFolderFails) {
  TempTree tree;
  EXPECT_EQ(FindFirstChangeNotificationW(toWindowsPath(tree / "missing").c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(FindNextChangeNotification(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
