// Selecting vertices and edges of a graph view, hit tests and moving the selection.
#include <gtest/gtest.h>

#include <string>

#include "ViewPlacing.h"

namespace qk::test {
namespace {

// Vertices a at (100, 100), b at (300, 100) and c at (100, 300), the edge a-b between them,
// and a view that counts its self-notifications.
class CountingView : public TestGraphView {
 public:
  using TestGraphView::TestGraphView;
  // Counts the call and does nothing else, so a test can compare the count before and after a
  // step. The override hides the parameterless update(), which the using line below brings back.
  void update(Subject*) override { ++notices; }
  void selectionChanged() override { ++changes; }
  using GraphView::update;
  int notices = 0, changes = 0;
};

struct Triangle : ViewFixture {
  // The counting view must replace the fixture's own before setGraph. Vertices and edge exist by
  // then, so the binding creates their entries and no update() is needed before placing them.
  Triangle() {
    view = std::make_unique<CountingView>(&vertexViewFormal, &edgeViewFormal);
    a = vertex(), b = vertex(), c = vertex();
    ab = edge(a, b);
    view->setGraph(graph);
    place(*this, a, 100, 100);
    place(*this, b, 300, 100);
    place(*this, c, 100, 300);
  }
  ViewEntry& entry(Vertex* v) { return view->vertexEntry(v); }
  // The cast is valid only because the constructor put a CountingView into view. A test that swaps
  // the view must not call this.
  CountingView& counting() { return static_cast<CountingView&>(*view); }
  // Letters come in the order of the selection list, so comparisons check order as well as
  // membership. An entry that is neither a nor b is written as 'c'.
  std::string selected() {
    std::string names;
    for (const ViewEntry* e : view->selection().selectedVertices()) names += e->vertex() == a ? 'a' : e->vertex() == b ? 'b' : 'c';
    return names;
  }
  Vertex *a, *b, *c;
  Edge* ab;
};

// onEdge is the midpoint of a-b, 100 px from either end. emptySpace lies halfway between b and c,
// but no edge joins those two.
const Point onEdge{200, 100}, emptySpace{200, 200};

TEST(GraphViewSelectVertex, WithoutAdd) {
  Triangle t;
  GraphView& view = *t.view;
  EXPECT_TRUE(view.selection().selectVertex(t.entry(t.a), false));
  // The result tells whether the selection changed: a is already the sole selected vertex, so
  // selecting it again gives false.
  EXPECT_FALSE(view.selection().selectVertex(t.entry(t.a), false));
  EXPECT_EQ(t.selected(), "a");
  EXPECT_TRUE(view.selection().selectVertex(t.entry(t.b), false));
  EXPECT_EQ(t.selected(), "b");
  EXPECT_FALSE(view.selection().isVertexSelected(t.entry(t.a)));
  EXPECT_TRUE(view.selection().selectVertex(t.entry(t.c), true));
  // With b and c selected, selecting a without add drops both, leaving "a" alone.
  EXPECT_TRUE(view.selection().selectVertex(t.entry(t.a), false));
  EXPECT_EQ(t.selected(), "a");
  EXPECT_FALSE(view.selection().isVertexSelected(t.entry(t.b)) || view.selection().isVertexSelected(t.entry(t.c)));
}

TEST(GraphViewSelectVertex, WithoutAddClearsTheEdges) {
  Triangle t;
  EXPECT_TRUE(t.view->selection().selectAt(onEdge, false));
  ASSERT_EQ(t.view->selection().selectedEdges().size(), 1u);
  // Without add, selecting a vertex also empties the edge selection, both the list and the value
  // that isEdgeSelected reads.
  EXPECT_TRUE(t.view->selection().selectVertex(t.entry(t.c), false));
  EXPECT_TRUE(t.view->selection().selectedEdges().empty());
  EXPECT_FALSE(t.view->selection().isEdgeSelected(t.ab, t.view->edgeProperties(t.ab)));
}

TEST(GraphViewSelectVertices, ReplacingCountsClearingAndSettingAgain) {
  Triangle t;
  GraphView& view = *t.view;
  EXPECT_FALSE(view.selection().selectVertices({}, false));
  EXPECT_TRUE(view.selection().selectVertices({&t.entry(t.a), &t.entry(t.b)}, false));
  // Unlike selectVertex, replacing the selection by the very same vertices still returns true,
  // since clearing and setting again both count as changes.
  EXPECT_TRUE(view.selection().selectVertices({&t.entry(t.a), &t.entry(t.b)}, false));
  // When adding, only vertices not yet selected count. b is already in, so nothing changes.
  EXPECT_FALSE(view.selection().selectVertices({&t.entry(t.b)}, true));
  EXPECT_TRUE(view.selection().selectVertices({&t.entry(t.c)}, true));
  EXPECT_EQ(t.selected(), "abc");
  EXPECT_TRUE(view.selection().deselectAllVertices());
  EXPECT_FALSE(view.selection().deselectAllVertices());
  EXPECT_EQ(t.selected(), "");
}

TEST(GraphViewSelectAt, EmptySpaceClearsEdgesAndKeepsVertices) {
  Triangle t;
  GraphView& view = *t.view;
  view.selection().selectAt(onEdge, false);
  // Adding matters here: without it the edge picked one line above would be deselected, and the
  // test needs both kinds selected.
  view.selection().selectVertex(t.entry(t.a), true);
  const int notices = t.counting().notices;
  // A miss with add leaves everything as it is, so no notice goes out either.
  EXPECT_FALSE(view.selection().selectAt(emptySpace, true));
  EXPECT_EQ(view.selection().selectedEdges().size(), 1u);
  EXPECT_EQ(t.counting().notices, notices);
  // The result is false because nothing was hit, although the call does clear the edge and sends
  // one notice. The return value therefore can't stand for "nothing changed".
  EXPECT_FALSE(view.selection().selectAt(emptySpace, false));
  EXPECT_TRUE(view.selection().selectedEdges().empty());
  EXPECT_EQ(t.selected(), "a");
  EXPECT_EQ(t.counting().notices, notices + 1);
  EXPECT_EQ(t.counting().changes, t.counting().notices);
}

TEST(GraphViewSelectAt, VertexBeforeEdgeAndIsSelectedAt) {
  Triangle t;
  GraphView& view = *t.view;
  EXPECT_FALSE(view.selection().isSelectedAt({100, 100}));
  // The point is 4 px from a's centre on each axis, within the dot's half size of 9.
  EXPECT_TRUE(view.selection().selectAt({104, 96}, false));
  EXPECT_EQ(t.selected(), "a");
  EXPECT_TRUE(view.selection().isSelectedAt({100, 100}));
  EXPECT_FALSE(view.selection().isSelectedAt(onEdge));
  // Picking the edge without add removes a from the selection, as the empty text below shows.
  EXPECT_TRUE(view.selection().selectAt(onEdge, false));
  EXPECT_EQ(t.selected(), "");
  EXPECT_TRUE(view.selection().isSelectedAt(onEdge));
  // The same edge again changes nothing and does not notify.
  const int notices = t.counting().notices;
  // True here means that an edge was hit, not that the selection changed.
  EXPECT_TRUE(view.selection().selectAt(onEdge, false));
  EXPECT_EQ(t.counting().notices, notices);
}

TEST(GraphViewHitTests, TopmostVertexAndWidenedRectangle) {
  Triangle t;
  GraphView& view = *t.view;
  place(t, t.c, 104, 100);  // overlaps a, later in the draw sequence
  ASSERT_NE(view.hitTests().vertexAt({102, 100}), nullptr);
  EXPECT_EQ(view.hitTests().vertexAt({102, 100})->vertex(), t.c);
  // The point is 2 px from both centres, so only the draw sequence decides. Bringing a to the
  // front exchanges it with c, the last entry, and a is found instead.
  view.bringToFront(t.a);
  EXPECT_EQ(view.hitTests().vertexAt({102, 100})->vertex(), t.a);
  EXPECT_EQ(view.hitTests().vertexAt(emptySpace), nullptr);
  EXPECT_EQ(view.hitTests().edgeAt(emptySpace), nullptr);
  ASSERT_NE(view.hitTests().edgeAt(onEdge), nullptr);
  EXPECT_EQ(view.hitTests().edgeAt(onEdge)->edge(), t.ab);

  // A rectangle without extent still finds b, because the search widens it.
  const GraphView::EntryList atB = view.hitTests().verticesInRectangle({300, 100, 300, 100});
  ASSERT_EQ(atB.size(), 1u);
  EXPECT_EQ(atB[0]->vertex(), t.b);
  // Half the size (9) plus one widens the rectangle: 10 px away is inside, 11 is not.
  EXPECT_EQ(view.hitTests().verticesInRectangle({310, 110, 320, 120}).size(), 1u);
  // Widened by 10, the left side 311 becomes 301, which is just past b's centre at 300.
  EXPECT_TRUE(view.hitTests().verticesInRectangle({311, 100, 320, 100}).empty());
  // Topmost first: a (front), then c.
  const GraphView::EntryList both = view.hitTests().verticesInRectangle({100, 100, 104, 100});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0]->vertex(), t.a);
}

TEST(GraphViewMoveSelection, NoCoordinateStaysBelowZero) {
  Triangle t;
  GraphView& view = *t.view;
  place(t, t.a, 10, 5);
  view.selection().selectVertex(t.entry(t.a), false);
  const int notices = t.counting().notices;
  // a would land at 10 - 20 = -10. The whole drawing is moved right by those 10 px, so a ends at
  // 0, while the unselected b and c go from 300 to 310 and from 100 to 110.
  view.selection().moveSelection(-20, 0);
  EXPECT_EQ(positionText(view, t.a), "(0,5)");
  EXPECT_EQ(positionText(view, t.b), "(310,100)");
  EXPECT_EQ(positionText(view, t.c), "(110,300)");
  EXPECT_EQ(t.counting().notices, notices + 1);
  // A move by nothing sends no notice.
  view.selection().moveSelection(0, 0);
  EXPECT_EQ(t.counting().notices, notices + 1);
}

}  // namespace
}  // namespace qk::test
