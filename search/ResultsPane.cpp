#include "search/ResultsPane.h"

#include "framework/OutputWindow.h"

namespace {

// Tabs at the bottom, movable and splittable, scroll and window-list buttons, the close
// button on the active tab, no border: the main window's Output notebook.
constexpr long paneStyle = 0x200978;

void consume(wxEvent&) {}

}  // namespace

wxBEGIN_EVENT_TABLE(ResultsPane, wxAuiNotebook)
  EVT_AUINOTEBOOK_PAGE_CHANGED(wxID_ANY, ResultsPane::onPageChanged)
  EVT_AUINOTEBOOK_PAGE_CLOSE(wxID_ANY, ResultsPane::onPageClose)
wxEND_EVENT_TABLE()

ResultsPane::ResultsPane(wxWindow* parent)
    : wxAuiNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, paneStyle) {
  Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSED, &consume);
  Bind(wxEVT_CHILD_FOCUS, &consume);
}

void ResultsPane::onPageChanged(wxAuiNotebookEvent& event) {
  wxWindow* page = event.GetSelection() >= 0 ? GetPage(static_cast<size_t>(event.GetSelection())) : nullptr;
  const long style = GetWindowStyleFlag();
  if (dynamic_cast<OutputWindow*>(page) != nullptr) {
    if ((style & wxAUI_NB_CLOSE_ON_ACTIVE_TAB) != 0) SetWindowStyleFlag(style & ~wxAUI_NB_CLOSE_ON_ACTIVE_TAB);
  } else if ((style & wxAUI_NB_CLOSE_ON_ACTIVE_TAB) == 0) {
    SetWindowStyleFlag(style | wxAUI_NB_CLOSE_ON_ACTIVE_TAB);
  }
}

void ResultsPane::onPageClose(wxAuiNotebookEvent& event) { event.Allow(); }
