#pragma once
// Helpers of the drive page's tests.
#include <string>
#include "support/GuiTestMain.h"

// The temporary folder of the test program.
inline const std::string& panelTestRoot() { return guiTestProgramRoot(); }
