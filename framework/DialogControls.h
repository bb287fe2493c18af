#pragma once
// The controls the dialogs build alike: labels, check boxes, date pickers, and the one layout
// of the progress dialogs (the program's icon beside text lines and a gauge).
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxCheckBox;
class wxDatePickerCtrl;
class wxDialog;
class wxGauge;
class wxStaticText;
class wxWindow;

// A static text named "staticText".
wxStaticText* newLabel(wxWindow* parent, const wxString& text);
// A check box named "check", set to `value`.
wxCheckBox* newCheckBox(wxWindow* parent, const wxString& text, bool value);
// An empty date picker (no bound) from 1 January 1980 on, named "datectrl".
wxDatePickerCtrl* newDatePicker(wxWindow* parent);

// A progress dialog's text line: 200 pixels wide, never resized to its text, in `colour` when
// it is valid; `extraStyle` is added to the text's style.
wxStaticText* newProgressLine(wxWindow* parent, const wxColour& colour = wxNullColour, long extraStyle = 0);
// Lays out a progress dialog: the program's 48-pixel icon at the left; right of it the lines
// above the gauge, the gauge, and the line below it (none when null), with the dialog's gaps.
// `stretchText` lets the text column take the width the dialog has beyond its content.
void layOutProgressDialog(wxDialog& dialog, const std::vector<wxWindow*>& aboveGauge, wxGauge* gauge,
                          wxWindow* belowGauge, bool stretchText);
