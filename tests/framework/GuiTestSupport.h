#pragma once
#include <string>

#include "framework/Application.h"
#include "support/GuiTestMain.h"

// The application object of the test program.
class TestApplication : public Application {
 public:
  wxString getAppName() const override { return "KestrixTest"; }
};

// The temporary folder holding home, config, data, cache, tmp and sys.
inline const std::string& guiTestRoot() { return guiTestProgramRoot(); }
