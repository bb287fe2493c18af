/*
 * Shows a search's progress without letting its worker threads touch a control: the post methods
 * queue events, and the handlers change the lines and the gauge when the main thread dispatches
 * them. Posted values therefore appear only while that thread handles events. The way back is the
 * search's cancel flag, which onClose sets and the search has to look at itself.
 */
#include "search/SearchProgressDialog.h"

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "disk/DriveSearchItems.h"
#include "framework/DialogControls.h"
#include "framework/LogPosting.h"
#include "resources/Art.h"

wxDEFINE_EVENT(EVT_SEARCH_PROGRESS, wxCommandEvent);
wxDEFINE_EVENT(EVT_SEARCH_TEXT1, wxCommandEvent);
wxDEFINE_EVENT(EVT_SEARCH_TEXT2, wxCommandEvent);
wxDEFINE_EVENT(EVT_SEARCH_TEXT3, wxCommandEvent);

namespace {

// Simple border, close box and tiny caption; with a caption and system menu added, since GTK
// shows a window of those bits alone without decorations, so it could not be closed.
constexpr long dialogStyle = 0x2001080 | wxCAPTION | wxSYSTEM_MENU;

}  // namespace

// The posters set no window id, so the entries match on the event type alone.
wxBEGIN_EVENT_TABLE(SearchProgressDialog, wxDialog)
  EVT_COMMAND(wxID_ANY, EVT_SEARCH_PROGRESS, SearchProgressDialog::onProgress)
  EVT_COMMAND(wxID_ANY, EVT_SEARCH_TEXT1, SearchProgressDialog::onText1)
  EVT_COMMAND(wxID_ANY, EVT_SEARCH_TEXT2, SearchProgressDialog::onText2)
  EVT_COMMAND(wxID_ANY, EVT_SEARCH_TEXT3, SearchProgressDialog::onText3)
  EVT_CLOSE(SearchProgressDialog::onClose)
wxEND_EVENT_TABLE()

SearchProgressDialog::SearchProgressDialog(wxWindow* parent, DriveSearchSlot* search)
    : wxDialog(parent, wxID_ANY, "Searching...", wxDefaultPosition, wxSize(450, 120), dialogStyle,
               "SearchProgressDialog"),
      search(search) {
  SetIcon(artBundle("qk_Search").GetIcon(wxDefaultSize));
  line1 = newProgressLine(this);
  // Shortening in the middle keeps both the start and the end of a long text readable.
  line2 = newProgressLine(this, wxColour(80, 80, 80), wxST_ELLIPSIZE_MIDDLE);
  line3 = newProgressLine(this, wxColour(140, 140, 140));
  gauge = new wxGauge(this, wxID_ANY, 200, wxDefaultPosition, FromDIP(wxSize(200, 6)), wxGA_HORIZONTAL | wxGA_SMOOTH,
                      wxDefaultValidator, "gauge");
  gauge->SetValue(0);
  layOutProgressDialog(*this, {line1, line2}, gauge, line3, true);
  Layout();
}

void SearchProgressDialog::postProgress(int value) {
  // wxQueueEvent takes ownership, so the event must come from new and must not be used once it is
  // queued.
  auto* event = new wxCommandEvent(EVT_SEARCH_PROGRESS);
  event->SetInt(value);
  wxQueueEvent(this, event);
}

void SearchProgressDialog::postText(int line, const std::wstring& text) {
  const wxEventType types[] = {EVT_SEARCH_TEXT1, EVT_SEARCH_TEXT2, EVT_SEARCH_TEXT3};
  if (line < 1 || line > 3) return;
  auto* event = new wxCommandEvent(types[line - 1]);
  event->SetString(wxString(text.c_str(), text.size()));
  wxQueueEvent(this, event);
}

void SearchProgressDialog::onProgress(wxCommandEvent& event) {
  // Positions run from 0 to 200, the range the constructor gives the gauge.
  if (event.GetInt() < 0) {
    gauge->Pulse();
  } else {
    gauge->SetValue(event.GetInt());
  }
}

void SearchProgressDialog::onText1(wxCommandEvent& event) { line1->SetLabelText(event.GetString()); }

void SearchProgressDialog::onText2(wxCommandEvent& event) { line2->SetLabelText(event.GetString()); }

void SearchProgressDialog::onText3(wxCommandEvent& event) { line3->SetLabelText(event.GetString()); }

void SearchProgressDialog::onClose(wxCloseEvent&) {
  // The close event is neither skipped nor answered with Destroy, so the search can go on posting
  // here until it has noticed the flag.
  if (search != nullptr) search->cancel.exchange(1);
  logLine("Search has been canceled");
}
