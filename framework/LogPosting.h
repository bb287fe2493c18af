#pragma once
// The log's custom event types and the posters that any thread may call.
//
// A poster reads the application's main frame once, under the log-target lock, checks it and
// its output window, and queues a command event (id 0, the line as its string) to the window.
// The main frame clears the application's pointer under the same lock first thing in its
// destructor, so a poster never reaches a destroyed frame or window. Lines are dropped
// silently when there is no main frame, no output window, or the window is closing.
//
// The text is HTML: the program's own markup takes effect. Outside text (folder and file
// names, error texts) must go through htmlEscape first.
#include <mutex>

#include <wx/event.h>
#include <wx/string.h>

wxDECLARE_EVENT(EVT_LOG_CLEAR, wxCommandEvent);
wxDECLARE_EVENT(EVT_LOG_LINE, wxCommandEvent);
wxDECLARE_EVENT(EVT_LOG_GRAY_LINE, wxCommandEvent);
wxDECLARE_EVENT(EVT_LOG_BROWN_LINE, wxCommandEvent);

// A normal line. When the application has no main frame yet, waits for it up to 10 x 100 ms;
// once its main frame is gone, the line goes to standard error at once, without its markup.
void logLine(const wxString& text);
// Test seam: replaces the 100 ms wait of logLine (null restores it).
void setLogLineWaitForTests(void (*wait)());
// A gray line (reports on cached data, notices, verbose output); never waits.
void logGrayLine(const wxString& text);
// A brown line (warnings and errors); never waits.
void logBrownLine(const wxString& text);

// "&", "<", ">" and '"' as HTML entities.
wxString htmlEscape(const wxString& text);

// Held by posters while they use the main frame's output window, and by the main frame and
// the application while they clear the pointers to them.
std::mutex& logTargetMutex();

class MainFrame;
// Queues a line of the given type to the frame's output window, unless the frame is no
// longer the application's main frame or the window is gone or closing. Any thread.
void postLogLine(MainFrame* frame, wxEventType type, const wxString& text);
