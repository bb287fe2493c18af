#pragma once
// The events the diagram queues to the main window. Each is a command event whose client data
// carries the payload:
// - EVT_SELECTION_CHANGED: the diagram's selection changed; the renderer that changed.
// - EVT_FIND_AND_SELECT, EVT_FIND_DUP_FILES: a search asked for from the diagram's context
//   menu; the folder vertex the menu was opened on (the search starts there).
// - EVT_AUTO_FADING: the diagram was rebuilt or a folder moved, so its fading is due; the
//   renderer.
// Queued events may be posted from any thread; they are handled on the main thread.
#include <wx/event.h>

wxDECLARE_EVENT(EVT_SELECTION_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_FIND_AND_SELECT, wxCommandEvent);
wxDECLARE_EVENT(EVT_FIND_DUP_FILES, wxCommandEvent);
wxDECLARE_EVENT(EVT_AUTO_FADING, wxCommandEvent);
