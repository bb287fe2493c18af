#pragma once
#include <string>

#include "framework/Application.h"

// The application object of the test program.
class TestApplication : public Application {
 public:
  wxString getAppName() const override { return "KestrixTest"; }
};

// The temporary folder holding home, config, data, tmp and sysroot.
const std::string& guiTestRoot();
// Handles the queued events a few times over.
void pumpEvents();
