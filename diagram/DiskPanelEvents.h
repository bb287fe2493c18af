#pragma once
// The events that reach a drive's page from other threads and from the settings dialog. Each is
// a command event with the id 0, queued to the page and handled on the main thread:
// - EVT_SCAN_PULSE: the drive's update scan is working; the gauge moves.
// - EVT_SCAN_TEXT: the folder being rescanned, or "Stopping..."; the event's text.
// - EVT_SCAN_STARTED, EVT_SCAN_FINISHED: an update scan of the drive began or ended.
// - EVT_MAX_DEPTH_CHANGED, EVT_MAX_SIBLINGS_CHANGED, EVT_MAX_SIZE_THRESHOLD_CHANGED: a new
//   maximum of the depth, width or size limit; the event's integer.
#include <wx/event.h>

wxDECLARE_EVENT(EVT_SCAN_PULSE, wxCommandEvent);
wxDECLARE_EVENT(EVT_SCAN_TEXT, wxCommandEvent);
wxDECLARE_EVENT(EVT_SCAN_STARTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_SCAN_FINISHED, wxCommandEvent);
wxDECLARE_EVENT(EVT_MAX_DEPTH_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_MAX_SIBLINGS_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_MAX_SIZE_THRESHOLD_CHANGED, wxCommandEvent);

// Queues a command event of the type (id 0) with the text and integer to the target; the
// target's thread handles it. Safe from any thread: the text is copied for the target.
void queuePanelEvent(wxEvtHandler* target, wxEventType type, const wxString& text = wxString(), int value = 0);
