/*
 * Runs deletes and moves through SHFileOperationW on real files and checks the return code, the
 * aborted flag and what is left on disk; deletes also check the questions asked. Each case is a
 * table row: the test builds one common tree in a temporary folder, mounts a tmpfs where the row
 * asks for one, then maps the drives and makes a single call. The kept and gone paths are relative
 * to the temporary folder, one level above drive C:, so a row can also watch files outside the
 * drive.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "platform/base/Names.h"
#include "platform/base/WinError.h"

namespace {

// Stands for any non-zero code where the exact one does not matter; the Windows error codes in
// these tables are positive.
constexpr int anyError = -1;

// A tree with what deletes get wrong: links out of the tree, a FIFO, names that need the name
// mapping, a link standing in for a folder, and folders holding other volumes.
class ShellTree : public ShellFixture {
 protected:
  void buildTree() {
    tree_.file("outside/keep/k.txt", "k");
    tree_.file("drive/tree/a.txt", "a");
    tree_.file("drive/tree/sub/b.txt", "b");
    tree_.link("drive/tree/dirlink", tree_ / "outside/keep");
    tree_.link("drive/tree/filelink", tree_ / "outside/keep/k.txt");
    ASSERT_EQ(::mkfifo((tree_ / "drive/tree/fifo").c_str(), 0644), 0);
    // Each is one ordinary file name on the host, but a backslash would split a Windows path, \xff
    // is not valid UTF-8 and a newline is not allowed in Windows names.
    for (const char* odd : {"back\\slash", "bad\xff", "new\nline"}) tree_.file(std::string("drive/tree/odd/") + odd);
    tree_.link("drive/via", tree_ / "outside");
    tree_.file("drive/single.txt", "s");
    tree_.file("drive/holder/h.txt", "h");
    tree_.file("drive/outer/o.txt", "o");
    tree_.file("drive/outer/d/x.txt", "x");
    tree_.file("drive/src/S/f.txt", "f");
    tree_.folder("drive/src/S/child");
    tree_.folder("drive/dst");
    // A different file in a folder of the same name: a move that merged the two folders would
    // bring f.txt in beside it.
    tree_.file("drive/taken/S/other.txt", "t");
  }
  // Mounts a tmpfs with one file in it; false when mounting is not permitted.
  bool mountWithFile(const std::string& relative) {
    // The mount comes first so that m.txt lies on the tmpfs; written earlier, it would be hidden
    // beneath it.
    if (!mountAt(relative)) return false;
    tree_.file(relative + "/m.txt", "m");
    return true;
  }
  // exists() uses lstat, so a link counts as itself, even when its target is gone.
  void expectTree(const std::vector<std::string>& kept, const std::vector<std::string>& gone, const std::string& label) {
    for (const std::string& path : kept) EXPECT_TRUE(exists(path)) << label << ": " << path << " removed";
    for (const std::string& path : gone) EXPECT_FALSE(exists(path)) << label << ": " << path << " still there";
  }
};

struct DeleteCase {
  const char* label;
  std::wstring path;
  FILEOP_FLAGS flags;
  Answer answer;
  int result;
  // Separate from result: a question answered No gives result 0 with this set.
  bool aborted;
  const wchar_t* question;  // caption and text asked, null when nothing is asked
  std::vector<std::string> kept;
  std::vector<std::string> gone;
  const char* mount;       // a tmpfs mounted there first, or null
  bool secondDrive;        // D: is mapped to drive/outer/d
};

class ShellDeleteTest : public ShellTree, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ShellDeleteTest, RemovesOnlyTheChosenItem) {
  const DeleteCase& c = GetParam();
  buildTree();
  if (c.mount != nullptr && !mountWithFile(c.mount)) GTEST_SKIP() << "mounting not permitted";
  mapDrives(c.secondDrive ? "D=" + (tree_ / "drive/outer/d") : std::string());
  answer(c.answer);
  // The source is a list ended by an extra zero: doubleZero adds one and c_str() supplies the
  // other. The string must outlive op, which holds just the pointer.
  const std::wstring from = doubleZero(c.path);
  // The aborted flag starts TRUE, so a row expecting false passes only if the call clears it.
  SHFILEOPSTRUCTW op{nullptr, FO_DELETE, from.c_str(), nullptr, c.flags, TRUE, nullptr, nullptr};
  EXPECT_EQ(SHFileOperationW(&op), c.result);
  EXPECT_EQ(op.fAnyOperationsAborted != FALSE, c.aborted);
  // Compares the whole list, so a question asked twice, or asked where none belongs, fails too.
  EXPECT_EQ(questions_, c.question ? std::vector<std::wstring>{c.question} : std::vector<std::wstring>{});
  // A question before a permanent delete says so (its box then defaults to No); recycling's does not.
  if (c.question != nullptr) {
    EXPECT_EQ(permanent_, std::vector<bool>{(c.flags & FOF_ALLOWUNDO) == 0});
  }
  expectTree(c.kept, c.gone, c.label);
}

// What a delete that followed dirlink or via would take.
const std::vector<std::string> outsideTree{"outside/keep/k.txt", "outside/keep"};

// Rows expecting an error set the hook to Yes, so the files survive by the refusal and not for
// want of consent. Where a folder holds a mount or another drive's root, its own file (h.txt,
// o.txt) must survive too, so a partial delete fails the row. With no hook and no
// FOF_NOCONFIRMATION the outcome is that of a No: result 0, aborted.
INSTANTIATE_TEST_SUITE_P(
    Delete, ShellDeleteTest,
    ::testing::Values(
        DeleteCase{"whole tree", L"C:\\tree", FOF_NOCONFIRMATION, Answer::none, 0, false, nullptr, outsideTree,
                   {"drive/tree"}, nullptr, false},
        DeleteCase{"mapped name", L"C:\\tree\\odd\\" + hostNameToWide("new\nline"), FOF_NOCONFIRMATION, Answer::none, 0,
                   false, nullptr, {"drive/tree/odd/bad\xff"}, {"drive/tree/odd/new\nline"}, nullptr, false},
        DeleteCase{"ancestor is a link", L"C:\\via\\keep", FOF_NOCONFIRMATION, Answer::yes, ERROR_PATH_NOT_FOUND, false,
                   nullptr, outsideTree, {}, nullptr, false},
        DeleteCase{"drive root", L"C:\\", FOF_NOCONFIRMATION, Answer::yes, ERROR_ACCESS_DENIED, false, nullptr,
                   {"drive/single.txt"}, {}, nullptr, false},
        DeleteCase{"mount point", L"C:\\holder\\mnt", FOF_NOCONFIRMATION, Answer::yes, ERROR_ACCESS_DENIED, false,
                   nullptr, {"drive/holder/mnt/m.txt"}, {}, "drive/holder/mnt", false},
        DeleteCase{"folder holding a mount", L"C:\\holder", FOF_NOCONFIRMATION, Answer::yes, ERROR_ACCESS_DENIED, false,
                   nullptr, {"drive/holder/h.txt", "drive/holder/mnt/m.txt"}, {}, "drive/holder/mnt", false},
        DeleteCase{"another drive's root", L"C:\\outer\\d", FOF_NOCONFIRMATION, Answer::yes, ERROR_ACCESS_DENIED,
                   false, nullptr, {"drive/outer/d/x.txt"}, {}, nullptr, true},
        DeleteCase{"folder holding another drive's root", L"C:\\outer", FOF_NOCONFIRMATION, Answer::yes,
                   ERROR_ACCESS_DENIED, false, nullptr, {"drive/outer/o.txt", "drive/outer/d/x.txt"}, {}, nullptr,
                   true},
        DeleteCase{"missing", L"C:\\missing", FOF_NOCONFIRMATION, Answer::yes, ERROR_FILE_NOT_FOUND, false, nullptr, {},
                   {}, nullptr, false},
        DeleteCase{"empty path", L"", FOF_NOCONFIRMATION, Answer::yes, ERROR_ACCESS_DENIED, false, nullptr, {}, {},
                   nullptr, false},
        DeleteCase{"relative path", L"tree", FOF_NOCONFIRMATION, Answer::yes, ERROR_ACCESS_DENIED, false, nullptr,
                   {"drive/tree/a.txt"}, {}, nullptr, false},
        DeleteCase{"drive-relative path", L"C:tree", FOF_NOCONFIRMATION, Answer::yes, ERROR_ACCESS_DENIED, false,
                   nullptr, {"drive/tree/a.txt"}, {}, nullptr, false},
        DeleteCase{"answered No", L"C:\\tree", 0, Answer::no, 0, true,
                   L"Delete Folder: Are you sure you want to permanently delete \"tree\"?", {"drive/tree/a.txt"}, {},
                   nullptr, false},
        DeleteCase{"nobody to ask", L"C:\\tree", 0, Answer::none, 0, true, nullptr, {"drive/tree/a.txt"}, {}, nullptr,
                   false},
        DeleteCase{"answered Yes", L"C:\\single.txt", 0, Answer::yes, 0, false,
                   L"Delete File: Are you sure you want to permanently delete \"single.txt\"?", {}, {"drive/single.txt"},
                   nullptr, false},
        DeleteCase{"recycling answered No", L"C:\\single.txt", FOF_ALLOWUNDO, Answer::no, 0, true,
                   L"Delete File: Are you sure you want to move \"single.txt\" to the Recycle Bin?",
                   {"drive/single.txt"}, {}, nullptr, false}));

struct MoveCase {
  const char* label;
  const wchar_t* source;
  const wchar_t* destination;
  int result;  // anyError: some non-zero error
  std::vector<std::string> kept;
  std::vector<std::string> gone;
  bool otherFileSystem;  // E: is a tmpfs outside the drive
};

class ShellMoveTest : public ShellTree, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ShellMoveTest, RenamesWithoutReplacing) {
  const MoveCase& c = GetParam();
  buildTree();
  // Points out of the drive, so a move that went through it would create outside/S, which its row
  // lists as gone.
  tree_.link("drive/linkdst", tree_ / "outside");
  if (c.otherFileSystem && !mountAt("other")) GTEST_SKIP() << "mounting not permitted";
  mapDrives(c.otherFileSystem ? "E=" + (tree_ / "other") : std::string());
  const std::wstring from = doubleZero(c.source);
  const std::wstring to = doubleZero(c.destination);
  // Here the aborted flag starts FALSE, so the check below shows that the call does not set it,
  // even when the move fails.
  SHFILEOPSTRUCTW op{nullptr, FO_MOVE, from.c_str(), to.c_str(), FOF_SILENT, FALSE, nullptr, nullptr};
  const int result = SHFileOperationW(&op);
  if (c.result == anyError) {
    EXPECT_NE(result, 0) << c.label;
  } else {
    EXPECT_EQ(result, c.result) << c.label;
  }
  EXPECT_FALSE(op.fAnyOperationsAborted);
  expectTree(c.kept, c.gone, c.label);
}

// The destination names the folder to move into, so C:\src\S moved to C:\dst ends as C:\dst\S.
// Moving it to C:\src therefore finds the target taken, by the source itself. A move to another
// file system is refused and not turned into a copy: S keeps its file and other/S must not appear.
INSTANTIATE_TEST_SUITE_P(
    Move, ShellMoveTest,
    ::testing::Values(
        MoveCase{"done", L"C:\\src\\S", L"C:\\dst", 0, {"drive/dst/S/f.txt"}, {"drive/src/S"}, false},
        MoveCase{"target exists", L"C:\\src\\S", L"C:\\taken", ERROR_ALREADY_EXISTS,
                 {"drive/src/S/f.txt", "drive/taken/S/other.txt"}, {"drive/taken/S/f.txt"}, false},
        MoveCase{"into itself", L"C:\\src\\S", L"C:\\src\\S", anyError, {"drive/src/S/f.txt"}, {}, false},
        MoveCase{"into its own child", L"C:\\src\\S", L"C:\\src\\S\\child", anyError, {"drive/src/S/f.txt"}, {},
                 false},
        MoveCase{"to its present parent", L"C:\\src\\S", L"C:\\src", ERROR_ALREADY_EXISTS, {"drive/src/S/f.txt"}, {},
                 false},
        MoveCase{"destination through a link", L"C:\\src\\S", L"C:\\linkdst", ERROR_PATH_NOT_FOUND,
                 {"drive/src/S/f.txt"}, {"outside/S"}, false},
        MoveCase{"relative destination", L"C:\\src\\S", L"C:dst", ERROR_ACCESS_DENIED, {"drive/src/S/f.txt"},
                 {"drive/dst/S"}, false},
        MoveCase{"missing source", L"C:\\src\\nothing", L"C:\\dst", ERROR_FILE_NOT_FOUND, {}, {}, false},
        MoveCase{"another file system", L"C:\\src\\S", L"E:\\", ERROR_NOT_SAME_DEVICE, {"drive/src/S/f.txt"},
                 {"other/S"}, true}));

}  // namespace
