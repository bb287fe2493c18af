// A space file written by an earlier build (every property class, awkward strings) reads
// back into the space that wrote it, and today's writer writes the same lines: only the
// order of the member lines inside a graph block may differ, as it follows the member maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tests/graph/EveryClassSpaceSupport.h"
#include "tests/graph/FolderSpaceSupport.h"

namespace qk::test {
namespace {

const std::string fixture = std::string(KESTRIX_GRAPH_FIXTURE_DIR) + "/every_class.qk";

std::vector<std::string> lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The file's lines with each graph's vertex and edge member lines sorted. A graph block is
// "<id>,<values>", a count line, that many member lines, a count line, that many lines.
std::vector<std::string> membersSorted(const std::string& bytes) {
  std::vector<std::string> text = lines(bytes);
  auto factory = std::find_if(text.begin(), text.end(),
                              [](const std::string& line) { return line.rfind("GraphFactory,", 0) == 0; });
  if (factory == text.end()) return text;
  std::size_t at = static_cast<std::size_t>(factory - text.begin());
  std::size_t graphs = std::stoul(text[at].substr(13));
  ++at;
  for (std::size_t g = 0; g < graphs && at < text.size(); ++g) {
    ++at;  // the graph's own line
    for (int section = 0; section < 2 && at < text.size(); ++section) {
      std::size_t count = std::stoul(text[at++]);
      std::size_t end = std::min(text.size(), at + count);
      std::sort(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(end));
      at = end;
    }
  }
  return text;
}

TEST(SpaceFixture, EarlierFileReadsIntoEqualSpaceAndTodaysWriterWritesTheSameLines) {
  EveryClassSpace built;
  TempDir dir;
  std::string path = dir.path() + "/today.qk";
  built.space->save(path);

  for (const std::string& file : {fixture, path}) {
    EveryClassSpace loaded;
    loaded.space->load(file);
    EXPECT_EQ(describeSpace(*loaded.space), describeSpace(*built.space)) << file;
  }
  std::string earlier = fileBytes(fixture);
  ASSERT_FALSE(earlier.empty());
  EXPECT_EQ(membersSorted(fileBytes(path)), membersSorted(earlier));
}

}  // namespace
}  // namespace qk::test
