// Test program main for the search windows: a temporary home and system root, the X11 back end
// at scale 1, and one application object (its log reaches a main frame the tests make) for the
// whole run. With KESTRIX_SEARCH_TEST_PROGRAM_APP the object is of the program's own class, so
// the program's main window reaches the drives the tests lend its disk store; its start-up and
// exit are the framework's only (settings, pool, print data), not the program's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <wx/init.h>
#include <wx/log.h>

#include "SearchWindowSupport.h"
#include "support/GtkWarningCheck.h"

#ifdef KESTRIX_SEARCH_TEST_PROGRAM_APP
#include "app/Kestrix.h"
#endif

namespace {

std::string testRoot;

#ifdef KESTRIX_SEARCH_TEST_PROGRAM_APP
class TestApplication : public Kestrix {
 public:
  bool OnInit() override { return Application::OnInit(); }
  int OnExit() override { return Application::OnExit(); }
};
#else
using TestApplication = SearchTestApplication;
#endif

}  // namespace

const std::string& wxTestRoot() { return testRoot; }

void pumpEvents() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

int main(int argc, char** argv) {
  char pattern[] = "/tmp/kestrix-search-XXXXXX";
  testRoot = mkdtemp(pattern);
  for (const char* folder : {"/home", "/config", "/data", "/cache", "/tmp", "/sysroot"})
    std::filesystem::create_directories(testRoot + folder);
  setenv("HOME", (testRoot + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (testRoot + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (testRoot + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (testRoot + "/cache").c_str(), 1);
  setenv("TMPDIR", (testRoot + "/tmp").c_str(), 1);
  setenv("KESTRIX_SYSROOT", (testRoot + "/sysroot").c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("GDK_SCALE", "1", 1);
  setenv("LC_ALL", "C", 1);
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new TestApplication);
  if (!wxEntryStart(argc, argv)) return 2;
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr);  // messages on standard error, never in a box
  failTestsOnGtkWarnings();
  // A failed toolkit assertion fails the running test instead of opening a dialog.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
  });
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  std::filesystem::remove_all(testRoot);
  return result;
}
