// Test program main for the search windows: the application object's log reaches a main frame
// the tests make. With KESTRIX_SEARCH_TEST_PROGRAM_APP the object is of the program's own
// class, so the program's main window reaches the drives the tests lend its disk store; its
// start-up and exit are the framework's only (settings, pool, print data), not the program's.
#include "SearchWindowSupport.h"
#include "support/GuiTestMain.h"

#ifdef KESTRIX_SEARCH_TEST_PROGRAM_APP
#include "app/Kestrix.h"

namespace {
class TestApplication : public Kestrix {
 public:
  bool OnInit() override { return Application::OnInit(); }
  int OnExit() override { return Application::OnExit(); }
};
}  // namespace
#else
using TestApplication = SearchTestApplication;
#endif

int main(int argc, char** argv) {
  GuiTestProgram program{"kestrix-search", [] { return static_cast<wxApp*>(new TestApplication); }};
  program.callOnExit = true;
  program.environment = {{"LC_ALL", "C"}};
  return runGuiTests(argc, argv, program);
}
