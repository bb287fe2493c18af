#pragma once
// The one main of the test programs that run the toolkit in their own process: a temporary
// home, XDG folders, temporary folder and system root of the program's own, the X11 back end,
// and one application object for the whole run.
#include <string>
#include <utility>
#include <vector>

class wxApp;

struct GuiTestProgram {
  const char* name;         // the temporary folder is /tmp/<name>-XXXXXX
  wxApp* (*makeApp)();      // the application object, made before the toolkit starts
  bool callOnInit = true;   // whether the object's OnInit runs (false: the tests start it)
  bool callOnExit = false;  // whether the object's OnExit runs after the tests
  const char* gdkScale = "1";
  std::vector<std::pair<const char*, const char*>> environment{};  // set before the toolkit starts
  // Called with the program's temporary folder once its folders and variables are set, before
  // the toolkit starts: the program's own files and variables.
  void (*prepare)(const std::string& root) = nullptr;
};

// Runs the program's tests; the exit status of main.
int runGuiTests(int argc, char** argv, const GuiTestProgram& program);

// The program's temporary folder, holding home, config, data, cache, tmp and sys (the system
// root).
const std::string& guiTestProgramRoot();
inline const std::string& wxTestRoot() { return guiTestProgramRoot(); }

// Handles the queued events a few times over.
void pumpEvents();
