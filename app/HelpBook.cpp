#include "app/HelpBook.h"

#include <wx/bookctrl.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpwnd.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/treectrl.h>

#include "framework/MessageBox.h"

const char* const helpBookTitle = "Kestrix Help";

namespace {

// The navigation notebook's pages (contents, index, search) keep their first tiny size until
// the notebook is laid out after showing; GTK would lay their lists' scroll bars out in that
// size, below their minimum. They get the notebook's size and their layout first.
// The contents tree opens with its chapters shown.
void prepareNavigation(wxWindow* window) {
  if (auto* book = dynamic_cast<wxBookCtrlBase*>(window)) {
    for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
      book->GetPage(i)->SetSize(book->GetClientSize());
      book->GetPage(i)->Layout();
    }
  }
  if (auto* contents = dynamic_cast<wxTreeCtrl*>(window)) contents->ExpandAll();
  for (wxWindow* child : window->GetChildren()) prepareNavigation(child);
}

}  // namespace

wxString helpBookPath() {
  wxFileName book(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(), "Kestrix.hhp");
  book.AppendDir("KestrixHelp");
  return book.GetFullPath();
}

wxFrame* openHelpBook(wxWindow* parent, const wxString& projectFile) {
  if (!wxFileName::FileExists(projectFile)) {
    showMessageBox("The help file was not found:\n" + projectFile, "Error", wxOK | wxICON_ERROR, parent);
    return nullptr;
  }
  auto* frame = new wxFrame(parent, wxID_ANY, helpBookTitle, wxDefaultPosition, wxSize(960, 680));
  // No printing, bookmarks or opening of other books: the window shows this book only.
  const int style = wxHF_DEFAULT_STYLE & ~(wxHF_PRINT | wxHF_BOOKMARKS | wxHF_OPEN_FILES | wxHF_MERGE_BOOKS);
  auto* help = new wxHtmlHelpWindow(frame, wxID_ANY, wxDefaultPosition, frame->GetClientSize(),
                                    wxTAB_TRAVERSAL | wxNO_BORDER, style);
  if (!help->GetData()->AddBook(projectFile)) {
    frame->Destroy();
    showMessageBox("The help file could not be read:\n" + projectFile, "Error", wxOK | wxICON_ERROR, parent);
    return nullptr;
  }
  help->RefreshLists();
  help->DisplayContents();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(help, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Layout();
  prepareNavigation(help);
  frame->Centre(wxBOTH);
  frame->Show();
  return frame;
}
