#pragma once
// Helpers of the drive page's tests.
#include <string>

// The temporary folder of the test program.
const std::string& panelTestRoot();
// Handles the queued events a few times over.
void pumpEvents();
