// The main window's own commands: printing, About, help, settings, showing and hiding panes,
// tool bars and the menu bar, full screen, and the close sequence.
#include <thread>

#include <wx/app.h>
#include <wx/printdlg.h>
#include <wx/prntbase.h>

#include "app/AboutKestrix.h"
#include "app/ExitDialog.h"
#include "app/HelpBook.h"
#include "app/HelpWindow.h"
#include "app/Kestrix.h"
#include "app/KestrixMainFrame.h"
#include "app/KestrixSettingsDialog.h"
#include "app/PaneLinks.h"
#include "app/WindowPlacement.h"
#include "disk/DriveRecord.h"
#include "framework/GuiHelpers.h"
#include "framework/MessageBox.h"
#include "platform/files/Files.h"

namespace {

// Window-level commands run here: printing, dialogs, pane and bar toggling, full screen and
// closing. Printing takes the current page's diagram and the application's shared print data, and
// writes the user's choices back to that data. Closing depends on three members: closing_ blocks a
// second close during the exit wait, nestedLoops_ counts the live NestedLoopGuard objects, and
// closePending_ remembers a close that had to be put off. A close that may proceed first pauses
// the update scans and waits for them, then lets the default handling go on.
constexpr long kFullScreenStyle = wxFULLSCREEN_NOTOOLBAR | wxFULLSCREEN_NOSTATUSBAR | wxFULLSCREEN_NOBORDER |
                                  wxFULLSCREEN_NOCAPTION;

// The drive records of the application's disk store, in the map's order.
std::vector<DriveRecord*> driveRecords() {
  std::vector<DriveRecord*> records;
  if (Kestrix* app = Kestrix::get()) {
    // The store keeps ownership; these plain pointers are valid only while their entries stay in
    // the map.
    for (auto& entry : app->globalData.drives().driveMap) records.push_back(entry.second.get());
  }
  return records;
}

}  // namespace

// --- printing ----------------------------------------------------------------------------------

void KestrixMainFrame::showPrintFailure() {
  // Print() returns false both for an error and for a cancel, and GetLastError() tells the two
  // apart.
  if (wxPrinter::GetLastError() == wxPRINTER_ERROR) {
    showMessageBox("There was a problem printing.\nPerhaps your current printer is not set correctly.", "Printing",
                   wxOK, nullptr);
  } else {
    showMessageBox("Print has been canceled", "Printing", wxOK, nullptr);
  }
}

void KestrixMainFrame::onPrint(wxCommandEvent&) {
  Application* app = Application::get();
  DiskPageLink* page = currentPage();
  if (app == nullptr || app->printData == nullptr || page == nullptr) return;
  wxPrintDialogData dialogData(*app->printData);
  wxPrinter printer(&dialogData);
  DiagramLink* diagram = page->diagram();
  // wxPrinter does not take over the printout, so it is held here and freed on return.
  std::unique_ptr<wxPrintout> printout(diagram->createPrintout());
  if (!printout) return;
  diagram->setPrinting(true);
  if (printer.Print(this, printout.get(), true)) {
    *app->printData = printer.GetPrintDialogData().GetPrintData();
  } else {
    showPrintFailure();
  }
}

void KestrixMainFrame::onPrintPreview(wxCommandEvent&) {
  Application* app = Application::get();
  DiskPageLink* page = currentPage();
  if (app == nullptr || app->printData == nullptr || page == nullptr) return;
  wxPrintDialogData dialogData(*app->printData);
  DiagramLink* diagram = page->diagram();
  // A plain pointer, unlike in onPrint(), because the wxPrintPreview created below takes ownership
  // of both printouts.
  wxPrintout* shown = diagram->createPrintout();
  if (shown == nullptr) return;
  diagram->setPrinting(false);
  auto* preview = new wxPrintPreview(shown, diagram->createPrintout(), &dialogData);
  if (!preview->IsOk()) {
    // Deleting the preview frees its printouts too, so they must not be deleted separately.
    delete preview;
    showMessageBox("There was a problem previewing.\nPerhaps your current printer is not set correctly?",
                   "Previewing", wxOK, nullptr);
    return;
  }
  wxFrame* frame = diagram->createPreviewFrame(preview, this, "Brelvox Kestrix Print Preview",
                                               wxSize(app->printPreviewW, app->printPreviewH),
                                               wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
  if (frame == nullptr) {
    // A preview frame would have taken over the preview; with no frame it still has to be deleted
    // here.
    delete preview;
    return;
  }
  if (auto* previewFrame = dynamic_cast<wxPreviewFrame*>(frame)) {
    // Initialize() creates the canvas and the control bar, so GetControlBar() gives nothing useful
    // before it.
    previewFrame->Initialize();
    // GTK never lays the window out smaller than its tool bar needs (a smaller first layout
    // squeezes the tool bar's buttons below their borders).
    if (wxPreviewControlBar* bar = previewFrame->GetControlBar()) {
      const wxSize least = bar->GetBestSize();
      // The extra 100 pixels leave some page area below the bar: a best size of 600 by 40 gives a
      // minimum of 600 by 140.
      frame->SetMinClientSize(wxSize(least.x, least.y + 100));
    }
  }
  frame->Centre(wxBOTH);
  if (app->printPreviewMaximized != 0) frame->Maximize(true);
  frame->Show(true);
  // A maximized frame is placed by the window manager, so the centred position is applied again
  // just for a normal one.
  if (!frame->IsMaximized()) {
    moveOnceMapped(frame, frame->GetPosition());
  }
}

void KestrixMainFrame::onPageSetup(wxCommandEvent&) {
  Application* app = Application::get();
  // Both records must exist, because the dialog's result is written to each of them to keep them
  // in agreement.
  if (app == nullptr || app->printData == nullptr || app->pageSetupData == nullptr) return;
  wxPageSetupDialog dialog(this, app->pageSetupData);
  dialog.ShowModal();
  *app->printData = dialog.GetPageSetupDialogData().GetPrintData();
  *app->pageSetupData = dialog.GetPageSetupDialogData();
}

// --- About, help, settings ---------------------------------------------------------------------

void KestrixMainFrame::onAbout(wxCommandEvent&) {
  AboutKestrix about(this, aboutDetails != 0);
  about.Centre(wxBOTH);
  about.ShowModal();
}

wxString KestrixMainFrame::helpFilePath() { return helpBookPath(); }

// The book is looked for beside the program, never in the current folder, where anyone could
// have put one.
void KestrixMainFrame::onHelp(wxCommandEvent&) {
  // A help window that is already open is brought to the front instead of opening the book a
  // second time.
  if (raiseTopLevelWindow(helpBookTitle)) return;
  openHelpBook(this, helpFilePath());
}

void KestrixMainFrame::onSettings(wxCommandEvent&) {
  Kestrix* app = Kestrix::get();
  if (app == nullptr) return;
  int result = 0;
  {
    KestrixSettingsDialog dialog(this, app->settings);
    dialog.Centre(wxBOTH);
    result = dialog.ShowModal();
  }
  // The dialog edits app->settings in place and ends with 5100 from its onOK(). With another
  // result nothing is stored and the ignore list is not loaded again.
  if (result != 5100) return;
  app->storeSettings();
  app->globalData.loadIgnoreList();
}

// --- panes, tool bars, menu bar, full screen ---------------------------------------------------

void KestrixMainFrame::togglePane(wxWindow* window) {
  if (window == nullptr) return;
  // The reference matters: Show() has to change the manager's own record, and a copy would leave
  // the layout as it was.
  wxAuiPaneInfo& pane = auiManager.GetPane(window);
  // For a window it does not manage, GetPane() returns a shared invalid entry, which must not be
  // changed.
  if (!pane.IsOk()) return;
  pane.Show(!pane.IsShown());
  auiManager.Update();
}

void KestrixMainFrame::onToggleOutput(wxCommandEvent&) {
  togglePane(resultsPane);
}

void KestrixMainFrame::onTogglePane(wxCommandEvent& event) {
  // Any id other than 6038 selects the properties pane, so a new pane command needs its own case
  // here.
  SelectionPaneLink* link = event.GetId() == 6038 ? contentsPane : propertiesPane;
  togglePane(link != nullptr ? link->window() : nullptr);
}

void KestrixMainFrame::onToggleToolBar(wxCommandEvent& event) {
  wxWindow* const bars[] = {viewToolBar, printToolBar, settingsToolBar, helpToolBar};
  // For example, 6016 gives index 2, the settings bar. Ids outside 6014 to 6017 are ignored.
  const int index = event.GetId() - 6014;
  if (index >= 0 && index < 4) togglePane(bars[index]);
}

void KestrixMainFrame::onToggleMenuBar(wxCommandEvent&) {
  if (GetMenuBar() != nullptr) {
    SetMenuBar(nullptr);  // menuBar keeps the object
  } else {
    SetMenuBar(menuBar);
  }
  // The client area changes with the menu bar, so the docked panes are laid out again.
  auiManager.Update();
}

void KestrixMainFrame::onFullScreen(wxCommandEvent&) {
  const bool full = !IsFullScreen();
  // The style leaves out wxFULLSCREEN_NOMENUBAR, so an attached menu bar stays visible in full
  // screen.
  ShowFullScreen(full, kFullScreenStyle);
  if (viewToolBar != nullptr) {
    viewToolBar->ToggleTool(6018, full);
    viewToolBar->Refresh(false);
  }
  // wxMenu::Check() expects the item to exist, hence the lookup first.
  if (viewMenu != nullptr && viewMenu->FindItem(6018) != nullptr) viewMenu->Check(6018, full);
}

// --- close -------------------------------------------------------------------------------------

KestrixMainFrame::NestedLoopGuard::NestedLoopGuard(KestrixMainFrame& frame) : frame_(frame) {
  ++frame_.nestedLoops_;
}

KestrixMainFrame::NestedLoopGuard::~NestedLoopGuard() {
  // The last guard to go carries out a close that was put off. With two guards alive, the inner
  // one lowers the count to 1 and returns, and the outer one reaches 0 and goes on.
  if (--frame_.nestedLoops_ > 0 || !frame_.closePending_) return;
  frame_.closePending_ = false;
  KestrixMainFrame* frame = &frame_;
  // Deferred so that the code around the guard can unwind before the frame closes. Close(true)
  // sends an event that cannot be vetoed.
  frame_.CallAfter([frame] { frame->Close(true); });
}

// A scan restarted meanwhile may take the completion event, so every slice looks at the
// scan's own flags and asks it to pause again.
void KestrixMainFrame::stopUpdateScans(wxWindow* exitDialog) {
  const std::vector<DriveRecord*> records = driveRecords();
  // All scans are asked to pause before the first wait, so they wind down side by side and not one
  // after another.
  for (DriveRecord* record : records) record->updateScan.pause.exchange(1);
  for (DriveRecord* record : records) {
    DriveGraphUpdateScan& scan = record->updateScan;
    while (!scan.isIdle()) {
      scan.pause.exchange(1);
      int result = 0;
      try {
        result = scan.wait(50);
      } catch (const std::exception&) {
        // A failed wait counts as having no event, so the slice is slept below and the loop does
        // not spin.
        result = -1;
      }
      if (scan.isIdle()) break;
      // Without an event to wait on, the slice is slept.
      if (result != 1) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      auto* progress = new wxCommandEvent(EVT_EXIT_PROGRESS);
      progress->SetInt(-1);
      exitDialog->GetEventHandler()->QueueEvent(progress);
      // Keeps the exit dialog painted during the wait. It also lets a second close request in,
      // which onClose() turns away through closing_.
      wxTheApp->Yield(true);
    }
  }
}

void KestrixMainFrame::onClose(wxCloseEvent& event) {
  if (closing_) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  // Closing now would destroy the frame under code that is still running a nested loop. Both
  // searches are cancelled so that they can end, and the last NestedLoopGuard closes the frame
  // again.
  if (nestedLoops_ > 0) {
    for (DriveRecord* record : driveRecords()) {
      record->search->cancel.exchange(1);
      record->dupSearch->cancel.exchange(1);
    }
    closePending_ = true;
    if (event.CanVeto()) event.Veto();
    return;
  }
  closing_ = true;
  {
    // The block destroys the exit dialog before the close goes on.
    ExitDialog exitDialog;
    exitDialog.Centre(wxBOTH);
    exitDialog.Show();
    exitDialog.Update();
    stopUpdateScans(&exitDialog);
  }
  closing_ = false;
  // Skip() passes the event to the default handling, which destroys the frame.
  event.Skip();
}
