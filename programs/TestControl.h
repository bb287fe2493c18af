#pragma once
// A test seam of the GUI program: with KESTRIX_TEST_CONTROL naming a folder, the program
// looks there every 100 ms for a file "command" (one line), carries it out on the main
// thread through the real windows and their handlers, and answers in a file "reply"
// (written aside and renamed, so a reader never sees half of it). Without the variable
// nothing happens.
//
// Commands, on the disk notebook's selected page:
//   status        "scan <idle 0|1> <never run 0|1>" of the page's drive
//   totals        for every folder the diagram shows, a line
//                 "folder\t<full path>\t<Size + SubtreeSize>\t<sizes current 0|1>\t<the
//                 diagram's total label>\t<the Properties pane's Total for that folder>";
//                 then "shown\t<Path>\t<Total>" as the Properties pane showed them before,
//                 and "contents\t<listed path>" with a line "row\t<name>\t<size>" per row
//   select <path> selects the shown folder at that full path in the diagram, as a click does;
//                 several paths separated by "|" select those folders together
//   rescan        the main frame's "Rescan Disk" command
//   delete <name> selects that row of the Contents pane and presses Shift+Delete in it
//   focus         the class name of the window that has the keyboard focus, or "none"
//   command <id>  queues the main window's menu command of that id (a dialog it opens stays
//                 open after the answer "ok")
//   layout        "toolbar <width its tools need> <its width>" for each tool bar of the page,
//                 then "column <width its widest text needs> <width of it in view>" for each
//                 column of the Contents pane
//   controls      "<x> <y> <width> <height> <name>" on the screen for each shown window on the
//                 page's tool bars, the drive tabs and each shown pane's caption
//   painted       "ok" once the input already delivered has been handled and what it left to
//                 paint is painted (nothing more is repainted)
//   threads       "scan <n>", "checksum <n>", "layout <n>", "writer <n>", "reader <n>": the
//                 threads the scans, the duplicate search's checksums, the force-directed
//                 layout, the cache save and the cache load run on (at most)
// Anything else answers "unknown".

#include <memory>

#include <wx/event.h>

// The seam when KESTRIX_TEST_CONTROL is set, else null; made once the main frame exists and
// destroyed before the application's exit.
std::unique_ptr<wxEvtHandler> startTestControl();
