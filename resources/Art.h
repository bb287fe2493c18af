#pragma once
// The program's icons by art id. An art id is "qk_" + a name ("qk_Print"); its resource is the
// embedded icon whose name is the art id in upper case ("QK_PRINT"), so the look-up ignores case.
#include <wx/bmpbndl.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// The icon's SVG text, or null when the program has no icon of that id.
const char* artSvg(const wxString& artId);

// The icon at the given default size; an empty bundle when there is none (no message).
wxBitmapBundle artBundle(const wxString& artId, const wxSize& size = wxSize(16, 16));

// The icon as a bitmap of the given size; wxNullBitmap when there is none.
wxBitmap artBitmap(const wxString& artId, const wxSize& size = wxSize(16, 16));
