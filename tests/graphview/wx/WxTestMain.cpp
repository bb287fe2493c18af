// Test program main for the toolkit back end of the graph views: the X11 back end at scale 1
// (or the one the program is built for), a temporary folder of its own, and one application
// object for the whole run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "WxTestSupport.h"
#include "support/GtkWarningCheck.h"

// A program may ask for another display scale (its CMake target defines this).
#ifndef KESTRIX_TEST_GDK_SCALE
#define KESTRIX_TEST_GDK_SCALE "1"
#endif

namespace {
std::string testRoot;
}

const std::string& wxTestRoot() { return testRoot; }

void pumpEvents() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

int main(int argc, char** argv) {
  char pattern[] = "/tmp/kestrix-graphview-wx-XXXXXX";
  testRoot = mkdtemp(pattern);
  for (const char* folder : {"/home", "/config", "/data", "/cache"}) std::filesystem::create_directories(testRoot + folder);
  setenv("HOME", (testRoot + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (testRoot + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (testRoot + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (testRoot + "/cache").c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("GDK_SCALE", KESTRIX_TEST_GDK_SCALE, 1);
  setenv("GDK_DPI_SCALE", "1", 1);
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 2;
  wxTheApp->CallOnInit();
  wxLog::SetLogLevel(wxLOG_Info);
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
