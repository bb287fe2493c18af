// The GUI program: installs the drives' searches, the pane builders, the drive pages' search
// launchers and the message-box mode, then runs the toolkit with the application object
// Kestrix on the X11 back end.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <wx/init.h>

#include "app/DiagramAdapters.h"
#include "app/Kestrix.h"
#include "app/PaneBuilders.h"
#include "framework/MessageBox.h"
#include "panes/ContentsPaneBuilder.h"
#include "panes/PropertiesPaneBuilders.h"
#include "programs/TestControl.h"
#include "search/ResultsPane.h"
#include "search/SearchFactory.h"
#include "search/SearchLauncher.h"

namespace {

// The application with the test seam of KESTRIX_TEST_CONTROL (TestControl.h), which does
// nothing without that variable.
class Kestrix64 : public Kestrix {
 public:
  // The program ends with this object: the operating system takes the folders back.
  ~Kestrix64() override { globalData.spaceStore().leaveSpaceAtExit = true; }
  bool OnInit() override {
    if (!Kestrix::OnInit()) return false;
    control_ = startTestControl();
    return true;
  }
  int OnExit() override {
    control_.reset();
    return Kestrix::OnExit();
  }

 private:
  std::unique_ptr<wxEvtHandler> control_;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(Kestrix64);

namespace {

// With KESTRIX_MESSAGE_BOXES=stderr each box is one line on standard error, answered OK (No
// for questions), so the program can run without anyone at the screen; with "stderr-yes"
// questions are answered Yes (a test that deletes through the program's own questions).
void installMessageBoxMode() {
  const char* mode = std::getenv("KESTRIX_MESSAGE_BOXES");
  if (mode == nullptr) return;
  const bool yes = std::strcmp(mode, "stderr-yes") == 0;
  if (!yes && std::strcmp(mode, "stderr") != 0) return;
  setMessageBoxHook([yes](const wxString& text, const wxString& caption, long style, wxWindow*) {
    wxString line = text;
    line.Replace("\n", "\\n");
    std::fprintf(stderr, "Kestrix64 message box [%s]: %s\n", caption.utf8_str().data(), line.utf8_str().data());
    std::fflush(stderr);
    if ((style & wxYES_NO) != 0) return yes ? wxYES : wxNO;
    return wxOK;
  });
}

}  // namespace

int main(int argc, char** argv) {
  // The C library sets up the local zone on its first use; doing it here, before any thread,
  // keeps that set-up (and its allocation) off the scans' threads, whose local-time reads then
  // only use it, while the toolkit's date conversions on the main thread set it up again.
  tzset();
  // Blocks of 4 MB and more get mappings of their own and go back to the system when freed.
  // Left to itself, glibc raises that threshold (and twice it, the heap's trim threshold) to
  // the largest block freed so far, up to 32 MB, and the large blocks used and freed after
  // that stay resident in the heap: 19 MB after the start with a cache of a million folders.
  // Setting the threshold keeps both fixed.
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
  setenv("GDK_BACKEND", "x11", 1);
  // Nothing here draws with OpenGL; left on, the toolkit loads the system's GL driver (with
  // its shader compiler) when it opens the display, to choose visuals for it: a tenth of a
  // second of every start. A value the user set stays.
  setenv("GDK_GL", "disable", 0);
  installMessageBoxMode();
  installDriveSearches();
  installContentsPaneBuilder();
  installPropertiesPaneBuilders();
  paneBuilders().results = [](wxWindow* parent) -> wxAuiNotebook* { return new ResultsPane(parent); };
  installDiskPane();
  installSearchLaunchers(KestrixDiagramHost::instance());
  return wxEntry(argc, argv);
}
