#pragma once
// The help book: our own HTML pages with a project file ("Kestrix.hhp", naming its contents
// "Kestrix.hhc" and index "Kestrix.hhk"), kept in "KestrixHelp" beside the program and shown
// in the program's own window titled "Kestrix Help": contents, index and search beside the
// page. Nothing is opened in a browser.
#include <wx/string.h>

class wxFrame;
class wxWindow;

// The window's title, which the help command looks for to raise an open book.
extern const char* const helpBookTitle;

// The book beside the running program: "<program's folder>/KestrixHelp/Kestrix.hhp".
wxString helpBookPath();

// Opens the book in a new window titled helpBookTitle, owned by parent (it closes with it),
// shows it and returns it. A project file that is missing or cannot be read as a book opens
// nothing: an error box names the file, and the answer is null.
wxFrame* openHelpBook(wxWindow* parent, const wxString& projectFile);
