#include "diagram/DiskPanelEvents.h"

// The types are made at program start, in this order.
wxDEFINE_EVENT(EVT_SCAN_PULSE, wxCommandEvent);
wxDEFINE_EVENT(EVT_SCAN_TEXT, wxCommandEvent);
wxDEFINE_EVENT(EVT_SCAN_STARTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_SCAN_FINISHED, wxCommandEvent);
wxDEFINE_EVENT(EVT_MAX_DEPTH_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_MAX_SIBLINGS_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_MAX_SIZE_THRESHOLD_CHANGED, wxCommandEvent);

void queuePanelEvent(wxEvtHandler* target, wxEventType type, const wxString& text, int value) {
  auto* event = new wxCommandEvent(type, 0);
  // A deep copy: the caller's string may share its buffer with strings of the calling thread.
  event->SetString(text.Clone());
  event->SetInt(value);
  wxQueueEvent(target, event);
}
