#include "diagram/DiagramEvents.h"

// The types are made at program start, in this order.
wxDEFINE_EVENT(EVT_SELECTION_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FIND_AND_SELECT, wxCommandEvent);
wxDEFINE_EVENT(EVT_FIND_DUP_FILES, wxCommandEvent);
wxDEFINE_EVENT(EVT_AUTO_FADING, wxCommandEvent);
