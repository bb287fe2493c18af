// The GUI program: installs the drives' searches, the pane builders, the drive pages' search
// launchers and the message-box mode, then runs the toolkit with the application object
// Kestrix on the X11 back end.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/init.h>

#include "app/DiagramAdapters.h"
#include "app/Kestrix.h"
#include "app/PaneBuilders.h"
#include "framework/MessageBox.h"
#include "panes/ContentsPaneBuilder.h"
#include "panes/PropertiesPaneBuilders.h"
#include "search/ResultsPane.h"
#include "search/SearchFactory.h"
#include "search/SearchLauncher.h"

wxIMPLEMENT_APP_NO_MAIN(Kestrix);

namespace {

// With KESTRIX_MESSAGE_BOXES=stderr each box is one line on standard error, answered OK (No
// for questions), so the program can run without anyone at the screen.
void installMessageBoxMode() {
  const char* mode = std::getenv("KESTRIX_MESSAGE_BOXES");
  if (mode == nullptr || std::strcmp(mode, "stderr") != 0) return;
  setMessageBoxHook([](const wxString& text, const wxString& caption, long style, wxWindow*) {
    wxString line = text;
    line.Replace("\n", "\\n");
    std::fprintf(stderr, "Kestrix64 message box [%s]: %s\n", caption.utf8_str().data(), line.utf8_str().data());
    std::fflush(stderr);
    return (style & wxYES_NO) != 0 ? wxNO : wxOK;
  });
}

}  // namespace

int main(int argc, char** argv) {
  setenv("GDK_BACKEND", "x11", 1);
  installMessageBoxMode();
  installDriveSearches();
  installContentsPaneBuilder();
  installPropertiesPaneBuilders();
  paneBuilders().results = [](wxWindow* parent) -> wxAuiNotebook* { return new ResultsPane(parent); };
  installDiskPane();
  installSearchLaunchers(KestrixDiagramHost::instance());
  return wxEntry(argc, argv);
}
