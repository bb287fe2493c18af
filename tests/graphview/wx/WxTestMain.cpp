// Test program main for the toolkit back end of the graph views, at scale 1 or the one the
// program is built for.
#include <wx/app.h>

#include "support/GuiTestMain.h"

// A program may ask for another display scale (its CMake target defines this).
#ifndef KESTRIX_TEST_GDK_SCALE
#define KESTRIX_TEST_GDK_SCALE "1"
#endif

int main(int argc, char** argv) {
  GuiTestProgram program{"kestrix-graphview-wx", [] { return new wxApp; }};
  program.gdkScale = KESTRIX_TEST_GDK_SCALE;
  return runGuiTests(argc, argv, program);
}
