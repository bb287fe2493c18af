// Test program main for the GUI framework; the tests start the application object themselves.
#include "GuiTestSupport.h"
#include "support/GuiTestMain.h"

int main(int argc, char** argv) {
  GuiTestProgram program{"kestrix-gui", [] { return static_cast<wxApp*>(new TestApplication); }};
  program.callOnInit = false;
  return runGuiTests(argc, argv, program);
}
