// The space text reader with the disk store's sets: a failed load leaves the space as it
// was; a successful one saves, reloads into a fresh store and describes the same space.
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "StoreSpace.h"
#include "graph/FolderSpaceSupport.h"
#include "graph/SpaceFormatError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StoreSpace store;
  const std::string before = qk::test::describeSpace(store.space());
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    store.space().readText(in);
  } catch (const qk::SpaceFormatError&) {
    if (qk::test::describeSpace(store.space()) != before) fuzzFailure("a failed load changed the space");
    return 0;
  }
  std::ostringstream saved;
  store.space().writeText(saved);
  StoreSpace again;
  std::istringstream back(saved.str());
  try {
    again.space().readText(back);
  } catch (const qk::SpaceFormatError& error) {
    fuzzFailure("the saved space does not load", std::string(error.what()) + "\n" + saved.str());
  }
  if (qk::test::describeSpace(again.space()) != qk::test::describeSpace(store.space()))
    fuzzFailure("the reloaded space differs", saved.str());
  return 0;
}
