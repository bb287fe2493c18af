// The graph view's core: binding a graph, entries and use counts, look-ups, positions,
// the draw order and the selection queries.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "graphview/CircleDotView.h"
#include "ViewTestSupport.h"

namespace qk::test {
namespace {

// Three vertices A, B, C (identifiers in that order) added to the graph in reverse, with
// the edges A-B, B-A, A-B and B-C.
struct ThreeVertices : ViewFixture {
  // The vertices come straight from the factory because the fixture's vertex() would add each to
  // the graph at once. Creating a, b, c but adding c, b, a lets a test tell identifier order from
  // insertion order.
  explicit ThreeVertices(const Levels& levels = Levels()) : ViewFixture(levels) {
    a = space->vertexFactory().createVertex();
    b = space->vertexFactory().createVertex();
    c = space->vertexFactory().createVertex();
    for (Vertex* member : {c, b, a}) graph->addVertex(member);
    edges = {edge(a, b), edge(b, a), edge(a, b), edge(b, c)};
  }
  // Reads the draw sequence from back to front, so the last letter is the vertex drawn on top.
  std::string order() const {
    std::string names;
    for (const ViewEntry* entry : view->drawSequence()) names += name(entry->vertex());
    return names;
  }
  char name(const Vertex* vertex) const { return vertex == a ? 'A' : vertex == b ? 'B' : vertex == c ? 'C' : '?'; }
  // Relies on the default vertex view being the first one the factory holds. A fixture that
  // acquired another view earlier would get that one here. at() throws when there is none.
  View* squareView() const { return VertexViewFactory::instance()->views().at(0); }
  View* grayEdgeView() const { return EdgeViewFactory::instance()->views().at(0); }

  Vertex *a, *b, *c;
  std::vector<Edge*> edges;
};

// The runtime error's text of a call, or "" when it does not throw one.
template <class Call>
std::string errorOf(Call call) {
  // Only runtime errors are turned into text. An exception of another kind passes through and
  // fails the test.
  try {
    call();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

TEST(GraphViewBinding, EntriesFollowIdentifierOrderWithParallelNumbersZero) {
  Levels levels;
  _I1 stale;
  // The prototype carries 5 on purpose: the entries must show 0 after the binding, so a number
  // copied from the prototype would be noticed. It is declared before the fixture, which holds its
  // address, and so outlives it.
  stale.set(5);
  levels.edgeView = {&prototypeOf<Selected>(), &stale};
  ThreeVertices fixture(levels);
  fixture.view->setGraph(fixture.graph);
  EXPECT_EQ(fixture.order(), "ABC");
  ASSERT_EQ(fixture.view->edgeSequence().size(), 4u);
  // Edges were created in the order of the vector, so their entries must follow the same order.
  for (std::size_t i = 0; i < fixture.edges.size(); ++i) {
    EXPECT_EQ(fixture.view->edgeSequence()[i]->edge(), fixture.edges[i]);
    EXPECT_EQ(fixture.view->edgeProperties(fixture.edges[i])->find(stale)->name(), "_I1");
    EXPECT_EQ(fixture.view->edgeProperties(fixture.edges[i])->find(stale).as<_I1>()->get(), 0) << i;
  }
  // The draw sequence points to the map's entries.
  EXPECT_EQ(fixture.view->drawSequence()[1], &fixture.view->vertexEntry(fixture.b));
}

TEST(GraphViewBinding, SameGraphChangesNothingAndNullEmptiesEverything) {
  Levels levels;
  // Naming only X leaves no Selected value at view level, so the one set at graph level decides
  // the selection.
  levels.vertexView = {&prototypeOf<X>()};
  ThreeVertices fixture(levels);
  fixture.graphLevel<Selected>(fixture.b).set(true);
  fixture.view->setGraph(fixture.graph);
  const std::vector<ViewEntry*> before = fixture.view->drawSequence();
  fixture.view->setGraph(fixture.graph);
  // The same entry pointers in the same order, so the second call didn't rebuild the entries.
  EXPECT_EQ(fixture.view->drawSequence(), before);
  // Three entries plus the default. Had the second binding taken uses again, the count would be
  // higher.
  EXPECT_EQ(fixture.squareView()->useCount(), 4);
  fixture.view->setGraph(nullptr);
  EXPECT_TRUE(fixture.view->drawSequence().empty());
  EXPECT_TRUE(fixture.view->edgeSequence().empty());
  EXPECT_TRUE(fixture.view->vertexMap().empty());
  EXPECT_TRUE(fixture.view->edgeMap().empty());
  EXPECT_TRUE(fixture.view->selection().selectedVertices().empty());
  EXPECT_EQ(fixture.view->graph(), nullptr);
  // With all entries gone, only the use held as the view's default remains, and likewise for the
  // edge view.
  EXPECT_EQ(fixture.squareView()->useCount(), 1);
  EXPECT_EQ(fixture.grayEdgeView()->useCount(), 1);
}

TEST(GraphViewBinding, UseCountsAreEntriesPlusTheDefaultsAndComeBackOnDestruction) {
  ThreeVertices fixture;
  fixture.view->setGraph(fixture.graph);
  // Three vertices plus the default give 4, four edges plus the default give 5.
  EXPECT_EQ(fixture.squareView()->useCount(), 4);
  EXPECT_EQ(fixture.grayEdgeView()->useCount(), 5);
  VertexView* circle = VertexViewFactory::instance()->acquireCircleDotView(true, DotView::Red, DotView::Red,
                                                                           DotView::E, DotView::W, 9);
  // The use taken by acquireCircleDotView passes to the entry: the circle stays at 1, while the
  // square view loses the entry's use and drops from 4 to 3.
  fixture.view->setVertexView(fixture.b, circle);
  EXPECT_EQ(fixture.squareView()->useCount(), 3);
  EXPECT_EQ(circle->useCount(), 1);
  EXPECT_EQ(fixture.view->drawSequence()[1]->view, circle);
  EdgeView* red = EdgeViewFactory::instance()->acquireStraightEdgeView(DotView::Red);
  fixture.view->setEdgeView(fixture.edges[0], red);
  EXPECT_EQ(fixture.grayEdgeView()->useCount(), 4);
  // Destroying the graph view must give back the entries' uses as well as the defaults'. The views
  // themselves stay in their factories, with a count of 0.
  fixture.view.reset();
  for (View* view : VertexViewFactory::instance()->views()) EXPECT_EQ(view->useCount(), 0);
  for (View* view : EdgeViewFactory::instance()->views()) EXPECT_EQ(view->useCount(), 0);
}

TEST(GraphViewBinding, DefaultViewsAreReplacedWithoutRaisingTheNewOne) {
  ThreeVertices fixture;
  VertexView* square = fixture.view->getDefaultVertexView();
  // One use is the view's own default, the other was taken for the caller by getDefaultVertexView.
  EXPECT_EQ(square->useCount(), 2);
  VertexView* circle = VertexViewFactory::instance()->acquireCircleDotView(true, DotView::Red, DotView::Red,
                                                                           DotView::E, DotView::W, 9);
  // The new default takes over the use that came with acquiring it, so the circle stays at 1. The
  // square view loses the default's use and keeps the caller's.
  fixture.view->setDefaultVertexView(circle);
  EXPECT_EQ(square->useCount(), 1);
  EXPECT_EQ(circle->useCount(), 1);
  fixture.view->setGraph(fixture.graph);
  // Binding gives the default to each of the three new entries, one use apiece on top of the
  // default's own.
  EXPECT_EQ(circle->useCount(), 4);
  EXPECT_EQ(fixture.view->vertexView(fixture.a), circle);
}

TEST(GraphViewLookups, RaiseTheirErrors) {
  ThreeVertices fixture;
  // Neither the vertex nor the edge is ever added to the graph, so each look-up below has to
  // refuse them.
  Vertex* stranger = fixture.space->vertexFactory().createVertex();
  Edge* strangeEdge = fixture.space->edgeFactory().createEdge(stranger, fixture.a);
  GraphView& view = *fixture.view;
  const std::string id = std::to_string(stranger->id()), edgeId = std::to_string(strangeEdge->id());
  // Before a graph is bound the message says "none" in place of a graph identifier. These messages
  // end with a line feed, which the comparison includes.
  EXPECT_EQ(errorOf([&] { view.vertexView(stranger); }), "Vertex " + id + " does not belong to graph none\n");
  EXPECT_EQ(errorOf([&] { view.setEdgeView(strangeEdge, nullptr); }),
            "Edge " + edgeId + " does not belong to graph none\n");
  view.setGraph(fixture.graph);
  const std::string graphId = std::to_string(fixture.graph->id());
  // Entry and property look-ups have fixed texts, while reading or setting a member's view names
  // the member and the graph.
  EXPECT_EQ(errorOf([&] { view.vertexEntry(stranger); }), "Vertex not found");
  EXPECT_EQ(errorOf([&] { view.vertexProperties(stranger); }), "Vertex properties not found");
  EXPECT_EQ(errorOf([&] { view.edgeProperties(strangeEdge); }), "Edge properties not found");
  EXPECT_EQ(errorOf([&] { view.vertexView(stranger); }), "Vertex " + id + " does not belong to graph " + graphId + "\n");
  EXPECT_EQ(errorOf([&] { view.setVertexView(stranger, nullptr); }),
            "Vertex " + id + " does not belong to graph " + graphId + "\n");
  EXPECT_EQ(errorOf([&] { view.setEdgeView(strangeEdge, nullptr); }),
            "Edge " + edgeId + " does not belong to graph " + graphId + "\n");
  // The refused calls left the use counts alone: still three entries and the default.
  EXPECT_EQ(fixture.squareView()->useCount(), 4);
}

// Each coordinate is sought first in the given values, then at graph level, and counts as 0 if
// neither has it. X exists at both levels, Y at graph level only and Z at none, so the three cover
// all cases.
TEST(GraphViewPositions, FallBackFromViewToGraphLevelToZero) {
  Levels levels;
  levels.vertexView = {&prototypeOf<X>()};
  levels.graphVertex = {&prototypeOf<Y>(), &prototypeOf<X>()};
  ThreeVertices fixture(levels);
  GraphView& view = *fixture.view;
  view.setGraph(fixture.graph);
  Vertex* a = fixture.a;
  ActualProperties* values = view.vertexProperties(a);
  fixture.viewLevel<X>(a).set(5);
  fixture.graphLevel<X>(a).set(7);
  fixture.graphLevel<Y>(a).set(9);
  EXPECT_EQ(view.getX(a, values), 5);
  // Without view-level values the search starts at graph level, hence 7 and not 5.
  EXPECT_EQ(view.getX(a, nullptr), 7);
  EXPECT_EQ(view.getY(view.vertexEntry(a)), 9);
  EXPECT_EQ(view.getZ(a, values), 0);
  // Writing follows the same search as reading: the view level has no Y, so the value lands at
  // graph level.
  view.setY(a, values, 3);
  EXPECT_EQ(fixture.graphLevel<Y>(a).get(), 3);
  // The result is the new view-level value, 5 + 2. That it equals the graph level's 7 is chance.
  EXPECT_EQ(view.addX(a, values, 2), 7);
  // 3 - 4 gives -1: adding doesn't stop at zero, unlike moving a selection.
  EXPECT_EQ(view.addY(view.vertexEntry(a).vertex(), nullptr, -4), -1);
  // A vertex outside the graph has no graph-level position.
  Vertex* stranger = fixture.space->vertexFactory().createVertex();
  EXPECT_EQ(view.getY(stranger, nullptr), 0);
  // There is no place to keep the sum, so the result is 0 and not 4. Setting is likewise accepted
  // without an error.
  EXPECT_EQ(view.addY(stranger, nullptr, 4), 0);
  view.setX(stranger, nullptr, 4);
  EXPECT_EQ(view.xProperty(a, values), &fixture.viewLevel<X>(a));
  EXPECT_EQ(view.yProperty(view.vertexEntry(a)), &fixture.graphLevel<Y>(a));
  EXPECT_EQ(view.zProperty(a, values), nullptr);
}

// The method is given as a pointer to member of the interface, so the call goes through the
// interface's virtual methods to the view.
struct SwapCase {
  const char* name;
  void (IVertexDrawSequence::*swap)(Vertex*);
  char vertex;
  const char* order;
};

class DrawOrder : public ::testing::TestWithParam<SwapCase> {};

// Each move exchanges two entries and leaves the rest in place. A to the front of ABC gives CBA,
// whereas shifting the others down would give BCA. Moving an entry beyond its end, or moving a
// vertex without an entry, changes nothing.
TEST_P(DrawOrder, ExchangesTwoEntries) {
  ThreeVertices fixture;
  fixture.view->setGraph(fixture.graph);
  Vertex* stranger = fixture.space->vertexFactory().createVertex();
  // Only 'A' and 'C' are mapped. Any other letter, 'B' included, stands for the vertex outside the
  // graph.
  Vertex* target = GetParam().vertex == 'A' ? fixture.a : GetParam().vertex == 'C' ? fixture.c : stranger;
  (fixture.view.get()->*GetParam().swap)(target);
  EXPECT_EQ(fixture.order(), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(
    OfABC, DrawOrder,
    ::testing::Values(SwapCase{"BringFirstToFront", &IVertexDrawSequence::bringToFront, 'A', "CBA"},
                      SwapCase{"BringLastToFront", &IVertexDrawSequence::bringToFront, 'C', "ABC"},
                      SwapCase{"BringFirstForward", &IVertexDrawSequence::bringForward, 'A', "BAC"},
                      SwapCase{"BringLastForward", &IVertexDrawSequence::bringForward, 'C', "ABC"},
                      SwapCase{"SendLastBackward", &IVertexDrawSequence::sendBackward, 'C', "ACB"},
                      SwapCase{"SendFirstBackward", &IVertexDrawSequence::sendBackward, 'A', "ABC"},
                      SwapCase{"SendLastToBack", &IVertexDrawSequence::sendToBack, 'C', "CBA"},
                      SwapCase{"SendStrangerToBack", &IVertexDrawSequence::sendToBack, '?', "ABC"}),
    [](const auto& info) { return std::string(info.param.name); });

// Neither view-level list names Selected, so the graph-level values decide. They are set in the
// order C, A and the edges 3, 1, yet the lists follow the view's sequences.
TEST(GraphViewSelection, ListsAreRebuiltFromTheSelectedValues) {
  Levels levels;
  levels.vertexView = {&prototypeOf<X>()};
  levels.edgeView = {&prototypeOf<_I1>()};
  ThreeVertices fixture(levels);
  fixture.graphLevel<Selected>(fixture.c).set(true);
  fixture.graphLevel<Selected>(fixture.a).set(true);
  for (Edge* edge : {fixture.edges[3], fixture.edges[1]})
    fixture.graph->edgeProperties(edge)->find(prototypeOf<Selected>()).as<Selected>()->set(true);
  fixture.view->setGraph(fixture.graph);
  std::string selected;
  for (const ViewEntry* entry : fixture.view->selection().selectedVertices()) selected += fixture.name(entry->vertex());
  EXPECT_EQ(selected, "AC");
  const GraphView::EntryList edges = fixture.view->selection().selectedEdges();
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0]->edge(), fixture.edges[1]);
  EXPECT_EQ(edges[1]->edge(), fixture.edges[3]);
  EXPECT_TRUE(fixture.view->selection().isVertexSelected(fixture.a, nullptr));
  EXPECT_FALSE(fixture.view->selection().isEdgeSelected(fixture.view->edgeSequence()[0]->edge(), nullptr));
}

// The view level has a Selected of its own here, and its false hides the true that a has at graph
// level.
TEST(GraphViewSelection, ViewLevelSelectedComesFirst) {
  ThreeVertices fixture;
  fixture.graphLevel<Selected>(fixture.a).set(true);
  fixture.view->setGraph(fixture.graph);
  EXPECT_TRUE(fixture.view->selection().selectedVertices().empty());
  fixture.viewLevel<Selected>(fixture.b).set(true);
  // isVertexSelected reads the value itself, so it is right at once. The list of selected vertices
  // changes only when collectSelectedVertices runs.
  EXPECT_TRUE(fixture.view->selection().isVertexSelected(fixture.view->vertexEntry(fixture.b)));
  EXPECT_FALSE(fixture.view->selection().isVertexSelected(fixture.view->vertexEntry(fixture.a)));
  fixture.view->selection().collectSelectedVertices();
  ASSERT_EQ(fixture.view->selection().selectedVertices().size(), 1u);
  EXPECT_EQ(fixture.view->selection().selectedVertices()[0]->vertex(), fixture.b);
}

TEST(FadingLevels, OffFromAllOnesUp) {
  // The limit is 0xFFFFFFFF itself. -1 widened to 64 bits and 2^32 lie above it, so a test for
  // equality would miss them. 0xFFFFFFFE is the largest value that still fades.
  for (std::uint64_t levels : {std::uint64_t{0xFFFFFFFF}, static_cast<std::uint64_t>(-1), std::uint64_t{0x100000000}})
    EXPECT_TRUE(isFadingOff(levels)) << levels;
  for (std::uint64_t levels : {std::uint64_t{0}, std::uint64_t{8}, std::uint64_t{0xFFFFFFFE}})
    EXPECT_FALSE(isFadingOff(levels)) << levels;
  ViewFixture fixture;
  EXPECT_TRUE(isFadingOff(fixture.view->fading().fadingLevels));
}

}  // namespace
}  // namespace qk::test
