/*
 * Tests the search's progress window without running a search: a test posts texts and positions to
 * the dialog or closes it, then reads its controls, the cancel flag of the search slot it was
 * given and the log. Posted values travel as queued events, so the controls are read only after
 * the events have been pumped.
 */
#include <gtest/gtest.h>

#include <thread>

#include <wx/gauge.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "SearchWindowSupport.h"
#include "disk/DriveSearchItems.h"
#include "search/SearchProgressDialog.h"

namespace {

class ProgressDialog : public ::testing::Test {
 protected:
  ProgressDialog() : dialog(new SearchProgressDialog(log.frame, &search)) {}
  // The destructor's body runs before the members go, so the dialog is told to close down while
  // the frame and the slot it was given still exist.
  ~ProgressDialog() override { dialog->Destroy(); }

  LogFrame log;
  DriveSearchSlot search;
  SearchProgressDialog* dialog;
};

TEST_F(ProgressDialog, IsACaptionedWindowWithThreeLinesAndAGauge) {
  EXPECT_EQ(dialog->GetTitle(), "Searching...");
  EXPECT_EQ(dialog->GetName(), "SearchProgressDialog");
  // Masking first means that all these style bits must be set, while further bits are allowed.
  EXPECT_EQ(dialog->GetWindowStyleFlag() & (0x2001080 | wxCAPTION), 0x2001080 | wxCAPTION);
  EXPECT_FALSE(dialog->IsShown());
  auto* icon = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName("staticBitmap", dialog));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetBitmap().GetSize(), wxSize(48, 48));
  EXPECT_EQ(dialog->gauge->GetRange(), 200);
  EXPECT_EQ(dialog->gauge->GetValue(), 0);
  EXPECT_TRUE(dialog->line2->HasFlag(wxST_ELLIPSIZE_MIDDLE)) << "a long folder path is shortened in its middle";
  EXPECT_EQ(dialog->line2->GetForegroundColour(), wxColour(80, 80, 80));
  EXPECT_EQ(dialog->line3->GetForegroundColour(), wxColour(140, 140, 140));
}

// Events queued from another thread reach the lines as posted, even after the poster moved on.
TEST_F(ProgressDialog, QueuedEventsSetTheLinesAndTheGauge) {
  dialog->Show();
  std::thread poster([this] {
    std::wstring text = L"C:\\R&D\\first";
    static_cast<SearchProgressTarget*>(dialog)->postText(2, text);
    text = L"changed";
    dialog->postText(1, L"Searching");
    dialog->postText(3, L"hint");
    dialog->postProgress(120);
  });
  // Joining first ensures that all four posts are queued before the single pump delivers them.
  poster.join();
  pumpEvents();
  EXPECT_EQ(dialog->line1->GetLabelText(), "Searching");
  EXPECT_EQ(dialog->line2->GetLabelText(), "C:\\R&D\\first");
  EXPECT_EQ(dialog->line3->GetLabelText(), "hint");
  EXPECT_EQ(dialog->gauge->GetValue(), 120);
  dialog->postProgress(-1);  // moves without a position
  pumpEvents();
  // 30 after 120: the gauge may also go back, and the -1 before it leaves no lasting effect.
  dialog->postProgress(30);
  pumpEvents();
  EXPECT_EQ(dialog->gauge->GetValue(), 30);
}

TEST_F(ProgressDialog, EveryCloseCancelsAndLogsButTheWindowStays) {
  dialog->Show();
  dialog->Close();
  dialog->Close();
  pumpEvents();
  EXPECT_EQ(search.cancel.load(), 1);
  EXPECT_EQ(log.count(L"Search has been canceled"), 2u);
  EXPECT_TRUE(dialog->IsShown());
}

}  // namespace
