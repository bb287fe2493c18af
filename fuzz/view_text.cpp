// The graph view's text form inside its space (the sections after the factories): a failed
// load leaves the space as it was and the view either as it was or on no graph with no
// entries, and the view still draws; a successful one draws, saves, and reloads into a fresh
// space and view that describe the same space and view.
#include <sstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "ViewSpace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One fixture at a time: each empties the process's view factories when it ends.
  auto fixture = std::make_unique<ViewSpace>();
  const std::string before = qk::test::describeSpace(*fixture->space);
  const std::string viewBefore = fixture->viewText();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    fixture->space->readText(in, fixture->view.get());
  } catch (const std::runtime_error&) {
    fixture->expectFailedLoadLeftAlone(before, viewBefore);
    return 0;
  }
  fixture->draw();
  // A view left on no graph (none named, or an unknown one) has nothing to save.
  if (fixture->view->graph() == nullptr) return 0;
  const std::string saved = fixture->text();
  const std::string expected = fixture->described();
  fixture.reset();
  ViewSpace again;
  std::istringstream back(saved);
  try {
    again.space->readText(back, again.view.get());
  } catch (const std::runtime_error& error) {
    fuzzFailure("the saved space does not load", std::string(error.what()) + "\n" + saved);
  }
  if (again.described() != expected) fuzzFailure("the reloaded space differs", saved);
  return 0;
}
