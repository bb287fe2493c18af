// The diagram's folder operations over a fixture drive with its own trash: recycling and
// deleting, the shell's results, hiding, expanding and collapsing, opening in the file
// manager, and emptying the trash.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/gauge.h>
#include <wx/menu.h>

#include "PanelFixture.h"
#include "diagram/DeletionProgressDialog.h"
#include "platform/base/WinError.h"
#include "platform/shell/Trash.h"

namespace {

namespace fs = std::filesystem;

// What the fake shell call saw.
struct ShellCall {
  std::wstring path;
  FILEOP_FLAGS flags;
  int progressRange;  // the progress dialog's range while it runs, 0 without one
};
// The shell operation is a plain function pointer and cannot carry state, so the fake's record and
// its settings live at namespace scope.
std::vector<ShellCall> calls;
int fakeResult = 0;
bool fakeAborted = false;

int fakeShell(SHFILEOPSTRUCTW* operation) {
  int range = 0;
  // The progress dialog can only be observed while the operation runs, so the fake looks for it
  // among the open top-level windows during the call.
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<DeletionProgressDialog*>(window)) range = dialog->gauge->GetRange();
  // pFrom is a list of paths with a zero after each; building a string from it takes the first
  // path only.
  calls.push_back({operation->pFrom, operation->fFlags, range});
  operation->fAnyOperationsAborted = fakeAborted;
  return fakeResult;
}

std::string trashFolder() { return panelTestRoot() + "/data/Trash"; }

class FolderOps : public PanelTest {
 protected:
  // The fake's variables outlive a test, so each test starts by putting them back to success with
  // no calls.
  void SetUp() override {
    calls.clear();
    fakeResult = 0;
    fakeAborted = false;
  }
  // Needs the panel, so it is called after open(). Tests that skip it use the real shell layer.
  void fake() { panel_->diagram->folderOps().setShellOperation(&fakeShell); }
  void emptyTrash() { SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION); }
  std::size_t boxesCaptioned(const std::wstring& caption) {
    return std::count_if(boxes_.begin(), boxes_.end(), [&](const Box& box) { return box.caption == caption; });
  }
};

TEST_F(FolderOps, RecyclingOneFolderMovesItToTheTrash) {
  drives_.file("top/mid/gone/g1", std::string(1000, 'g'));
  drives_.file("top/mid/m1", std::string(10, 'm'));
  open(4);
  // An old entry called gone would make the trash choose another name for the new one, and the
  // paths checked below would not match.
  emptyTrash();
  const std::uint64_t topBefore = subtreeSize(L"top");
  const std::uint64_t rootBefore = subtreeSize(L"");
  select({L"top\\mid\\gone"});
  command(8004);
  EXPECT_EQ(boxes_.size(), 0u);  // no question of the program
  EXPECT_EQ(shellQuestions_, 1);
  EXPECT_FALSE(fs::exists(drives_.host("top/mid/gone")));
  EXPECT_TRUE(fs::exists(trashFolder() + "/files/gone/g1"));
  EXPECT_TRUE(fs::exists(trashFolder() + "/info/gone.trashinfo"));
  EXPECT_FALSE(inGraph(L"top\\mid\\gone"));
  EXPECT_EQ(subtreeSize(L"top"), topBefore - 1000);
  // m1 still holds 10 bytes in this folder, so the subtree size counts only the folders below and
  // not the folder's own files.
  EXPECT_EQ(subtreeSize(L"top\\mid"), 0u);
  EXPECT_EQ(subtreeSize(L""), rootBefore - 1000);
  EXPECT_TRUE(c_->updateScan.isIdle());
  // The totals above were corrected by subtraction alone, without reading the disk again.
  EXPECT_TRUE(c_->updateScan.neverRun.load());  // no update scan started
}

TEST_F(FolderOps, SizesOfAncestorsNeverGoBelowZero) {
  drives_.file("p/q/q1", std::string(100, 'q'));
  open();
  fake();
  // Taking 100 bytes from a total of 30 would pass below zero, so the result has to stop at 0.
  valueOf<filesy::SubtreeSize>(data_, vertex(L"p"), PropertySchema::vertexSubtreeSize).set(30);  // stale, too small
  select({L"p\\q"});
  command(8005);
  EXPECT_EQ(subtreeSize(L"p"), 0u);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].flags, 0);  // one folder deleted: the shell asks, nothing goes to the trash
}

// A deletion takes the folder's size from its ancestors' totals but leaves them as incomplete as
// they were: another folder below them is still unread.
TEST_F(FolderOps, AnIncompleteTotalStaysIncompleteAfterADeletion) {
  drives_.file("p/q/q1", std::string(100, 'q'));
  drives_.file("p/r/r1", std::string(10, 'r'));
  open();
  fake();
  for (const wchar_t* path : {L"p", L""})
    valueOf<filesy::UpToDate>(data_, vertex(path), PropertySchema::vertexSubtreeUpToDate).set(false);
  // Read after the flags are cleared, so the difference below comes from the deletion alone.
  const std::uint64_t before = subtreeSize(L"p");
  select({L"p\\q"});
  command(8005);
  ASSERT_FALSE(inGraph(L"p\\q"));
  EXPECT_EQ(subtreeSize(L"p"), before - 100);
  for (const wchar_t* path : {L"p", L""})
    EXPECT_FALSE(valueOf<filesy::UpToDate>(data_, vertex(path), PropertySchema::vertexSubtreeUpToDate).get())
        << std::wstring(path);
}

// The root is left out before counting: the question, its count and the shell's flags are
// those of the selection without the root (Ctrl+A selects the root too).
TEST_F(FolderOps, RootIsLeftOutBeforeCounting) {
  struct Case {
    const char* label;
    std::vector<std::wstring> selection;
    int command;
    const wchar_t* question;  // the program's one question, null for none
    FILEOP_FLAGS flags;       // of each shell call
    std::size_t removed;
  };
  // Two folders left after dropping the root mean one question from the program, then a shell call
  // for each with its own question switched off. A single folder leaves the asking to the shell,
  // so the program shows no box. The root alone leads to neither a box nor a call.
  const Case cases[] = {
      {"root and two folders deleted", {L"", L"A", L"B"}, 8005,
       L"Are you sure you want to permanently delete these 2 folders?", FOF_NOCONFIRMATION, 2},
      {"root and one folder deleted: the shell asks", {L"C", L""}, 8005, nullptr, 0, 1},
      {"root and one folder recycled: the shell asks", {L"", L"D"}, 8004, nullptr, FOF_ALLOWUNDO, 1},
      {"the root alone", {L""}, 8005, nullptr, 0, 0},
  };
  // Every row that removes something uses folders of its own, because those of the earlier rows
  // are gone from the graph by then.
  for (const char* file : {"A/a", "B/b", "C/c", "D/d"}) drives_.file(file, "x");
  open();
  fake();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    boxes_.clear();
    calls.clear();
    select(c.selection);
    command(c.command);
    ASSERT_EQ(boxes_.size(), c.question != nullptr ? 1u : 0u);
    if (c.question != nullptr) {
      EXPECT_EQ(boxes_[0].text, c.question);
      EXPECT_TRUE(boxes_[0].style & wxNO_DEFAULT);  // Enter does not delete
    }
    // The shell is called once per folder, not once with the whole list.
    ASSERT_EQ(calls.size(), c.removed);
    for (const ShellCall& call : calls) {
      EXPECT_EQ(call.flags, c.flags);
      EXPECT_NE(call.path, c_->root);
    }
    for (const std::wstring& folder : c.selection) {
      if (!folder.empty()) {
        EXPECT_FALSE(inGraph(folder)) << folder;
      }
    }
  }
  EXPECT_TRUE(inGraph(L""));
}

TEST_F(FolderOps, AnsweringNoRemovesNothing) {
  for (const char* file : {"A/a", "B/b"}) drives_.file(file, "x");
  open();
  fake();
  // The one question covers both folders, so a No must stop the operation before the first shell
  // call.
  boxAnswer_ = wxNO;
  select({L"A", L"B", L""});
  command(8005);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(inGraph(L"A"));
  EXPECT_TRUE(inGraph(L"B"));
}

TEST_F(FolderOps, ManyFoldersShowTheProgressDialog) {
  for (int i = 0; i < 31; ++i) drives_.file("f" + std::to_string(i) + "/x", "x");
  // Width 40 leaves room for all 31 siblings in the diagram.
  open(2, 40);
  fake();
  std::vector<std::wstring> all;
  for (int i = 0; i < 31; ++i) all.push_back(L"f" + std::to_wstring(i));
  select(all);
  command(8005);
  ASSERT_EQ(calls.size(), 31u);
  // The range seen during the first call is already the full count, so the dialog is set up before
  // anything is removed.
  EXPECT_EQ(calls.front().progressRange, 31);
  // The dialog must be gone once the command returns.
  for (wxWindow* window : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<DeletionProgressDialog*>(window), nullptr);
}

TEST_F(FolderOps, ShellResults) {
  drives_.file("k/k1", "k");
  open();
  fake();
  struct Case {
    int result;
    bool aborted;
    bool removed;
    bool registered;
  };
  // Success counts as removed and is registered among the program's own changes. An abort reported
  // with result 0 counts as a failure. Result 2 counts as removed but registers nothing, and 5
  // leaves the folder in place.
  const Case cases[] = {{0, false, true, true}, {0, true, false, false}, {2, false, true, false}, {5, false, false, false}};
  for (const Case& c : cases) {
    fakeResult = c.result;
    fakeAborted = c.aborted;
    // Taken anew for each row, as the entry from the first row stays in the set.
    const std::size_t before = data_.ownChanges().ignoreOnce.size();
    EXPECT_EQ(panel_->diagram->folderOps().shellRemoveFolder(c_->root + L"k\\sub", true, false), c.removed) << c.result;
    EXPECT_EQ(data_.ownChanges().ignoreOnce.size(), before + (c.registered ? 1u : 0u)) << c.result;
  }
  // The arguments true and false above give a silent call that goes to the trash, whereas the
  // single deletions through the menu command pass no flags.
  EXPECT_EQ(calls.back().flags, FOF_NOCONFIRMATION | FOF_ALLOWUNDO);
  EXPECT_EQ(calls.back().path, c_->root + L"k\\sub");
}

TEST_F(FolderOps, FailedRemovalKeepsTheFolderAndMarksIt) {
  drives_.file("k/k1", "k");
  open();
  fake();
  fakeResult = 5;
  select({L"k"});
  command(8005);
  EXPECT_TRUE(shown(L"k"));
  // A folder the shell could not remove stays in the diagram but is entered as stale, with
  // priority 0.
  EXPECT_TRUE(c_->staleFolders.contains(vertex(L"k")));
  EXPECT_EQ(valueOf<Priority>(data_, vertex(L"k"), PropertySchema::vertexPriority).get(), 0);
}

TEST_F(FolderOps, HidingAFolderHoldingASelectedOne) {
  drives_.file("h/inner/i", "i");
  drives_.file("o/o1", "o");
  open();
  // The inner folder comes first, and hiding h takes it off the screen as well. Both are still
  // listed as hidden, in the order of the selection, and each gets its own menu item.
  select({L"h\\inner", L"h"});
  command(8003);
  EXPECT_FALSE(shown(L"h"));
  EXPECT_FALSE(shown(L"h\\inner"));
  EXPECT_TRUE(shown(L"o"));
  EXPECT_EQ(panel_->diagram->hiddenFolders(), (std::vector<qk::Vertex*>{vertex(L"h\\inner"), vertex(L"h")}));
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(panel_->hiddenMenu->GetMenuItemCount(), 2u);
  // The context menu's hiding of the root's child through its event.
  wxCommandEvent event(wxEVT_MENU, 6048);
  // The context menu command takes its folder from the event's client data, not from the
  // selection, which is empty by now.
  event.SetClientData(vertex(L"o"));
  panel_->diagram->folderOps().hideCurrentFolder(event);
  EXPECT_FALSE(shown(L"o"));
  EXPECT_EQ(panel_->hiddenMenu->GetMenuItemCount(), 3u);
}

TEST_F(FolderOps, ExpandAndCollapse) {
  for (int i = 0; i < 8; ++i) drives_.file("e/c" + std::to_string(i) + "/f", std::string(100 + i, 'x'));
  drives_.file("single/only/f", "x");
  // Depth 2 reaches the children of e, and width 3 shows three of its eight.
  open(2, 3);
  DiskGraphView& diagram = *panel_->diagram;
  auto shownChildren = [&](const std::wstring& path) {
    int n = 0;
    for (int i = 0; i < 8; ++i) n += shown(path + L"\\c" + std::to_wstring(i));
    return n;
  };
  // currentFolder() returns a reference, and the expand and collapse operations act on whatever
  // vertex is stored there.
  diagram.currentFolder() = vertex(L"e");
  ASSERT_EQ(shownChildren(L"e"), 3);
  diagram.folderOps().expandCurrentFolder();  // already width children: nothing
  EXPECT_EQ(shownChildren(L"e"), 3);
  diagram.folderOps().collapseCurrentFolder();
  EXPECT_EQ(shownChildren(L"e"), 0);
  EXPECT_EQ(diagram.collapsedFolders().count(vertex(L"e")), 1u);
  diagram.buildSubgraph(-1, -1, -1);  // stays collapsed across rebuilds
  EXPECT_EQ(shownChildren(L"e"), 0);
  // Expanding also takes the folder out of the collapsed set, so a later rebuild can show its
  // children again.
  diagram.folderOps().expandCurrentFolder();  // incidence order, at most width
  EXPECT_EQ(shownChildren(L"e"), 3);
  EXPECT_EQ(diagram.collapsedFolders().count(vertex(L"e")), 0u);
  // A folder showing only its parent edge, and the root with one child, stay as they are.
  diagram.currentFolder() = vertex(L"single\\only");
  diagram.folderOps().collapseCurrentFolder();
  EXPECT_TRUE(shown(L"single\\only"));
  EXPECT_TRUE(diagram.collapsedFolders().empty());
}

TEST_F(FolderOps, OpenInFileManagerPassesOnePathArgument) {
  const std::string bin = panelTestRoot() + "/bin";
  fs::create_directories(bin);
  const std::string record = panelTestRoot() + "/xdg-open-args";
  {
    std::ofstream stub(bin + "/xdg-open");
    // The stub writes each argument on a line of its own, so a path split at its blanks would show
    // up as several lines.
    stub << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << "'\n";
  }
  fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
  // The blanks and the semicolon would mean something to a command shell: it would end the command
  // at the semicolon and create a file PWNED.
  drives_.file("a b; touch PWNED/f", "x");
  open();
  // The stub's folder goes first so that it is found before an installed xdg-open, while the rest
  // of the path stays available for sh.
  ScopedEnv path("PATH", (bin + ":" + std::getenv("PATH")).c_str());
  wxCommandEvent event(wxEVT_MENU, 6063);
  event.SetClientData(vertex(L"a b; touch PWNED"));
  panel_->diagram->folderOps().openInExplorer(event);
  std::string args;
  // The file manager runs as a separate process, so the record is polled, for 500 rounds of 10 ms
  // or about 5 seconds at most.
  for (int i = 0; i < 500 && args.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    // A zero byte as the delimiter reads the whole file with its line ends, hence the "\n" in the
    // expected text.
    std::getline(in, args, '\0');
  }
  EXPECT_EQ(args, drives_.host("a b; touch PWNED") + "\n");
  EXPECT_FALSE(fs::exists("PWNED"));
  EXPECT_FALSE(fs::exists(drives_.host("PWNED")));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(FolderOps, EmptyRecycleBin) {
  drives_.file("t/junk", "junk");
  open();
  emptyTrash();
  // With nothing in the trash the program only informs, and the shell layer is not asked at all.
  command(8507);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, L"Information");
  EXPECT_EQ(boxes_[0].text, L"Recycle Bin is empty. There is nothing to delete.\n\nThere are no items in Recycle Bin on disk " +
                                c_->root);
  EXPECT_EQ(boxes_[0].style, wxOK | wxCENTRE);
  EXPECT_EQ(shellQuestions_, 0);
  select({L"t"});
  // A real recycling, without the fake, puts something into the trash for the second attempt.
  command(8004);
  ASSERT_TRUE(fs::exists(trashFolder() + "/files/t/junk"));
  boxes_.clear();
  command(8507);  // the layer asks, Yes empties it
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(fs::exists(trashFolder() + "/files/t"));
  // The count covers the whole test, so both attempts and the recycling together cause one
  // refresh.
  EXPECT_EQ(host_.drivePageRefreshes, 1);
}

}  // namespace
