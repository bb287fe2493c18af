// The shared deletion pattern over the folder list (two or more selected folders listed by
// the contents pane), with a recording stand-in for the shell operation.
#include "ListFixture.h"

#include "disk/GlobalData.h"

namespace {

// Shell calls are recorded in calls_ and message boxes in boxes_; a test prepares the replies in
// shellAnswer_ and answers_ before it deletes.
class DeletionPattern : public ListTest {
 protected:
  // Lists the folders "f00".."fNN" (each with its own parent "p0".."p9"), all selected.
  void listFolders(int count) {
    std::vector<qk::Vertex*> folders;
    for (int i = 0; i < count; ++i) {
      wchar_t name[32];
      // i % 10 picks the parent, so folder 12 becomes p2\f12, and from the eleventh folder on
      // parents are shared.
      std::swprintf(name, 32, L"p%d\\f%02d", i % 10, i);
      folders.push_back(diskFolder(name, 1));
    }
    showDiagram();
    select(folders);
    std::vector<long> all;
    // The rows are counted after select, because that call is what fills the list.
    for (long row = 0; row < pane_->GetItemCount(); ++row) all.push_back(row);
    selectRows(all);
  }
  int answerDone(SHFILEOPSTRUCTW*) { return 0; }
};

struct SingleCase {
  bool recycle;
  int flags;
};

class SingleFolder : public DeletionPattern, public ::testing::WithParamInterface<SingleCase> {};

// For a single folder the program asks nothing itself. FOF_NOCONFIRMATION is therefore absent from
// the flags, which leaves the question to the shell.
TEST_P(SingleFolder, FlagsWithoutProgramQuestion) {
  qk::Vertex* a = diskFolder(L"a", 1);
  diskFolder(L"b", 1);
  showDiagram();
  select({a, folder(L"b")});  // two folders: the folder list
  selectRows({0});
  // Reports success without deleting anything. The row of "a" disappears all the same.
  shellAnswer_ = [](SHFILEOPSTRUCTW*) { return 0; };
  pane_->deleteSelected(GetParam().recycle);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].path, L"C:\\a");
  EXPECT_EQ(calls_[0].flags, GetParam().flags);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(rows(), std::vector<std::wstring>{L"b"});
  EXPECT_EQ(scans_, 1);
}

// FOF_ALLOWUNDO asks the shell for the Recycle Bin; without it the deletion is permanent.
INSTANTIATE_TEST_SUITE_P(Pattern, SingleFolder,
                         ::testing::Values(SingleCase{true, FOF_ALLOWUNDO}, SingleCase{false, 0}));

// No wxYES is queued for the question, so it counts as refused: no shell call, no scan, and both
// rows stay.
TEST_F(DeletionPattern, TwoFoldersAnsweredNoDeleteNothing) {
  listFolders(2);
  frame_->Show();
  pane_->deleteSelected(true);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(scans_, 0);
  EXPECT_EQ(rows().size(), 2u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], L"Delete Multiple Folders|Are you sure you want to move these 2 folders to Recycle Bin?");
  // Focus changes may arrive as events, so they are handled before the focus is checked.
  pumpEvents();
  EXPECT_EQ(wxWindow::FindFocus(), pane_);
}

struct ProgressCase {
  int count;
  bool dialog;
};

class ProgressDialog : public DeletionPattern, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressDialog, FromThirtyOneFolders) {
  listFolders(GetParam().count);
  // One answer covers the whole batch. The calls then carry FOF_NOCONFIRMATION, so the shell does
  // not ask again for each folder.
  answers_.push_back(wxYES);
  shellAnswer_ = [](SHFILEOPSTRUCTW*) { return 0; };
  pane_->deleteSelected(false);
  ASSERT_EQ(calls_.size(), static_cast<std::size_t>(GetParam().count));
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    EXPECT_EQ(calls_[i].flags, FOF_NOCONFIRMATION);
    // The gauge is recorded during the shell call. With 31 folders the first call sees 0 of 31 and
    // the last 30 of 31, so the value counts finished folders; -1 means that no dialog was up.
    EXPECT_EQ(calls_[i].gaugeRange, GetParam().dialog ? GetParam().count : -1);
    EXPECT_EQ(calls_[i].gaugeValue, GetParam().dialog ? static_cast<int>(i) : -1);
  }
  EXPECT_EQ(pane_->GetItemCount(), 0);
  // wxWidgets can put off deleting a destroyed top-level window until idle time, so events run
  // before the search for it.
  pumpEvents();
  EXPECT_EQ(wxWindow::FindWindowByName("DeletionProgressDialog"), nullptr);
}

// The two counts lie on either side of the limit: 30 folders get no dialog, 31 do.
INSTANTIATE_TEST_SUITE_P(Pattern, ProgressDialog,
                         ::testing::Values(ProgressCase{30, false}, ProgressCase{31, true}));

TEST_F(DeletionPattern, AbortedFolderStillThereKeepsItsRow) {
  qk::Vertex* first = diskFolder(L"x\\one", 1);
  qk::Vertex* second = diskFolder(L"y\\two", 1);
  qk::Vertex* third = diskFolder(L"z\\three", 1);
  // The parents start up to date, so a false found later can only come from the deletion.
  for (qk::Vertex* parent : {folder(L"x"), folder(L"y"), folder(L"z")}) setUpToDate(parent, true);
  showDiagram();
  select({first, second, third});  // rows by name: one, three, two
  selectRows({0, 1, 2});
  answers_.push_back(wxYES);
  // For y\two the call returns 0 and reports the abort only in fAnyOperationsAborted, so the
  // return value alone is not enough. The other two folders are really deleted.
  shellAnswer_ = [](SHFILEOPSTRUCTW* operation) {
    if (std::wstring(operation->pFrom) == L"C:\\y\\two") {
      operation->fAnyOperationsAborted = 1;
      return 0;
    }
    return SHFileOperationW(operation);
  };
  const std::size_t registered = data_.ownChanges().ignoreOnce.size();
  pane_->deleteSelected(false);
  EXPECT_EQ(rows(), std::vector<std::wstring>{L"two"});
  EXPECT_FALSE(onDisk(L"x\\one"));
  EXPECT_TRUE(onDisk(L"y\\two"));
  EXPECT_FALSE(upToDate(folder(L"x")));
  EXPECT_TRUE(upToDate(folder(L"y")));
  EXPECT_FALSE(upToDate(folder(L"z")));
  // Two entries are added, for x and z, the parents of the deleted folders; y adds none because
  // its folder is still there.
  EXPECT_EQ(data_.ownChanges().ignoreOnce.size(), registered + 2);
  // consume answers false for a registered change.
  EXPECT_FALSE(data_.ownChanges().ignoreOnce.consume(L"C:\\x"));
  EXPECT_FALSE(data_.ownChanges().ignoreOnce.consume(L"C:\\z"));
  // The scan is started once for the whole batch, not once per deleted folder.
  EXPECT_EQ(scans_, 1);
  // The update scan finds the marked parents.
  std::vector<qk::Vertex*> stale;
  data_.scans().collectNotUpToDate(record_, stale);
  EXPECT_NE(std::find(stale.begin(), stale.end(), folder(L"x")), stale.end());
  EXPECT_NE(std::find(stale.begin(), stale.end(), folder(L"z")), stale.end());
  EXPECT_EQ(std::find(stale.begin(), stale.end(), folder(L"y")), stale.end());
}

TEST_F(DeletionPattern, RootAndVanishedFolderNeverReachTheShell) {
  qk::Vertex* gone = diskFolder(L"gone", 1);
  diskFolder(L"kept", 1);
  showDiagram();
  select({record_.rootVertex, gone});
  // The folder leaves the graph after it was listed, so its row now points at a vertex that is no
  // longer there.
  record_.graph->removeSubtree(gone);
  selectRows({0, 1});
  answers_.push_back(wxYES);
  pane_->deleteSelected(false);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(rows().size(), 2u);
  // The folder still exists on disk, so it was skipped for having left the graph and not for being
  // absent.
  EXPECT_TRUE(onDisk(L"gone"));
}

}  // namespace
