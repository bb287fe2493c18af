// The find duplicate files dialog: its Look-in entries with and without a folder, its
// initial state, and Find driven through the modal loop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "DupGuiFixture.h"
#include "search/FindAndSelectDialog.h"
#include "search/FindDupFilesDialog.h"
#include "search/FullPathCache.h"

namespace {

// The count carries over between tests in one process, so a test that reads it resets it first.
int beeps = 0;
void countBeep() { ++beeps; }

class FindDupFilesDialogTest : public DupGuiTest {
 protected:
  void SetUp() override {
    drives.file("photos/a.jpg", "x");
    scan();
    // The duplicates dialog beeps through the find and select dialog's hook, so that is the one to
    // replace.
    FindAndSelectDialog::beep = &countBeep;
  }
  void TearDown() override { FindAndSelectDialog::beep = &wxBell; }
  // Returns the entries in display order, so one comparison checks their number, texts and order.
  std::vector<wxString> lookIn(const FindDupFilesDialog& dialog) {
    std::vector<wxString> entries;
    for (unsigned i = 0; i < dialog.lookInChoice->GetCount(); ++i) entries.push_back(dialog.lookInChoice->GetString(i));
    return entries;
  }

  // Collects the message boxes of a test, each as its title, a colon and its text.
  BoxCapture capture;
};

TEST_F(FindDupFilesDialogTest, LookInOffersTheFolderAndFillsItsFullPath) {
  qk::Vertex* photos = store->folder(L"photos");
  ASSERT_EQ(readFullPath(photos, fullPathIndex()), L"");
  FindDupFilesDialog withFolder(frame, &canvas(), photos, {L"*.jpg", L"*.png"});
  EXPECT_EQ(lookIn(withFolder), (std::vector<wxString>{"All disks", "All folders on the current disk", "C:\\photos"}));
  EXPECT_EQ(readFullPath(photos, fullPathIndex()), L"C:\\photos");
  // Unlike the find and select dialog, this one keeps the first entry selected even when a folder
  // is given.
  EXPECT_EQ(withFolder.lookInChoice->GetSelection(), 0);
  EXPECT_EQ(withFolder.findWhatCombo->GetCount(), 2u);
  // The history fills the drop-down list only; the text itself starts empty.
  EXPECT_EQ(withFolder.findWhatCombo->GetValue(), "");

  FindDupFilesDialog without(frame, &canvas(), nullptr, {});
  EXPECT_EQ(lookIn(without), (std::vector<wxString>{"All disks", "All folders on the current disk"}));
  EXPECT_EQ(without.findWhatCombo->GetCount(), 1u) << "one empty entry";
}

TEST_F(FindDupFilesDialogTest, StartsWithEmptyPickersAndFieldsAndItsOwnChecks) {
  FindDupFilesDialog dialog(frame, &canvas(), nullptr, {});
  EXPECT_FALSE(dialog.startDate->GetValue().IsValid());
  EXPECT_FALSE(dialog.endDate->GetValue().IsValid());
  EXPECT_EQ(dialog.minSizeText->GetValue(), "");
  EXPECT_EQ(dialog.maxSizeText->GetValue(), "");
  // The ids matter beyond this check: a text event is routed by its id, and the size field test
  // sends one with 6068.
  EXPECT_EQ(dialog.minSizeText->GetId(), 6068);
  EXPECT_EQ(dialog.maxSizeText->GetId(), 6069);
  const std::pair<wxCheckBox*, bool> checks[] = {{dialog.regExCheck, false},
                                                 {dialog.checksumsCheck, true},
                                                 {dialog.listInOutputCheck, true},
                                                 {dialog.addToDiagramCheck, false},
                                                 {dialog.moreDetailsCheck, false}};
  for (const auto& [box, value] : checks) EXPECT_EQ(box->GetValue(), value) << box->GetLabel();
  EXPECT_EQ(dialog.GetTitle(), "Find Duplicate Files");
  EXPECT_EQ(dialog.GetName(), "dialogBox");
}

// An empty Find what is refused with the box and the dialog stays open; blanks are accepted.
TEST_F(FindDupFilesDialogTest, FindRefusesOnlyAnEmptyText) {
  FindDupFilesDialog dialog(frame, &canvas(), nullptr, {});
  // One step means that both presses of Find fell into the same showing, so the refusal did not
  // end the dialog and open it again.
  int steps = 0;
  ModalPlayer<FindDupFilesDialog> player([&](FindDupFilesDialog& shown) {
    ++steps;
    pressButton(shown, 5100);
    EXPECT_TRUE(shown.IsModal()) << "still open after the box";
    shown.findWhatCombo->SetValue(" ");
    pressButton(shown, 5100);
  });
  EXPECT_EQ(dialog.ShowModal(), 5100);
  EXPECT_EQ(steps, 1);
  ASSERT_EQ(capture.boxes.size(), 1u);
  EXPECT_EQ(capture.boxes[0], L"Find Duplicate Files: Please enter the name of the files that you want to find.\n\nFind What "
                      L"field shall not be empty. You can use wildcard characters '*' and '?'.");
}

// Find what is still empty here and no box appears, so the check for an empty text belongs to Find
// and not to closing the dialog.
TEST_F(FindDupFilesDialogTest, CancelEndsWithTheCancelId) {
  FindDupFilesDialog dialog(frame, &canvas(), nullptr, {});
  ModalPlayer<FindDupFilesDialog> player([](FindDupFilesDialog& shown) { pressButton(shown, 5101); });
  EXPECT_EQ(dialog.ShowModal(), 5101);
  EXPECT_TRUE(capture.boxes.empty());
}

// The size fields follow the find and select dialog's rule; the setters write plain decimals.
TEST_F(FindDupFilesDialogTest, SizeFieldsKeepNumbers) {
  FindDupFilesDialog dialog(frame, &canvas(), nullptr, {});
  beeps = 0;
  // ChangeValue sends no event, so the handler runs just once, through the event built below. With
  // SetValue there would be a second event and the beep count would no longer be exact.
  dialog.minSizeText->ChangeValue("12a");
  wxCommandEvent typed(wxEVT_TEXT, 6068);
  typed.SetString("12a");
  dialog.minSizeText->GetEventHandler()->ProcessEvent(typed);
  EXPECT_EQ(dialog.minSizeText->GetValue(), "12");
  // Position 2 is the end of "12", so typing goes on after the digits that were kept.
  EXPECT_EQ(dialog.minSizeText->GetInsertionPoint(), 2);
  EXPECT_EQ(beeps, 1);
  dialog.setMaxSize(2048);
  EXPECT_EQ(dialog.maxSizeText->GetValue(), "2048");
  // A negative size clears the field. The count is still 1 afterwards, so neither setter call
  // beeped.
  dialog.setMaxSize(-1);
  EXPECT_EQ(dialog.maxSizeText->GetValue(), "");
  EXPECT_EQ(beeps, 1);
}

TEST_F(FindDupFilesDialogTest, Screenshot) {
  if (screenshotFolder() == nullptr) GTEST_SKIP() << "KESTRIX_SCREENSHOT_DIR is not set";
  FindDupFilesDialog dialog(frame, &canvas(), store->folder(L"photos"), {L"*.jpg"});
  // Entry 2 exists only because a folder was passed to the constructor.
  dialog.lookInChoice->SetSelection(2);
  dialog.findWhatCombo->SetValue("*.jpg");
  dialog.Centre(wxBOTH);
  // Shown without a modal loop, because ShowModal would block before the picture could be taken.
  dialog.Show();
  snap("dup-dialog");
  dialog.Hide();
}

}  // namespace
