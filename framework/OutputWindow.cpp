/*
 * Shows log lines as HTML and keeps the page from growing without limit. Queued log events arrive
 * in the handlers, which pass a colour and the text to appendLine. Before each line is added,
 * dumpIfFull checks the page height and, past the limit, moves the text to a file and starts a
 * fresh page. The dump files are remembered and deleted with the window.
 */
#include "framework/OutputWindow.h"

#include <ctime>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "framework/LogDump.h"
#include "framework/LogPosting.h"

namespace {

constexpr int kClearCommand = 6032;
constexpr int kCopyAllCommand = 6033;
constexpr int kCopySelectionCommand = 6034;

constexpr int kScrollStep = 16;  // the HTML window's scroll unit in pixels

const char* const kEmptyPage = "<html><body></body></html>";

}  // namespace

wxBEGIN_EVENT_TABLE(OutputWindow, wxHtmlWindow)
  EVT_COMMAND(wxID_ANY, EVT_LOG_CLEAR, OutputWindow::onClear)
  EVT_COMMAND(wxID_ANY, EVT_LOG_LINE, OutputWindow::onLine)
  EVT_COMMAND(wxID_ANY, EVT_LOG_GRAY_LINE, OutputWindow::onGrayLine)
  EVT_COMMAND(wxID_ANY, EVT_LOG_BROWN_LINE, OutputWindow::onBrownLine)
  EVT_CLOSE(OutputWindow::onClose)
  EVT_MENU(kClearCommand, OutputWindow::onClear)
  EVT_MENU(kCopyAllCommand, OutputWindow::onCopyAll)
  EVT_MENU(kCopySelectionCommand, OutputWindow::onCopySelection)
wxEND_EVENT_TABLE()

OutputWindow::OutputWindow(wxWindow* parent)
    : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 100), wxHW_DEFAULT_STYLE, "htmlWindow") {
  SetFonts("Tahoma", "Courier New");
  SetBorders(4);
  wxAcceleratorEntry entries[2];
  entries[0].Set(wxACCEL_CTRL, 'C', kCopySelectionCommand);
  entries[1].Set(wxACCEL_CTRL, WXK_INSERT, kCopySelectionCommand);
  SetAcceleratorTable(wxAcceleratorTable(2, entries));
}

OutputWindow::~OutputWindow() {
  for (const auto& file : dumpFiles) deleteLogDump(file);
}

// Serves both the posted clear event and the menu command. Forgetting the last failure lets the
// next overfull page be dumped at once.
void OutputWindow::onClear(wxCommandEvent&) {
  SetPage(kEmptyPage);
  failedDumpUnits_ = 0;
}

void OutputWindow::onLine(wxCommandEvent& event) {
  appendLine("", event.GetString());
}

void OutputWindow::onGrayLine(wxCommandEvent& event) {
  appendLine("Gray", event.GetString());
}

void OutputWindow::onBrownLine(wxCommandEvent& event) {
  appendLine("Brown", event.GetString());
}

void OutputWindow::onClose(wxCloseEvent&) {
  // Posters check this flag and stop queueing lines. The event isn't skipped, so the window isn't
  // destroyed here.
  closing = true;
}

void OutputWindow::onCopyAll(wxCommandEvent&) {
  if (wxTheClipboard->Open()) {
    // The clipboard takes ownership of the data object, which is therefore not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(ToText()));
    wxTheClipboard->Close();
  }
}

void OutputWindow::onCopySelection(wxCommandEvent&) {
  CopySelection(wxHtmlWindow::Secondary);  // the ordinary clipboard
}

int OutputWindow::pageScrollUnits() const {
  // The page's own height: the virtual size is never smaller than the window.
  const wxHtmlContainerCell* page = GetInternalRepresentation();
  if (page == nullptr) return 0;
  int unitX = 0, unitY = 0;
  GetScrollPixelsPerUnit(&unitX, &unitY);
  if (unitY <= 0) unitY = kScrollStep;
  // Rounds up, so a partly filled unit counts: a height of 33 pixels with a unit of 16 gives 3.
  return (page->GetHeight() + unitY - 1) / unitY;
}

void OutputWindow::appendLine(const wxString& color, const wxString& text) {
  // Must come before the append, so that the new line lands on the fresh page and isn't swept into
  // the dump.
  dumpIfFull();
  const wxString font = color.empty() ? wxString("<FONT SIZE=2>") : "<FONT SIZE=2 COLOR=\"" + color + "\">";
  // The text goes in as markup, so posters have to escape outside text beforehand.
  AppendToPage("<TT>" + font + text + "<BR></FONT></TT>");
  const int units = pageScrollUnits();
  if (units >= 1) {
    // The target lies at or past the end of the page; the toolkit limits it to the last position,
    // which brings the newest line into view.
    Scroll(0, units);
  } else {
    Refresh();
    Update();
  }
}

void OutputWindow::dumpIfFull() {
  const int units = pageScrollUnits();
  // The limit is compared with scroll units, not with counted lines, so a tall or wrapped line
  // uses up more than one.
  if (units <= lineLimit) return;
  // After a failure, the page must grow by another full limit before the next try. With a limit of
  // 1000 and a failure at 1001, the next attempt comes at 2002. Otherwise each new line would try
  // again and add another error.
  if (failedDumpUnits_ > 0 && units <= failedDumpUnits_ + lineLimit) return;
  wxString fileName, error;
  if (!writeLogDump(dumpFolder, ToText(), static_cast<long long>(std::time(nullptr)), fileName, error)) {
    // Keep the page: nothing of it is lost, and the reason is shown once per limit.
    failedDumpUnits_ = units;
    AppendToPage("<TT><FONT SIZE=2 COLOR=\"Brown\">The log could not be dumped in " + htmlEscape(fileName) +
                 ": " + htmlEscape(error) + "<BR></FONT></TT>");
    return;
  }
  failedDumpUnits_ = 0;
  // Recorded only after success, so the destructor deletes just the files that this window wrote.
  dumpFiles.push_back(fileName);
  // Replaces the whole page, whose text is now in the file. The file name is escaped because it is
  // inserted into markup.
  SetPage("<html><body><TT><FONT SIZE=2 COLOR=\"Brown\">Exceeded maximum number of lines allowed.<br>"
          "Truncated part of the log has been dumped in " + htmlEscape(fileName) +
          " temporary file, which will be deleted on exit.<P></FONT></TT></body></html>");
}
