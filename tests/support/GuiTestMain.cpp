/*
 * Sets up a private environment, starts wxWidgets in this process, runs the GoogleTest tests and
 * tears both down. The order matters: folders and variables come first because the toolkit reads
 * them while starting, and the log and assertion hooks are in place before the first test.
 */
#include "support/GuiTestMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "support/GtkWarningCheck.h"
#include "support/ProgramRun.h"

namespace {
std::string programRoot;
}

const std::string& guiTestProgramRoot() { return programRoot; }

void pumpEvents() {
  // Handling one event can queue others, so a single pass may not be enough.
  for (int i = 0; i < 5; ++i) {
    // True makes a nested Yield return quietly instead of asserting.
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

int runGuiTests(int argc, char** argv, const GuiTestProgram& program) {
  std::string pattern = std::string("/tmp/") + program.name + "-XXXXXX";
  // mkdtemp replaces the X's in pattern's own buffer.
  programRoot = mkdtemp(pattern.data());
  for (const char* folder : {"/home", "/config", "/data", "/cache", "/tmp", "/sys"})
    std::filesystem::create_directories(programRoot + folder);
  useFreshAccount(programRoot);
  setenv("XDG_CACHE_HOME", (programRoot + "/cache").c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("GDK_SCALE", program.gdkScale, 1);
  setenv("GDK_DPI_SCALE", "1", 1);
  // Set after the defaults, so an entry for GDK_BACKEND, say, replaces "x11".
  for (const auto& [name, value] : program.environment) setenv(name, value, 1);
  if (program.prepare != nullptr) program.prepare(programRoot);
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(program.makeApp());
  if (!wxEntryStart(argc, argv)) return 2;
  if (program.callOnInit) {
    wxTheApp->CallOnInit();
    // SetActiveTarget hands back the previous target, which the caller must delete.
    delete wxLog::SetActiveTarget(new wxLogStderr);  // messages on standard error, never in a box
  }
  wxLog::SetLogLevel(wxLOG_Info);
  failTestsOnGtkWarnings();
  // A failed toolkit assertion fails the running test instead of opening a dialog.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
  });
  const int result = RUN_ALL_TESTS();
  if (program.callOnExit) wxTheApp->OnExit();
  wxEntryCleanup();
  std::filesystem::remove_all(programRoot);
  return result;
}
