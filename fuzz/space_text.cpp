// The space text reader with the disk store's sets: a failed load leaves the space as it
// was; a successful one saves, reloads into a fresh store and describes the same space.
// Every input is also read with its sections cut into chunks of a few bytes parsed by two
// workers, which must end exactly as the serial reading did: the same fault, or the same
// space.
#include <limits>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "StoreSpace.h"
#include "graph/FolderSpaceSupport.h"
#include "graph/RecordChunks.h"
#include "graph/SpaceFormatError.h"

namespace {

class ChunkingScope {
 public:
  explicit ChunkingScope(const qk::RecordChunking& settings) : kept_(qk::recordChunking) {
    qk::recordChunking = settings;
  }
  ~ChunkingScope() { qk::recordChunking = kept_; }

 private:
  qk::RecordChunking kept_;
};

// Reads the input into the store's space: the fault's text, or empty.
std::string readInto(StoreSpace& store, const std::string& input, bool& failed) {
  std::istringstream in(input);
  failed = false;
  try {
    store.space().readText(in);
  } catch (const qk::SpaceFormatError& error) {
    failed = true;
    return error.what();
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  StoreSpace store;
  const std::string before = qk::test::describeSpace(store.space());
  bool failed = false;
  std::string fault;
  {
    ChunkingScope serial({256 * 1024, std::numeric_limits<std::uint64_t>::max(), 0});
    fault = readInto(store, input, failed);
  }
  {
    ChunkingScope chunked({7, 0, 2});
    StoreSpace other;
    bool otherFailed = false;
    const std::string otherFault = readInto(other, input, otherFailed);
    if (otherFailed != failed || otherFault != fault)
      fuzzFailure("the chunked reading ended otherwise", fault + "\n" + otherFault);
    if (qk::test::describeSpace(other.space()) != qk::test::describeSpace(store.space()))
      fuzzFailure("the chunked reading built another space");
  }
  if (failed) {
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
