#pragma once
// SearchProgressDialog: the small modeless window shown while a folder or duplicate search
// runs. The searches reach it only through the four queued event types below (SearchProgress-
// Target's posters queue them; each event carries its own copy of the text); the launcher
// also sets its lines and gauge directly on the main thread. Closing it is how the user
// cancels: the search's cancel flag is set and the log says so; the window stays until the
// launcher destroys it after the run.
#include <wx/dialog.h>
#include <wx/event.h>

#include "search/SearchProgressTarget.h"

class DriveSearchSlot;
class wxGauge;
class wxStaticText;

// Integer payload: below 0 the gauge moves without a position, otherwise its position.
wxDECLARE_EVENT(EVT_SEARCH_PROGRESS, wxCommandEvent);
// String payloads: text lines 1 (the stage), 2 (the folder being tested) and 3 (a hint).
wxDECLARE_EVENT(EVT_SEARCH_TEXT1, wxCommandEvent);
wxDECLARE_EVENT(EVT_SEARCH_TEXT2, wxCommandEvent);
wxDECLARE_EVENT(EVT_SEARCH_TEXT3, wxCommandEvent);

class SearchProgressDialog : public wxDialog, public SearchProgressTarget {
 public:
  // Builds the window, not shown; `search` is the running search that closing cancels.
  SearchProgressDialog(wxWindow* parent, DriveSearchSlot* search);

  // Any thread: queue an event to this dialog.
  void postProgress(int value) override;
  void postText(int line, const std::wstring& text) override;

  void onProgress(wxCommandEvent& event);
  void onText1(wxCommandEvent& event);
  void onText2(wxCommandEvent& event);
  void onText3(wxCommandEvent& event);
  // Sets the search's cancel flag and logs "Search has been canceled"; the window stays.
  void onClose(wxCloseEvent& event);

  wxStaticText* line1 = nullptr;
  wxStaticText* line2 = nullptr;
  wxStaticText* line3 = nullptr;
  wxGauge* gauge = nullptr;
  DriveSearchSlot* search;

  wxDECLARE_EVENT_TABLE();
};
