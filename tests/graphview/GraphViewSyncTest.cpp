// Synchronising a graph view with its graph, rotation and the bounding rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewPlacing.h"

namespace qk::test {
namespace {

// One setting of the numbering switch with the numbers it must give, listed in the order the a-b
// edges were created.
struct NumberingCase {
  const char* name;
  bool numbering;
  std::vector<std::int32_t> numbers;  // of the first edge and the three added in update
};

class ParallelNumbers : public ::testing::TestWithParam<NumberingCase> {};

// The number depends on how many edges already join the pair, whichever way they run: none gives
// 0, one gives 1, two give -1 and three give 2. With the switch off each edge gets 0.
TEST_P(ParallelNumbers, CountEarlierEdgesOfThePairInEitherDirection) {
  ViewFixture fixture;
  Vertex* a = fixture.vertex();
  Vertex* b = fixture.vertex();
  Vertex* c = fixture.vertex();
  std::vector<Edge*> edges{fixture.edge(a, b)};
  fixture.view->numberParallelEdges = GetParam().numbering;
  fixture.view->setGraph(fixture.graph);
  // A braced list is evaluated from left to right, so the edges are created in the written order,
  // on which the numbers depend. The edge b-c belongs to another pair and is left out of the
  // collected edges, which shows that it doesn't disturb the count.
  for (Edge* edge : {fixture.edge(b, a), fixture.edge(b, c), fixture.edge(a, b), fixture.edge(b, a)})
    if (edge->second() != c) edges.push_back(edge);
  fixture.view->update();
  std::vector<std::int32_t> numbers;
  for (Edge* edge : edges) numbers.push_back(edgeViewLevel<_I1>(*fixture.view, edge).get());
  EXPECT_EQ(numbers, GetParam().numbers);
  // Five, because b-c has its entry too, even though its number isn't compared.
  EXPECT_EQ(fixture.view->edgeSequence().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Update, ParallelNumbers,
                         ::testing::Values(NumberingCase{"On", true, {0, 1, -1, 2}},
                                           NumberingCase{"Off", false, {0, 0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GraphViewUpdate, SurvivorsKeepOrderAndValuesNewVerticesAreAppended) {
  ViewFixture fixture;
  Vertex* a = fixture.vertex();
  Vertex* b = fixture.vertex();
  Vertex* c = fixture.vertex();
  Edge* bc = fixture.edge(b, c);
  GraphView& view = *fixture.view;
  view.setGraph(fixture.graph);
  view.bringToFront(a);  // C B A
  place(fixture, b, 7, 8);
  // Both c and its edge b-c must leave the view at the next update(). c stands first in the draw
  // sequence at this point, so the others have to close up.
  fixture.graph->removeVertex(c);
  Vertex* d = fixture.vertex();
  Edge* ad = fixture.edge(a, d);
  view.update();
  ASSERT_EQ(view.drawSequence().size(), 3u);
  // The order C B A without C is B A, and the new vertex d follows. Sorting again by identifier
  // would have put a first.
  EXPECT_EQ(view.drawSequence()[0]->vertex(), b);
  EXPECT_EQ(view.drawSequence()[1]->vertex(), a);
  EXPECT_EQ(view.drawSequence()[2]->vertex(), d);
  // The position set before update() is still there, so the surviving entry kept its values.
  EXPECT_EQ(positionText(view, b), "(7,8)");
  // A new vertex gets the default view, the same object that a uses.
  EXPECT_EQ(view.vertexView(d), view.vertexView(a));
  EXPECT_EQ(view.vertexMap().count(c), 0u);
  EXPECT_EQ(view.edgeMap().count(bc), 0u);
  ASSERT_EQ(view.edgeSequence().size(), 1u);
  EXPECT_EQ(view.edgeSequence()[0]->edge(), ad);
  // Three vertex entries and the default: the dropped entry released its use.
  EXPECT_EQ(view.vertexView(a)->useCount(), 4);
}

// update reads the graph's change log while it holds every change since the last call, and
// walks every member once the log has dropped some: both give the same entries.
class LogOrWalk : public ::testing::TestWithParam<int> {};

// The parameter sets how many cancelling pairs of changes come before the real ones: 0 leaves a
// short history, 600 pairs make 1200 extra changes. The expected text is the same for both.
TEST_P(LogOrWalk, SameEntriesInTheSameOrder) {
  ViewFixture fixture;
  std::vector<Vertex*> v;
  for (int i = 0; i < 6; ++i) v.push_back(fixture.vertex());
  std::vector<Edge*> edges{fixture.edge(v[0], v[1]), fixture.edge(v[1], v[2]), fixture.edge(v[2], v[3])};
  GraphView& view = *fixture.view;
  view.setGraph(fixture.graph);
  // Exchanges v1 with the last entry v5, giving v0 v5 v2 v3 v4 v1. A walk in identifier order
  // would lose this arrangement.
  view.bringToFront(v[1]);
  // Added after the binding, so the view has no entry for it until update(), however often it
  // leaves and returns.
  Vertex* churned = fixture.vertex();
  for (int i = 0; i < GetParam(); ++i) {  // changes that cancel out
    fixture.graph->removeVertex(churned);
    fixture.graph->addVertex(churned);
  }
  // This also takes away the edges v1-v2 and v2-v3. With v0-v1 removed next, none of the first
  // three edges is left.
  fixture.graph->removeVertex(v[2]);
  fixture.graph->removeEdge(edges[0]);
  Vertex* added = fixture.vertex();
  std::vector<Edge*> news{fixture.edge(v[3], added), fixture.edge(v[1], v[0]), fixture.edge(v[0], v[1])};
  view.update();
  std::string text;
  for (const ViewEntry* entry : view.drawSequence()) text += "v" + std::to_string(entry->vertex()->id()) + " ";
  for (const ViewEntry* entry : view.edgeSequence())
    text += "e" + std::to_string(entry->edge()->id()) + ":" +
            std::to_string(edgeViewLevel<_I1>(view, entry->edge()).get()) + " ";
  std::string expected;  // brought to front: v1 and v5 swapped; v2 gone, the new appended
  for (Vertex* vertex : {v[0], v[5], v[3], v[4], v[1], churned, added})
    expected += "v" + std::to_string(vertex->id()) + " ";
  // Only the third new edge, v0-v1, gets 1, since v1-v0 was made just before it. The removed first
  // edge between the same two vertices no longer counts.
  for (std::size_t i = 0; i < news.size(); ++i)
    expected += "e" + std::to_string(news[i]->id()) + ":" + (i == 2 ? "1 " : "0 ");
  EXPECT_EQ(text, expected) << "churn " << GetParam();
  // Seven vertices and three edges. Equal sizes show that no entry of a removed member stayed
  // behind in the maps.
  EXPECT_EQ(view.vertexMap().size(), fixture.graph->order());
  EXPECT_EQ(view.edgeMap().size(), fixture.graph->edgeCount());
}

INSTANTIATE_TEST_SUITE_P(Update, LogOrWalk, ::testing::Values(0, 600));

TEST(GraphViewUpdate, DroppedSelectedVertexLeavesTheSelection) {
  ViewFixture fixture;
  Vertex* a = fixture.vertex();
  Vertex* b = fixture.vertex();
  Edge* ab = fixture.edge(a, b);
  GraphView& view = *fixture.view;
  view.setGraph(fixture.graph);
  view.selection().selectVertices({&view.vertexEntry(a), &view.vertexEntry(b)}, false);
  // Setting the value directly doesn't touch the list of selected edges, so collectSelectedEdges
  // must rebuild it before the test goes on.
  edgeViewLevel<Selected>(view, ab).set(true);
  view.selection().collectSelectedEdges();
  // Removing a takes the edge a-b with it, so one update() has to clean both selection lists,
  // leaving b alone.
  fixture.graph->removeVertex(a);
  view.update();
  ASSERT_EQ(view.selection().selectedVertices().size(), 1u);
  EXPECT_EQ(view.selection().selectedVertices()[0]->vertex(), b);
  EXPECT_TRUE(view.selection().selectedEdges().empty());
}

struct RotationCase {
  const char* name;
  std::vector<Point> before;
  bool rotated;
  std::vector<std::string> after;
};

class Rotation : public ::testing::TestWithParam<RotationCase> {};

// The centre is that of the positions' bounds. For the diagonal it is (50,50), and a quarter turn
// maps (x,y) to (100 - y, x): (0,0) goes to (100,0) and (100,100) to (0,100).
TEST_P(Rotation, TurnsAboutTheCentreKeepingTheMinimumCorner) {
  ViewFixture fixture;
  std::vector<Vertex*> vertices;
  for (std::size_t i = 0; i < GetParam().before.size(); ++i) vertices.push_back(fixture.vertex());
  fixture.view->setGraph(fixture.graph);
  for (std::size_t i = 0; i < vertices.size(); ++i)
    place(fixture, vertices[i], GetParam().before[i].x, GetParam().before[i].y);
  // The result is false when there is nothing to turn: no vertex, a single one, or all at the same
  // position. The positions then stay as they are.
  EXPECT_EQ(fixture.view->rotate(static_cast<float>(3.14159265358979323846 / 2)), GetParam().rotated);
  std::vector<std::string> after;
  for (Vertex* vertex : vertices) after.push_back(positionText(*fixture.view, vertex));
  EXPECT_EQ(after, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    QuarterTurn, Rotation,
    ::testing::Values(RotationCase{"Diagonal", {{0, 0}, {100, 100}}, true, {"(100,0)", "(0,100)"}},
                      RotationCase{"Single", {{30, 40}}, false, {"(30,40)"}},
                      RotationCase{"SharedPosition", {{30, 40}, {30, 40}}, false, {"(30,40)", "(30,40)"}},
                      RotationCase{"Empty", {}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GraphViewBounds, EmptyViewIsAllZero) {
  ViewFixture fixture;
  auto text = [](Rectangle r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  EXPECT_EQ(text(fixture.view->getBoundingRectangle()), "0,0,0,0");
  fixture.view->setGraph(fixture.graph);
  EXPECT_EQ(text(fixture.view->getBoundingRectangle()), "0,0,0,0");
  // Two dots of half size 9, 2 px of room each side.
  Vertex* a = fixture.vertex();
  Vertex* b = fixture.vertex();
  // The vertices came after setGraph, so they have no entries to place before this call.
  fixture.view->update();
  place(fixture, a, 20, 30);
  place(fixture, b, 100, 60);
  // Left is 20 - 9 - 2 = 9 and top 30 - 9 - 2 = 19, right is 100 + 9 + 2 = 111 and bottom 60 + 9 +
  // 2 = 71.
  EXPECT_EQ(text(fixture.view->getBoundingRectangle()), "9,19,111,71");
}

}  // namespace
}  // namespace qk::test
