#pragma once
// The files the log pane dumps its text into.
#include <wx/string.h>

// Writes `text` (UTF-8) to a new file in `folder` (Windows form) named "qel_" + seconds +
// ".log", or "qel_" + seconds + "_" + n + ".log" when that name is taken. The file is created
// exclusively (never over an existing file or through a link) with mode 0600. True with the
// file's full name (Windows form); false with the reason in `error` and no file left behind.
bool writeLogDump(const wxString& folder, const wxString& text, long long seconds, wxString& fileName,
                  wxString& error);

// Deletes a dump file; a file that is already gone is skipped.
void deleteLogDump(const wxString& fileName);
