// The graph view's XML form inside its space: a failed load leaves the space as it was and
// the view either as it was or on no graph with no entries, and the view still draws; a
// successful one draws, saves, and reloads into a fresh space and view that describe the same
// space and view.
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "ViewSpace.h"

namespace {

// Two files of this process in the temporary folder, removed at exit.
struct Files {
  Files() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp != nullptr ? tmp : "/tmp") + "/kestrix-fuzz-view-" +
                             std::to_string(getpid());
    input = base + "-in.xml";
    saved = base + "-saved.xml";
  }
  ~Files() {
    unlink(input.c_str());
    unlink(saved.c_str());
  }
  std::string input, saved;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Files files;
  qk::test::writeBytes(files.input, std::string(reinterpret_cast<const char*>(data), size));
  // One fixture at a time: each empties the process's view factories when it ends.
  auto fixture = std::make_unique<ViewSpace>();
  const std::string before = qk::test::describeSpace(*fixture->space);
  const std::string viewBefore = fixture->viewText();
  try {
    fixture->space->loadXml(files.input, fixture->view.get());
  } catch (const std::runtime_error&) {
    const bool dropped = fixture->view->graph() == nullptr && fixture->view->drawSequence().empty();
    if (!dropped && fixture->viewText() != viewBefore) fuzzFailure("a failed load changed the view");
    if (qk::test::describeSpace(*fixture->space) != before) fuzzFailure("a failed load changed the space");
    fixture->draw();
    return 0;
  }
  fixture->draw();
  // A view left on no graph (none named, or an unknown one) has nothing to save.
  if (fixture->view->graph() == nullptr) return 0;
  fixture->space->saveXml(files.saved, fixture->view.get());
  const std::string expected = fixture->described();
  fixture.reset();
  ViewSpace again;
  try {
    again.space->loadXml(files.saved, again.view.get());
  } catch (const std::runtime_error& error) {
    fuzzFailure("the saved space does not load", std::string(error.what()) + "\n" + qk::test::fileBytes(files.saved));
  }
  if (again.described() != expected) fuzzFailure("the reloaded space differs", qk::test::fileBytes(files.saved));
  return 0;
}
