/*
 * Builds the deletion progress dialog under a temporary frame and checks its first state, finding
 * the controls by window name. It then drives the dialog as a deletion loop would, setting the
 * gauge's range before stepping its value, and destroys both windows.
 */
#include "diagram/DeletionProgressDialog.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "PanelTestSupport.h"

namespace {

TEST(DeletionProgressDialog, ShowsTheIconAnEmptyTextAndAGaugeAtZero) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "main");
  auto* dialog = new DeletionProgressDialog(frame);
  EXPECT_EQ(dialog->GetParent(), frame);
  EXPECT_EQ(dialog->GetTitle(), "Deleting...");
  EXPECT_EQ(dialog->GetName(), "DeletionProgressDialog");
  EXPECT_EQ(dialog->GetWindowStyleFlag() & 0x2001080, 0x2001080);
  auto* icon = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName("staticBitmap", dialog));
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->GetBitmap().IsOk());
  EXPECT_EQ(icon->GetBitmap().GetSize(), wxSize(48, 48));
  ASSERT_EQ(wxWindow::FindWindowByName("staticText", dialog), dialog->text);
  EXPECT_TRUE(dialog->text->GetLabel().empty());
  ASSERT_EQ(wxWindow::FindWindowByName("gauge", dialog), dialog->gauge);
  EXPECT_EQ(dialog->gauge->GetRange(), 200);
  EXPECT_EQ(dialog->gauge->GetValue(), 0);

  // As a deleter of 31 folders uses it: shown without waiting, range set, a value per item.
  dialog->CentreOnParent();
  dialog->Show();
  dialog->Update();
  dialog->gauge->SetRange(31);
  // The values run from 0 to 30, so the gauge ends one short of its range of 31.
  for (int i = 0; i < 31; ++i) dialog->gauge->SetValue(i);
  EXPECT_EQ(dialog->gauge->GetValue(), 30);
  pumpEvents();
  dialog->Destroy();
  frame->Destroy();
  // Destroying a top-level window is deferred, so events are pumped again to let the deletions
  // happen.
  pumpEvents();
}

}  // namespace
