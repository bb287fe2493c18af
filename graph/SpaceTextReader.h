#pragma once
// qk::SpaceTextReader: one read of SpaceText into a space (the body of
// qk::Space::readText). It fills the space through a qk::SpaceLoadGuard, so a fault leaves
// the space as it was, and turns every fault into a qk::SpaceFormatError naming the line.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "graph/SpaceProgress.h"

namespace qk {

class Graph;
class Space;
class SpaceView;

class SpaceTextReader {
 public:
  // Measures the stream (it must be seekable) and rewinds it to its beginning.
  SpaceTextReader(Space& space, std::istream& in, SpaceView* view);

  // Reads the whole text; throws qk::SpaceFormatError (std::bad_alloc passes as it is).
  void read();

 private:
  void readAll();
  void expectVersionLine();
  void readFormalProperties();
  void readFactories();
  void readVertexFactory();
  void readEdgeFactory();
  void readGraphFactory();
  void readViewSections();
  // Number fields: up to the delimiter, a whole unsigned 64-bit decimal, else `errorText`.
  std::uint64_t number(char delimiter, const char* errorText);
  // Room for `count` registry entries, but never more than the input could describe.
  std::uint64_t trustedCount(std::uint64_t count) const;
  // The line on which reading stopped, and whether the input ended.
  std::uint64_t faultLine(bool& endOfFile);

  struct Extent {
    std::uint64_t start;
    std::uint64_t total;
  };
  static Extent measure(std::istream& in);

  Space& space_;
  std::istream& in_;
  SpaceView* view_;
  Extent extent_;
  SpaceProgress progress_;
};

}  // namespace qk
