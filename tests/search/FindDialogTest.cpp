/*
 * Checks the folder search dialog at two levels: its static size-text check alone, and live
 * dialogs built on a test frame. The live tests share a fixture that swaps the dialog's static
 * beep hook for a counter while a test runs. Where an answer is needed, a player acts on the shown
 * dialog and has to end it, because the modal call does not return before that.
 */
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/textctrl.h>

#include "SearchWindowSupport.h"
#include "diagram/DiagramFixture.h"
#include "search/FindAndSelectDialog.h"
#include "search/FullPathCache.h"

namespace {

struct SizeTextCase {
  const char* text;
  bool valid;
  const char* repaired;
};

class SizeText : public ::testing::TestWithParam<SizeTextCase> {};

TEST_P(SizeText, FollowsTheUnsignedConversion) {
  // Starts from a marker text, so the valid cases, which expect an empty result, also prove that
  // the check clears its output on success.
  wxString repaired = "?";
  EXPECT_EQ(FindAndSelectDialog::checkSizeText(GetParam().text, repaired), GetParam().valid);
  EXPECT_EQ(repaired, wxString(GetParam().repaired));
  if (!GetParam().valid) {
    wxString again;
    EXPECT_TRUE(FindAndSelectDialog::checkSizeText(repaired, again)) << "the repaired text is valid";
  }
}

// A minus sign wraps in unsigned 32 bits: "-5a" is refused at the letter, and its repaired text is
// 4294967296 - 5 = 4294967291. The largest value accepted is 4294967295; one more overflows and
// leaves nothing to keep, just like a text without digits. An empty text is valid, a lone blank is
// not.
INSTANTIATE_TEST_SUITE_P(
    FindDialog, SizeText,
    ::testing::Values(SizeTextCase{"", true, ""}, SizeTextCase{"12", true, ""}, SizeTextCase{"  7", true, ""},
                      SizeTextCase{"+3", true, ""}, SizeTextCase{"-5", true, ""},
                      SizeTextCase{"4294967295", true, ""}, SizeTextCase{"12a", false, "12"},
                      SizeTextCase{"-5a", false, "4294967291"}, SizeTextCase{"x", false, ""},
                      SizeTextCase{" ", false, ""}, SizeTextCase{"-", false, ""},
                      SizeTextCase{"4294967296", false, ""}, SizeTextCase{"99999999999999999999x", false, ""}));

int beeps = 0;
void countBeep() { ++beeps; }

class FindDialog : public DiagramTest {
 protected:
  // The hook is static and outlives each dialog, so the destructor has to put the real bell back.
  FindDialog() { FindAndSelectDialog::beep = &countBeep; }
  ~FindDialog() override { FindAndSelectDialog::beep = &wxBell; }
  // Shows the dialog modally; `play` ends it. The dialog's result.
  int runModal(FindAndSelectDialog& dialog, std::function<void(FindAndSelectDialog&)> play) {
    // The player must exist before ShowModal, which blocks until the player ends the dialog.
    ModalPlayer<FindAndSelectDialog> player(std::move(play));
    return dialog.ShowModal();
  }
};

TEST_F(FindDialog, SizeFieldsKeepNumbersWithABeep) {
  FindAndSelectDialog dialog(frame_, nullptr, nullptr, {});
  struct Typed {
    const char* text;
    const char* shown;
    int beeps;
  };
  for (const Typed& typed : {Typed{"12a", "12", 1}, Typed{"-5", "-5", 0}, Typed{"x", "", 1}, Typed{"", "", 0}}) {
    for (wxTextCtrl* field : {dialog.minSize, dialog.maxSize}) {
      beeps = 0;
      // SetValue sends a text event, unlike ChangeValue, so the repair has already run when the
      // next line reads the field.
      field->SetValue(typed.text);
      EXPECT_EQ(field->GetValue(), typed.shown) << typed.text;
      EXPECT_EQ(beeps, typed.beeps) << typed.text;
      if (typed.beeps != 0) {
        EXPECT_EQ(field->GetInsertionPoint(), field->GetLastPosition()) << typed.text;
      }
    }
  }
  // A negative size means no bound and shows as an empty field.
  dialog.setMinSize(-1);
  dialog.setMaxSize(2097152);
  EXPECT_EQ(dialog.minSize->GetValue(), "");
  EXPECT_EQ(dialog.maxSize->GetValue(), "2097152");
}

TEST_F(FindDialog, StartsEmptyWithTheHistoryAndTwoPlacesWithoutAFolder) {
  FindAndSelectDialog dialog(frame_, nullptr, nullptr, {"*.tmp", "cache"});
  EXPECT_EQ(dialog.GetTitle(), "Find & Select Folders");
  EXPECT_EQ(dialog.GetName(), "dialogBox");
  EXPECT_EQ(dialog.getFindWhat(), "");
  ASSERT_EQ(dialog.findWhat->GetCount(), 2u);
  EXPECT_EQ(dialog.findWhat->GetString(0), "*.tmp");
  EXPECT_EQ(dialog.lookIn->GetCount(), 2u);
  EXPECT_EQ(dialog.lookIn->GetSelection(), 0);
  EXPECT_EQ(dialog.lookAt->GetCount(), 3u);
  EXPECT_EQ(dialog.lookAt->GetSelection(), 0);
  EXPECT_FALSE(dialog.startDate->GetValue().IsValid());
  EXPECT_FALSE(dialog.endDate->GetValue().IsValid());
  FindAndSelectDialog empty(frame_, nullptr, nullptr, {});
  EXPECT_EQ(empty.findWhat->GetCount(), 1u) << "one empty entry";
}

TEST_F(FindDialog, AFolderIsTheThirdPlaceWithItsPathBuilt) {
  qk::Vertex* folder = this->folder(L"Users\\ann", 100);
  DiskGraphView& view = canvas(3, 5, 0);
  const std::uint64_t fullPath = data_.schema().propertyIndex[PropertySchema::vertexFullPath];
  // The path must still be empty here, or the last check could not show that building the dialog
  // filled it in.
  ASSERT_EQ(readFullPath(folder, fullPath), L"");
  FindAndSelectDialog dialog(frame_, &view, folder, {});
  ASSERT_EQ(dialog.lookIn->GetCount(), 3u);
  EXPECT_EQ(dialog.lookIn->GetSelection(), 2);
  EXPECT_EQ(dialog.lookIn->GetString(2), "C:\\Users\\ann");
  EXPECT_EQ(readFullPath(folder, fullPath), L"C:\\Users\\ann");
}

TEST_F(FindDialog, FindNeedsATextCancelAndTheCloseBoxGive5101) {
  BoxCapture boxes;
  FindAndSelectDialog dialog(frame_, nullptr, nullptr, {});
  const int found = runModal(dialog, [&boxes](FindAndSelectDialog& shown) {
    pressButton(shown, 5100);  // empty: refused with a box, the dialog stays
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(shown.IsModal());
    shown.findWhat->SetValue(" ");
    pressButton(shown, 5100);
  });
  EXPECT_EQ(found, 5100);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0], L"Find & Select Folders: Please enter the name of the file or folder you want to find.\n\n"
                            L"Find What field shall not be empty. You can use wildcard characters '*' and '?'.");
  // Ending a modal dialog hides it without destroying it, so the same object can be shown again
  // for both ways of cancelling.
  EXPECT_EQ(runModal(dialog, [](FindAndSelectDialog& shown) { pressButton(shown, 5101); }), 5101);
  EXPECT_EQ(runModal(dialog, [](FindAndSelectDialog& shown) { shown.Close(); }), 5101);
}

}  // namespace
