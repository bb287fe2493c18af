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
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "DupGuiFixture.h"
#include "framework/MessageBox.h"
#include "search/FindDupFilesDialog.h"
#include "search/FullPathCache.h"

namespace {

// Runs `step` inside the modal loop of every dialog shown meanwhile.
class ModalDriver : public wxModalDialogHook {
 public:
  explicit ModalDriver(std::function<void(wxDialog*)> step) : step_(std::move(step)) { Register(); }
  ~ModalDriver() override { Unregister(); }

 protected:
  int Enter(wxDialog* dialog) override {
    dialog->CallAfter([this, dialog] { step_(dialog); });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<void(wxDialog*)> step_;
};

void click(wxDialog* dialog, int id) {
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(dialog->FindWindow(id));
  dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(event);
}

class FindDupFilesDialogTest : public DupGuiTest {
 protected:
  void SetUp() override {
    drives.file("photos/a.jpg", "x");
    scan();
    setMessageBoxHook([this](const wxString& text, const wxString& caption, long, wxWindow*) {
      boxes.push_back((caption + ": " + text).ToStdWstring());
      return wxOK;
    });
  }
  void TearDown() override { setMessageBoxHook(nullptr); }
  std::vector<wxString> lookIn(const FindDupFilesDialog& dialog) {
    std::vector<wxString> entries;
    for (unsigned i = 0; i < dialog.lookInChoice->GetCount(); ++i) entries.push_back(dialog.lookInChoice->GetString(i));
    return entries;
  }

  std::vector<std::wstring> boxes;
};

TEST_F(FindDupFilesDialogTest, LookInOffersTheFolderAndFillsItsFullPath) {
  qk::Vertex* photos = store->folder(L"photos");
  ASSERT_EQ(readFullPath(photos, fullPathIndex()), L"");
  FindDupFilesDialog withFolder(frame, &canvas(), photos, {L"*.jpg", L"*.png"});
  EXPECT_EQ(lookIn(withFolder), (std::vector<wxString>{"All disks", "All folders on the current disk", "C:\\photos"}));
  EXPECT_EQ(readFullPath(photos, fullPathIndex()), L"C:\\photos");
  EXPECT_EQ(withFolder.lookInChoice->GetSelection(), 0);
  EXPECT_EQ(withFolder.findWhatCombo->GetCount(), 2u);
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
  int steps = 0;
  ModalDriver driver([&](wxDialog* shown) {
    ++steps;
    click(shown, 5100);
    EXPECT_TRUE(shown->IsModal()) << "still open after the box";
    dialog.findWhatCombo->SetValue(" ");
    click(shown, 5100);
  });
  EXPECT_EQ(dialog.ShowModal(), 5100);
  EXPECT_EQ(steps, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], L"Find Duplicate Files: Please enter the name of the files that you want to find.\n\nFind What "
                      L"field shall not be empty. You can use wildcard characters '*' and '?'.");
}

TEST_F(FindDupFilesDialogTest, CancelEndsWithTheCancelId) {
  FindDupFilesDialog dialog(frame, &canvas(), nullptr, {});
  ModalDriver driver([](wxDialog* shown) { click(shown, 5101); });
  EXPECT_EQ(dialog.ShowModal(), 5101);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FindDupFilesDialogTest, Screenshot) {
  if (screenshotFolder() == nullptr) GTEST_SKIP() << "KESTRIX_SCREENSHOT_DIR is not set";
  FindDupFilesDialog dialog(frame, &canvas(), store->folder(L"photos"), {L"*.jpg"});
  dialog.lookInChoice->SetSelection(2);
  dialog.findWhatCombo->SetValue("*.jpg");
  dialog.Centre(wxBOTH);
  dialog.Show();
  snap("dup-dialog");
  dialog.Hide();
}

}  // namespace
