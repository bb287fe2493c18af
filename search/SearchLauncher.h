#pragma once
// The launcher of a drive page's two searches (find and select folders, find duplicate files),
// on the main thread. It asks for the criteria in the modal dialog (preloaded from the settings'
// find part, which takes the answers back, and the "Find what:" history), fills the drive's
// search, runs it on the pool and waits for it behind the modeless progress dialog, then shows
// the outcome: an error box and a brown log line, or the selection and the diagram updated, the
// results in the log and a result tab in the main window's results notebook.
//
// While it waits, in 150 ms slices that handle every pending event (and serve the search's
// requests to the main thread at once), every window but the progress dialog is disabled, the
// busy cursor is shown, and it holds the main window's NestedLoopGuard: a close of the main
// window meanwhile cancels the searches and goes through once the launcher has returned.
// A launch while the drive's update scan or one of its searches runs does nothing.
//
// The drive page reaches the launcher through the hooks of its DiagramHost, which the program
// installs (installSearchLaunchers).
#include <functional>

class DiagramHost;
class DiskPanel;
class SearchProgressDialog;
class wxCommandEvent;

// The launches; the event's client data is the folder to search (a qk::Vertex*), or null.
void launchFindAndSelect(DiskPanel& page, wxCommandEvent& event);
void launchFindDuplicateFiles(DiskPanel& page, wxCommandEvent& event);

// Makes the two launches the host's search launchers.
void installSearchLaunchers(DiagramHost& host);

// Test seam: called on the main thread after every slice of the wait that timed out, with the
// number of such slices so far and the progress dialog (its hint already set at the 20th).
// Null removes it.
using SearchWaitObserver = std::function<void(int timeouts, SearchProgressDialog& progress)>;
void setSearchWaitObserverForTests(SearchWaitObserver observer);
