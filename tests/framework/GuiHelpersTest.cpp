/*
 * Checks the GUI helpers that format sizes, ask for confirmation, show errors, build button rows,
 * convert file times and open files through the shell. CapturedBoxes takes the place of real
 * message boxes: it sits in the message box hook, records what each box would show and returns a
 * fixed answer. The ShellOpen fixture puts its own xdg-open first in PATH, which leaves a marker
 * file when it is started, so a test can tell whether a program was launched.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <wx/dialog.h>

#include "GuiTestSupport.h"
#include "framework/GuiHelpers.h"
#include "framework/MessageBox.h"
#include "platform/base/LastError.h"
#include "platform/files/FileTime.h"
#include "support/OtherAccount.h"

namespace {

struct SizeCase {
  ULONGLONG bytes;
  int precision;
  const char* text;
};

class FormatSize : public ::testing::TestWithParam<SizeCase> {};

// Every message box shown while it lives, answered with `answer`.
struct CapturedBoxes {
  struct Box {
    wxString text, caption;
    long style;
    wxWindow* parent;
  };
  explicit CapturedBoxes(int answer) {
    // The hook keeps the address of this object, so the object must stay in place while the hook
    // is set. A newer object takes the hook over from an older one.
    setMessageBoxHook([this, answer](const wxString& text, const wxString& caption, long style, wxWindow* parent) {
      boxes.push_back({text, caption, style, parent});
      return answer;
    });
  }
  // Clears the hook instead of putting an earlier one back, so an older object that is still alive
  // records nothing from then on.
  ~CapturedBoxes() { setMessageBoxHook(nullptr); }
  std::vector<Box> boxes;
};

}  // namespace

TEST_P(FormatSize, GivesTheText) {
  EXPECT_EQ(formatSize(GetParam().bytes, GetParam().precision), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FormatSize,
    ::testing::Values(SizeCase{0, 0, "0 bytes"}, SizeCase{1024, 0, "1024 bytes"}, SizeCase{1025, 0, "1 KB"},
                      SizeCase{1025, 2, "1.00 KB"}, SizeCase{1536, 1, "1.5 KB"},
                      SizeCase{1024ull * 1024, 0, "1024 KB"}, SizeCase{1024ull * 1024 + 1024, 1, "1.0 MB"},
                      SizeCase{50ull << 20, 0, "50 MB"}, SizeCase{107374182ull, 1, "102.4 MB"},
                      SizeCase{107374183ull, 1, "102.4 MB"}, SizeCase{107374300ull, 2, "0.10 GB"},
                      SizeCase{3ull << 30, 0, "3 GB"}, SizeCase{(3ull << 30) / 2, 0, "1.5 GB"},
                      SizeCase{2ull << 30, 0, "2 GB"}, SizeCase{5ull << 40, 0, "5120 GB"}));

TEST(ConfirmationBoxes, CaptionsTextsAndAnswers) {
  CapturedBoxes yes(wxYES);
  // The count picks the singular or plural wording, and the flag chooses between the Recycle Bin
  // (true) and a permanent delete (false). The boxes are checked below by index, so these calls
  // must keep their order.
  EXPECT_EQ(confirmDeleteFolders(1, true, nullptr), wxYES);
  EXPECT_EQ(confirmDeleteFolders(3, false, nullptr), wxYES);
  EXPECT_EQ(confirmDeleteItems(1, false, nullptr), wxYES);
  EXPECT_EQ(confirmDeleteItems(2, true, nullptr), wxYES);
  EXPECT_TRUE(confirmUnhide("Select", nullptr));
  ASSERT_EQ(yes.boxes.size(), 5u);
  EXPECT_EQ(yes.boxes[0].caption, "Delete Folder");
  EXPECT_EQ(yes.boxes[0].text, "Are you sure you want to move this folder to Recycle Bin?");
  EXPECT_EQ(yes.boxes[1].caption, "Delete Multiple Folders");
  EXPECT_EQ(yes.boxes[1].text, "Are you sure you want to permanently delete these 3 folders?");
  EXPECT_EQ(yes.boxes[2].caption, "Delete File or Folder");
  EXPECT_EQ(yes.boxes[2].text, "Are you sure you want to permanently delete this file/folder?");
  EXPECT_EQ(yes.boxes[3].caption, "Delete Multiple Files or Folders");
  EXPECT_EQ(yes.boxes[3].text, "Are you sure you want to move these 2 files/folders to Recycle Bin?");
  EXPECT_EQ(yes.boxes[0].style, wxYES_NO | wxCENTRE | wxICON_QUESTION);
  // Enter must not delete for good: No is the default of the permanent deletes only.
  for (size_t i : {1u, 2u}) EXPECT_EQ(yes.boxes[i].style, wxYES_NO | wxCENTRE | wxICON_QUESTION | wxNO_DEFAULT) << i;
  EXPECT_EQ(yes.boxes[3].style, wxYES_NO | wxCENTRE | wxICON_QUESTION);
  EXPECT_EQ(yes.boxes[4].caption, "Select");
  EXPECT_EQ(yes.boxes[4].text, "Folder is hidden. Do you want to unhide it?");
  // wxYES_NO combines two bits, so the result is compared with the whole mask, as one button alone
  // would also give a nonzero value.
  EXPECT_EQ(yes.boxes[4].style & wxYES_NO, wxYES_NO);

  // Takes over the hook from yes, so the next question is answered No.
  CapturedBoxes no(wxNO);
  EXPECT_FALSE(confirmUnhide("Select", nullptr));
}

TEST(ShowLastError, ShowsTheMessageOfTheLastError) {
  CapturedBoxes boxes(wxOK);
  // Set directly before the call, because any call in between could replace the thread's last
  // error.
  SetLastError(ERROR_ACCESS_DENIED);
  showLastError("Rename");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  std::string expected;
  ASSERT_TRUE(win32ErrorMessage(ERROR_ACCESS_DENIED, expected));
  EXPECT_EQ(boxes.boxes[0].text, wxString::FromUTF8(expected));
  EXPECT_EQ(boxes.boxes[0].caption, "Rename");
  EXPECT_EQ(boxes.boxes[0].style, wxOK | wxICON_ERROR);
  EXPECT_EQ(boxes.boxes[0].parent, nullptr);
}

TEST(ButtonRow, ButtonsInOrderWithTheirLabels) {
  wxDialog dialog(nullptr, wxID_ANY, "Row");
  std::vector<wxButton*> buttons;
  wxSizer* row = createButtonRow(&dialog, {10, 11, 12}, {"A", "B", "C"}, buttons);
  // This lays out the row, and the position checks below depend on it.
  dialog.SetSizerAndFit(row);
  ASSERT_EQ(buttons.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i]->GetId(), static_cast<int>(10 + i));
    // Adding i to a character gives an int, so the cast makes it a letter again: i = 1 gives "B".
    EXPECT_EQ(buttons[i]->GetLabel(), wxString(static_cast<char>('A' + i)));
    EXPECT_EQ(buttons[i]->GetName(), "button");
  }
  EXPECT_LT(buttons[0]->GetPosition().x, buttons[1]->GetPosition().x);
  EXPECT_LT(buttons[1]->GetPosition().x, buttons[2]->GetPosition().x);
}

TEST(FileTimes, RoundTripThroughLocalDateTime) {
  // wxDateTime keeps milliseconds while FILETIME counts steps of 100 ns, so only a multiple of
  // 10000 can come back unchanged. The time lies near the middle of the year, so no time zone
  // moves it into another one.
  const FILETIME original = makeFileTime(133000000000000000ull);  // a day in 2022, whole milliseconds
  wxDateTime local;
  fileTimeToDateTime(original, local);
  ASSERT_TRUE(local.IsValid());
  EXPECT_EQ(local.GetYear(), 2022);
  FILETIME back{};
  dateTimeToFileTime(local, back);
  EXPECT_EQ(fileTimeValue(back), fileTimeValue(original));

  // The start value of 42 shows that a rejected date leaves the output as it was.
  FILETIME untouched = makeFileTime(42);
  dateTimeToFileTime(wxDateTime(1, wxDateTime::Jan, 1500), untouched);  // before 1601: rejected
  EXPECT_EQ(fileTimeValue(untouched), 42u);
}

class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = guiTestRoot() + "/bin";
    marker_ = guiTestRoot() + "/opened";
    std::filesystem::create_directories(bin_);
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // is made executable.
    std::ofstream(bin_ + "/xdg-open") << "#!/bin/sh\ntouch " << marker_ << "\n";
    std::filesystem::permissions(bin_ + "/xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string before PATH changes, so that TearDown can put the old text back.
    path_ = std::getenv("PATH");
    setenv("PATH", (bin_ + ":" + path_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", path_.c_str(), 1); }
  std::string bin_, marker_, path_;
};

TEST_F(ShellOpen, AMissingPathAnswersTwoWithItsMessageAndStartsNothing) {
  CapturedBoxes boxes(wxOK);
  EXPECT_EQ(shellOpen(nullptr, wxString(guiTestRoot() + "/no such file.txt")), 2);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The specified file was not found.");
  EXPECT_EQ(boxes.boxes[0].caption, "Error");
  EXPECT_EQ(boxes.boxes[0].style, wxOK | wxICON_ERROR);
  // Time that must pass: a program started in spite of the error would have made its mark.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

// Run as another account, since root reaches every file.
TEST_F(ShellOpen, AccessDeniedIsRetriedOnceAndShownOnce) {
  const std::string locked = guiTestRoot() + "/locked";
  std::filesystem::create_directories(locked);
  std::ofstream(locked + "/file.txt") << "x";
  // Without any permission on the folder, another account cannot reach the file inside, whatever
  // the file's own permissions are.
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  otheraccount::openToOthers(guiTestRoot(), guiTestRoot());
  const int result = otheraccount::run([&locked] {
    CapturedBoxes boxes(wxOK);
    // Each failed check returns its own number, so the result tells which one it was, and 0 means
    // that all of them held.
    if (shellOpen(nullptr, wxString(locked + "/file.txt")) != 5) return 1;
    if (boxes.boxes.size() != 1u) return 2;
    return boxes.boxes[0].text == "The operating system denied access to the specified file." ? 0 : 3;
  });
  // Given back before the check, so that the folder can be entered and removed again.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  EXPECT_EQ(result, 0) << "1: not answered 5; 2: not one message box; 3: another message";
}
