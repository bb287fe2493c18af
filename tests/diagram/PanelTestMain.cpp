// Test program main for the drive page: the X11 back end at scale 1, a temporary home and system
// root of its own, and one application object for the whole run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "PanelTestSupport.h"
#include "support/GtkWarningCheck.h"

namespace {
std::string testRoot;
}

const std::string& panelTestRoot() { return testRoot; }

void pumpEvents() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

int main(int argc, char** argv) {
  char pattern[] = "/tmp/kestrix-panel-XXXXXX";
  testRoot = mkdtemp(pattern);
  for (const char* folder : {"/home", "/config", "/data", "/cache", "/sysroot"}) {
    std::filesystem::create_directories(testRoot + folder);
  }
  setenv("HOME", (testRoot + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (testRoot + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (testRoot + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (testRoot + "/cache").c_str(), 1);
  setenv("KESTRIX_SYSROOT", (testRoot + "/sysroot").c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("GDK_SCALE", "1", 1);
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 2;
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr);  // messages on standard error, never in a box
  failTestsOnGtkWarnings();
  // A failed toolkit assertion fails the running test instead of opening a dialog.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
  });
  int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  std::filesystem::remove_all(testRoot);
  return result;
}
