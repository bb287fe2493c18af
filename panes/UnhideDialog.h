#pragma once
// UnhideDialog: lists the folders hidden from one diagram, with their sizes, and shows
// chosen ones, or every hidden folder of the drive, in the diagram again. Run modally over
// the main window for the current page's canvas; the caller destroys it after run.
#include <vector>

#include <wx/dialog.h>

class DiskGraphView;
class wxListCtrl;

class UnhideDialog : public wxDialog {
 public:
  // The "Unhide All" button's identifier.
  static constexpr int unhideAllId = 6067;

  // The canvas is not owned; when it goes first, canvasClosing lets go of it.
  UnhideDialog(wxWindow* parent, DiskGraphView* canvas);
  ~UnhideDialog() override;
  UnhideDialog(const UnhideDialog&) = delete;
  UnhideDialog& operator=(const UnhideDialog&) = delete;

  // The canvas is about to be destroyed with its page: every dialog over it empties its
  // list, forgets the canvas and ends with Cancel; its buttons then change nothing.
  static void canvasClosing(DiskGraphView* canvas);

  // Lists the hidden folders, centres the dialog and shows it modally; true when it ended
  // with OK.
  bool run();
  // One row per entry of the canvas's hidden list, in its order: name, full path, and the
  // size texts of Size + SubtreeSize, Size and SubtreeSize; each row's data is the folder.
  void fillList();

  // OK unhides the selected rows (none: nothing) and ends the dialog; Cancel ends it.
  virtual void onOK(wxCommandEvent& event);
  virtual void onCancel(wxCommandEvent& event);
  // "Unhide": the selected rows, with a box when there are none; the dialog stays open.
  virtual void onUnhide(wxCommandEvent& event);
  // "Unhide All": every folder of the drive, listed or not; ends the dialog with OK.
  virtual void onUnhideAll(wxCommandEvent& event);
  // Clears Hidden on the selected rows' folders, rebuilds the diagram and removes those
  // rows; with no row selected only warns (when asked).
  virtual void unhideSelected(bool warn);
  virtual wxListCtrl* createList();

  wxListCtrl* list = nullptr;
  DiskGraphView* diagram = nullptr;

 private:
  void rebuildDiagram();
  // The dialogs that exist now.
  static std::vector<UnhideDialog*>& live();

  wxDECLARE_EVENT_TABLE();
};
