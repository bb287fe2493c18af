// Test program main for the drive page.
#include <wx/app.h>

#include "support/GuiTestMain.h"

int main(int argc, char** argv) {
  return runGuiTests(argc, argv, {"kestrix-panel", [] { return new wxApp; }});
}
