#pragma once
// The program's log: an HTML pane to which any thread adds lines through the posters of
// LogPosting.h. When the page grows beyond the line limit (in vertical scroll units), its
// text is dumped to a file of its own in the dump folder and the page is replaced by a notice;
// the dump files are deleted when the window is destroyed. A dump that cannot be written keeps
// the page and adds a brown line saying why.
#include <atomic>
#include <vector>

#include <wx/html/htmlwin.h>

class OutputWindow : public wxHtmlWindow {
 public:
  explicit OutputWindow(wxWindow* parent);
  ~OutputWindow() override;

  std::atomic<bool> closing{false};  // set by the close event; posters then drop their lines
  int lineLimit = 1000;              // vertical scroll units before the page is dumped
  wxString dumpFolder;               // Windows form
  std::vector<wxString> dumpFiles;   // full names of the dumps written, in order

  void onClear(wxCommandEvent& event);
  void onLine(wxCommandEvent& event);
  void onGrayLine(wxCommandEvent& event);
  void onBrownLine(wxCommandEvent& event);
  void onClose(wxCloseEvent& event);
  void onCopyAll(wxCommandEvent& event);
  void onCopySelection(wxCommandEvent& event);

  // Dumps the page when it has more vertical scroll units than the line limit.
  void dumpIfFull();
  // The page's height in vertical scroll units.
  int pageScrollUnits() const;

 private:
  void appendLine(const wxString& color, const wxString& text);

  int failedDumpUnits_ = 0;  // page size when a dump last failed; no retry until it grows

  wxDECLARE_EVENT_TABLE();
};
