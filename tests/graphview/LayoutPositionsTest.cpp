// The three layouts' positions on an uneven folder tree, compared with positions recorded
// once in golden/layout_positions.txt. This guards against unintended change, not for
// correctness: the recorded positions are what the layouts gave when they were written. With
// KESTRIX_UPDATE_GOLDEN set the case writes the file again and fails with "rewritten, not
// checked", so an update is never taken for a pass. The
// tree has a folder with 60 children, a chain 40 deep and random branching elsewhere; the
// force-directed layout starts from the radial arrangement and, separately, from crowded
// places where many vertices coincide, so that the random offsets take part. The
// force-directed layout runs on one thread and split over four, with the same result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "graphview/ForceDirectedLayout.h"
#include "graphview/RadialLayout.h"
#include "graphview/TreeLayout.h"
#include "LayoutTestSupport.h"

namespace qk::test {
namespace {

using Positions = std::vector<LayoutFixture::Position>;
using Recorded = std::map<std::string, Positions>;

const char* const goldenPath = KESTRIX_GRAPHVIEW_GOLDEN_DIR "/layout_positions.txt";

// Sections of "# name" lines followed by one "x y" line per vertex.
Recorded readRecorded() {
  Recorded recorded;
  std::ifstream in(goldenPath);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.rfind("# ", 0) == 0) {
      section = line.substr(2);
      recorded[section];
      continue;
    }
    std::istringstream fields(line);
    LayoutFixture::Position position;
    if (fields >> position.first >> position.second) recorded[section].push_back(position);
  }
  return recorded;
}

void writeRecorded(const Recorded& recorded) {
  std::ofstream out(goldenPath);
  for (const auto& [section, positions] : recorded) {
    out << "# " << section << '\n';
    for (const auto& [x, y] : positions) out << x << ' ' << y << '\n';
  }
}

// The uneven tree: the root (vertex 0) holds a folder with 60 children and the head of a
// chain 40 deep; 300 further folders hang below randomly chosen earlier ones. Each vertex
// starts at x = its index so that sibling orders are fixed.
struct TreeFixture : LayoutFixture {
  TreeFixture() {
    Vertex* root = vertex();
    made.push_back(root);
    auto child = [this](Vertex* parent) {
      made.push_back(vertex());
      edge(parent, made.back());
      return made.back();
    };
    Vertex* wide = child(root);
    for (int i = 0; i < 60; ++i) child(wide);
    Vertex* chain = child(root);
    for (int i = 0; i < 40; ++i) chain = child(chain);
    std::uint32_t state = 12345;
    for (int i = 0; i < 300; ++i) {
      state = state * 1103515245u + 12345u;
      child(made[(state >> 8) % made.size()]);
    }
    bind();
    for (std::size_t i = 0; i < made.size(); ++i) place(made[i], static_cast<std::int32_t>(i), 0);
  }
  Positions positions() {
    Positions result;
    for (Vertex* member : made) result.push_back(at(member));
    return result;
  }
  void arrangeRadially() {
    graph->updateIncidenceLists(true);
    RadialLayout layout(view.get(), 110, static_cast<double>(0.85f));
    layout.marginX = layout.marginY = 15;
    layout.centres = {made.front()};
    layout.arrange();
  }
  std::vector<Vertex*> made;
};

// Runs the force-directed layout in a fresh thread, whose random generator starts afresh.
void arrangeForces(LayoutFixture& fixture, std::int32_t iterations, std::size_t threads) {
  std::thread([&] {
    fixture.graph->updateIncidenceLists(true);
    ForceDirectedLayout layout(fixture.view.get(), 80, iterations);
    layout.marginX = layout.marginY = 15;
    layout.threads = threads;
    layout.arrange();
  }).join();
}

// Each case's positions after its layout; the force-directed layout on `threads` threads.
Recorded arrangeAll(std::size_t threads) {
  Recorded result;
  {
    TreeFixture fixture;
    fixture.graph->updateIncidenceLists(true);
    TreeLayout layout(fixture.view.get(), 90, 90, 90);
    layout.marginX = layout.marginY = 15;
    layout.arrange();
    result["tree"] = fixture.positions();
  }
  {
    TreeFixture fixture;
    fixture.arrangeRadially();
    result["radial"] = fixture.positions();
    arrangeForces(fixture, 500, threads);
    result["force-directed from radial"] = fixture.positions();
  }
  {
    // The tree's vertices on 20 places, about twenty on each.
    TreeFixture fixture;
    for (std::size_t i = 0; i < fixture.made.size(); ++i)
      fixture.place(fixture.made[i], static_cast<std::int32_t>((i * 7) % 5) * 50,
                    static_cast<std::int32_t>((i * 3) % 4) * 50);
    arrangeForces(fixture, 150, threads);
    result["force-directed from crowded places"] = fixture.positions();
  }
  return result;
}

void expectRecorded(const Recorded& arranged) {
  const Recorded recorded = readRecorded();
  ASSERT_EQ(recorded.size(), arranged.size()) << goldenPath;
  for (const auto& [section, positions] : arranged) {
    SCOPED_TRACE(section);
    const Positions& expected = recorded.at(section);
    ASSERT_EQ(positions.size(), expected.size());
    for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(positions[i], expected[i]) << "vertex " << i;
  }
}

TEST(LayoutPositions, MatchThoseRecordedOnOneThread) {
  const Recorded arranged = arrangeAll(1);
  if (std::getenv("KESTRIX_UPDATE_GOLDEN") != nullptr) {
    writeRecorded(arranged);
    FAIL() << goldenPath << " rewritten, not checked";
  }
  expectRecorded(arranged);
}

TEST(LayoutPositions, MatchThoseRecordedOnFourThreads) { expectRecorded(arrangeAll(4)); }

}  // namespace
}  // namespace qk::test
