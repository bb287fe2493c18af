// The space XML reader with the disk store's sets: a failed load leaves the space as it
// was; a successful one saves, reloads into a fresh store and describes the same space.

#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "StoreSpace.h"
#include "graph/FolderSpaceSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScratchFiles files("xml", ".xml");
  qk::test::writeBytes(files.input, std::string(reinterpret_cast<const char*>(data), size));
  StoreSpace store;
  const std::string before = qk::test::describeSpace(store.space());
  try {
    store.space().loadXml(files.input);
  } catch (const std::runtime_error&) {
    if (qk::test::describeSpace(store.space()) != before) fuzzFailure("a failed load changed the space");
    return 0;
  }
  store.space().saveXml(files.saved);
  StoreSpace again;
  try {
    again.space().loadXml(files.saved);
  } catch (const std::runtime_error& error) {
    fuzzFailure("the saved space does not load", std::string(error.what()) + "\n" + qk::test::fileBytes(files.saved));
  }
  if (qk::test::describeSpace(again.space()) != qk::test::describeSpace(store.space()))
    fuzzFailure("the reloaded space differs", qk::test::fileBytes(files.saved));
  return 0;
}
