#pragma once
// Helpers shared by the windows: size texts, message boxes, button rows.
#include <vector>

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/sizer.h>
#include <wx/string.h>

#include "platform/base/Types.h"

// A file time (UTC) as local date and time; the current local time when it cannot be converted.
void fileTimeToDateTime(const FILETIME& fileTime, wxDateTime& dateTime);
// A local date and time as a file time (UTC); `fileTime` is left unchanged when the system
// rejects the date.
void dateTimeToFileTime(const wxDateTime& dateTime, FILETIME& fileTime);

// " bytes" up to 1024 bytes, " KB" up to 1 MB, " MB" up to 0.1 GB, " GB" above, computed in
// single precision with `precision` decimals; below 2 GB a precision of 0 becomes 1.
wxString formatSize(ULONGLONG bytes, int precision);

// Shows the text of the calling thread's last error in a message box with the caption and
// an error icon, without parent.
void showLastError(const wxString& caption);

// Yes/No questions before deleting; the answer (wxYES or wxNO).
int confirmDeleteFolders(size_t count, bool toRecycleBin, wxWindow* parent);
int confirmDeleteItems(size_t count, bool toRecycleBin, wxWindow* parent);
// True when the user answers Yes to unhiding a hidden folder.
bool confirmUnhide(const wxString& caption, wxWindow* parent);

// One row of buttons (window name "button"), one per id with the label of the same position,
// in a flexible grid sizer with gaps of 5 between spacers of 5. The buttons are appended to
// `buttons` in order. The caller owns the returned sizer until it is given to a window.
wxSizer* createButtonRow(wxWindow* parent, const std::vector<int>& ids, const std::vector<wxString>& labels,
                         std::vector<wxButton*>& buttons);

// Opens the path with the shell's default verb; on access denied tries once more with "runas".
// Results 2-32 with a known text are shown in an error box captioned "Error". The shell's result.
int shellOpen(wxWindow* parent, const wxString& path);
