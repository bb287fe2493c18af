// Drawing a graph view through the recording tools: culling, fading, the selection's
// handles, and automatic fading from the selection.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "ViewPlacing.h"
#include "graphview/Layout.h"

namespace qk::test {
namespace {

// Fading has to stay the last entry of edgeView, because SetWithoutFadingIsSkipped removes it with
// pop_back.
Levels withFading() {
  Levels levels;
  levels.vertexView.push_back(&prototypeOf<Fading>());
  levels.vertexView.push_back(&prototypeOf<Unfaded>());
  levels.edgeView.push_back(&prototypeOf<Fading>());
  return levels;
}

struct FadedView : ViewFixture {
  // Fading toward white makes the faded colours easy to work out from the percentages.
  FadedView() : ViewFixture(withFading()) { view->tools.setFadeColor({255, 255, 255}); }
  // The rectangle is taken by value, so tests can pass a braced list and nothing the draw does to
  // it reaches them.
  void draw(Rectangle r = {0, 0, 800, 600}) { view->draw(r); }
  std::int32_t fading(Vertex* v) { return viewLevel<Fading>(v).get(); }
  std::int32_t fading(Edge* e) { return edgeViewLevel<Fading>(*view, e).get(); }
  const RecordingDrawingTools& tools() const { return view->tools; }
  // Binds the view to the vertices a at `from` and b at `to` joined by the edge a-b.
  Edge* joined(Point from, Point to) {
    // Both vertices and the edge exist before the view is bound, and the positions are written
    // only afterwards, through the view's own values.
    a = vertex(), b = vertex();
    Edge* ab = edge(a, b);
    view->setGraph(graph);
    place(*this, a, from.x, from.y);
    place(*this, b, to.x, to.y);
    return ab;
  }
  Vertex *a = nullptr, *b = nullptr;
};

// Being selected or marked unfaded outranks the fading value: at 100 a plain vertex vanishes,
// while either flag brings it back in full colour.
struct VertexFadeCase {
  std::int32_t fading;
  bool selected, unfaded;
  const char* colour;  // of the square's outline; null when the vertex is not drawn
};

class VertexFading : public ::testing::TestWithParam<VertexFadeCase> {};

TEST_P(VertexFading, HidesOrPalesUnselectedVertices) {
  const VertexFadeCase& c = GetParam();
  FadedView fixture;
  Vertex* a = fixture.vertex();
  fixture.view->setGraph(fixture.graph);
  fixture.viewLevel<Fading>(a).set(c.fading);
  fixture.viewLevel<Unfaded>(a).set(c.unfaded);
  if (c.selected) fixture.view->selection().selectVertex(fixture.view->vertexEntry(a), false);
  fixture.draw();
  if (c.colour == nullptr) {
    EXPECT_TRUE(fixture.tools().calls.empty());
  } else {
    // The outline's pen is the first thing recorded, so its colour tells how far the vertex was
    // faded.
    EXPECT_EQ(fixture.tools().calls.front(), std::string("selectPen ") + c.colour + " w2");
  }
  // Drawing must put the percentage back to 0; otherwise the paleness of the last vertex would
  // carry over to whatever the tools draw next.
  EXPECT_EQ(fixture.tools().fadePercent(), 0);
  EXPECT_EQ(fixture.tools().fadeRatio(), 0.0);
}

// The square's outline is rgb(82,82,82); 99 % toward white is 82 + int(173 x 0.99) = 253.
INSTANTIATE_TEST_SUITE_P(Draw, VertexFading,
                         ::testing::Values(VertexFadeCase{100, false, false, nullptr},
                                           VertexFadeCase{99, false, false, "rgb(253,253,253)"},
                                           VertexFadeCase{0, false, false, "rgb(82,82,82)"},
                                           VertexFadeCase{100, true, false, "rgb(82,82,82)"},
                                           VertexFadeCase{100, false, true, "rgb(82,82,82)"}));

// Fading 100 would hide this vertex were it not selected. Each handle reaches 3 px around a
// corner: the corner at 50 - 10 = 40 gives 37 to 43, and the one at 50 + 11 = 61 gives 58 to 64.
TEST(GraphViewDraw, SelectedVertexGetsFourHandles) {
  FadedView fixture;
  Vertex* a = fixture.vertex();
  fixture.view->setGraph(fixture.graph);
  fixture.viewLevel<Fading>(a).set(100);
  fixture.view->selection().selectVertex(fixture.view->vertexEntry(a), false);
  fixture.draw();
  // Vertex at (50, 50); its square's corners lie at -10 and +11.
  const std::vector<std::string> squares{"(37,37,43,43)", "(37,58,43,64)", "(58,37,64,43)", "(58,58,64,64)"};
  const std::vector<std::string>& calls = fixture.tools().calls;
  // The handles take the last ten calls: four fills, the pen, four outlines and the pen's
  // restoring. An eleventh call proves that something was drawn before them, and the check keeps
  // end() - 10 within the vector.
  ASSERT_GE(calls.size(), 11u);
  std::vector<std::string> handles(calls.end() - 10, calls.end());
  std::vector<std::string> expected;
  for (const std::string& s : squares) expected.push_back("fillRectangle " + s + " rgb(0,0,0)");
  expected.push_back("selectPen rgb(255,255,255) w1");
  for (const std::string& s : squares) expected.push_back("drawRectangleSelectedPen " + s);
  expected.push_back("restorePen");
  EXPECT_EQ(std::vector<std::string>(handles.begin(), handles.end()),
            std::vector<std::string>(expected.end() - 10, expected.end()));
}

TEST(GraphViewDraw, PrintingWithoutFadingDrawsEverythingWithoutHandles) {
  FadedView fixture;
  Edge* ab = fixture.joined({500, 500}, {700, 500});
  Vertex* a = fixture.a;
  fixture.viewLevel<Fading>(fixture.b).set(100);
  edgeViewLevel<Fading>(*fixture.view, ab).set(100);
  fixture.view->selection().selectVertex(fixture.view->vertexEntry(a), false);
  fixture.view->printing = true;
  fixture.view->fadeWhenPrinting = false;
  // All elements lie outside this rectangle, and b and the edge are faded to 100, yet printing
  // without fading must still draw them.
  fixture.draw({0, 0, 10, 10});
  EXPECT_TRUE(mentioned(fixture.tools(), "(491,491,509,509)"));  // a's outline
  EXPECT_TRUE(mentioned(fixture.tools(), "(691,491,709,509)"));  // b's outline
  EXPECT_TRUE(recorded(fixture.tools(), "lineToSelectedPen (690,500)"));
  // The square would be the handle at a's upper left corner, 500 - 10 = 490, give or take 3 px; a
  // is selected, but handles are left out in print.
  EXPECT_FALSE(recorded(fixture.tools(), "fillRectangle (487,487,493,493)"));
}

struct CullCase {
  const char* name;
  Rectangle rectangle;
  bool edgeDrawn;
};

class EdgeCulling : public ::testing::TestWithParam<CullCase> {};

// The edge runs along y = 100 with both ends far outside the rectangles, so only the area it
// covers can get it drawn. That area reaches below the line: a rectangle starting at 104 still
// meets it, one starting at 120 does not. The case with left 210 and right 190 shows that swapped
// sides are accepted.
TEST_P(EdgeCulling, ByEndsOrCoveredArea) {
  FadedView fixture;
  fixture.joined({0, 100}, {400, 100});
  fixture.draw(GetParam().rectangle);
  // The main line ends at b's border, drawn on its own or in a run of lines.
  bool drawn = false;
  // The end point is searched for within the call, since a run of lines lists several points in
  // one call.
  for (const std::string& call : fixture.tools().calls)
    drawn = drawn || (call.find("SelectedPen") != std::string::npos && call.find("(390,100)") != std::string::npos);
  EXPECT_EQ(drawn, GetParam().edgeDrawn);
  // Neither vertex is drawn.
  EXPECT_FALSE(mentioned(fixture.tools(), "(-9,91,9,109)"));
  EXPECT_FALSE(mentioned(fixture.tools(), "(391,91,409,109)"));
}

INSTANTIATE_TEST_SUITE_P(Draw, EdgeCulling,
                         ::testing::Values(CullCase{"Crossing", {190, 90, 210, 110}, true},
                                           CullCase{"TouchingUnnormalised", {210, 104, 190, 120}, true},
                                           CullCase{"Beside", {190, 120, 210, 140}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A draw remembers where the elements lie; every way of moving a vertex through the view
// makes the next draw find it at its new place, and a change of drawing order draws it on top.
struct MoveCase {
  const char* name;
  // A plain function pointer, so the lambdas used as cases must not capture anything.
  void (*move)(GraphView& view, Vertex* a);
};

// A layout that writes positions as the tree layout does, through the values themselves.
struct SlideLayout : Layout {
  using Layout::Layout;
  // Writes the x values without going through setX or addX, so the view gets no call that tells it
  // a vertex has moved.
  void arrange() override {
    for (Vertex* vertex : membersInIdOrder(*graph_)) xValue(vertex)->set(xValue(vertex)->get() + 250);
  }
};

class MovedVertex : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovedVertex, IsDrawnAtItsNewPlace) {
  FadedView fixture;
  fixture.joined({100, 100}, {400, 300});
  // This draw is what makes the view remember the old place; without it the later draws would have
  // nothing outdated to get wrong.
  fixture.draw();
  GetParam().move(*fixture.view, fixture.a);
  const Point now = fixture.view->vertexPosition(fixture.a);
  // Guards the test itself: if the move left the vertex where it was, the checks below would prove
  // nothing.
  ASSERT_FALSE(now.x == 100 && now.y == 100);
  fixture.view->tools.calls.clear();
  // The window reaches only 2 px around the new position, so the vertex is found only if the view
  // knows where it lies now.
  fixture.draw({now.x - 2, now.y - 2, now.x + 2, now.y + 2});
  const std::string outline = "(" + std::to_string(now.x - 9) + "," + std::to_string(now.y - 9) + "," +
                              std::to_string(now.x + 9) + "," + std::to_string(now.y + 9) + ")";
  EXPECT_TRUE(mentioned(fixture.tools(), outline)) << outline;
  fixture.view->tools.calls.clear();
  // The same small window at the old place must no longer bring the vertex up.
  fixture.draw({98, 98, 102, 102});
  EXPECT_FALSE(mentioned(fixture.tools(), "(91,91,109,109)"));
}

INSTANTIATE_TEST_SUITE_P(
    Draw, MovedVertex,
    ::testing::Values(
        MoveCase{"SetPosition", [](GraphView& v, Vertex* a) {
                   v.setX(a, v.vertexProperties(a), 700);
                   v.setY(a, v.vertexProperties(a), 500);
                 }},
        MoveCase{"AddToPosition", [](GraphView& v, Vertex* a) { v.addX(a, v.vertexProperties(a), 250); }},
        MoveCase{"Translate", [](GraphView& v, Vertex*) { v.translate(30, 40); }},
        MoveCase{"Rotate", [](GraphView& v, Vertex*) { v.rotate(1.0f); }},
        MoveCase{"MoveSelection", [](GraphView& v, Vertex* a) {
                   v.selection().selectVertex(v.vertexEntry(a), false);
                   v.selection().moveSelection(60, 0);
                 }},
        MoveCase{"Layout", [](GraphView& v, Vertex*) { SlideLayout(&v).arrange(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The vertices are 5 px apart, so their outlines overlap and both fall within the window; the one
// drawn last lies on top. At first that is b, which was created after a.
TEST(GraphViewDraw, BroughtToFrontIsDrawnLast) {
  FadedView fixture;
  fixture.joined({100, 100}, {105, 100});
  fixture.draw();
  // Each match overwrites the previous one, so the result names the vertex whose outline comes
  // last among the calls.
  auto lastOutline = [&fixture] {
    fixture.view->tools.calls.clear();
    fixture.draw({100, 95, 104, 105});
    std::string last;
    for (const std::string& call : fixture.tools().calls)
      if (call.find("(91,91,109,109)") != std::string::npos) last = "a";
      else if (call.find("(96,91,114,109)") != std::string::npos) last = "b";
    return last;
  };
  EXPECT_EQ(lastOutline(), "b");
  fixture.view->bringToFront(fixture.a);
  EXPECT_EQ(lastOutline(), "a");
}

// A parallel value of 1 bends the edge so that its middle passes 29 px below the straight line,
// and the bend then gets a handle of its own.
struct EdgeHandleCase {
  std::int32_t parallel;
  bool innerHandle;
};

class EdgeHandles : public ::testing::TestWithParam<EdgeHandleCase> {};

TEST_P(EdgeHandles, EndsAndBends) {
  FadedView fixture;
  Edge* ab = fixture.joined({100, 100}, {300, 100});
  // Has to be set before selectAt, because the point clicked, (200, 100) or (200, 129), lies on
  // the edge only with this value.
  edgeViewLevel<_I1>(*fixture.view, ab).set(GetParam().parallel);
  ASSERT_TRUE(fixture.view->selection().selectAt({200, 100 + 29 * GetParam().parallel}, false));
  fixture.draw();
  // The start's handle, around a's border at 100 + 10 = 110, is filled white and has a smaller
  // outline; the end's, around b's border at 300 - 10 = 290, is filled black.
  EXPECT_TRUE(recorded(fixture.tools(), "fillRectangle (106,96,115,105) rgb(255,255,255)"));
  EXPECT_TRUE(recorded(fixture.tools(), "drawRectangleSelectedPen (108,98,113,103)"));
  EXPECT_TRUE(recorded(fixture.tools(), "fillRectangle (286,96,295,105) rgb(0,0,0)"));
  EXPECT_TRUE(recorded(fixture.tools(), "drawRectangleSelectedPen (287,97,294,104)"));
  EXPECT_EQ(recorded(fixture.tools(), "fillRectangle (197,126,204,133) rgb(0,0,0)"), GetParam().innerHandle);
  EXPECT_EQ(fixture.tools().calls.back(), "drawRectangleSelectedPen (287,97,294,104)");
}

INSTANTIATE_TEST_SUITE_P(Selected, EdgeHandles,
                         ::testing::Values(EdgeHandleCase{0, false}, EdgeHandleCase{1, true}));

// Each draw here follows one that threw. If an error left the mutex taken, the next draw could not
// get it, so reaching the end shows that both error paths release it.
TEST(GraphViewDraw, EntryWithoutViewRaisesAndReleasesTheMutex) {
  FadedView fixture;
  Edge* ab = fixture.joined({50, 50}, {50, 50});
  Vertex* a = fixture.a;
  GraphView& view = *fixture.view;
  VertexView* vertexView = view.vertexView(a);
  view.setVertexView(a, nullptr);
  vertexView->addRef();
  Rectangle r{0, 0, 800, 600};
  try {
    view.draw(r);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Error in qk::GraphView: Vertex view class is unknown");
  }
  // The vertex gets its view back first, so that the second draw passes the vertices and fails at
  // the edge.
  view.setVertexView(a, vertexView);
  EdgeView* edgeView = view.edgeSequence()[0]->edgeView();
  view.setEdgeView(ab, nullptr);
  try {
    view.draw(r);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Error in qk::GraphView: Edge view class is unknown");
  }
  edgeView->addRef();
  view.setEdgeView(ab, edgeView);
  fixture.view->tools.calls.clear();
  view.draw(r);
  EXPECT_FALSE(fixture.tools().calls.empty());
  // Asking for the bounding rectangle takes the mutex as well. Both vertices stand at x = 50, and
  // the left side lies 11 px from there.
  EXPECT_EQ(view.getBoundingRectangle().left, 39);
}

#ifndef NDEBUG
// A drawing hook that asks for the bounding rectangle takes the mutex a second time.
class ReentrantView : public TestGraphView {
 public:
  using TestGraphView::TestGraphView;
  void beginDraw(Rectangle&) override { getBoundingRectangle(); }
};

// EXPECT_DEATH runs the draw in a child process, so the failed assertion ends only that one. The
// test is built only without NDEBUG, since NDEBUG removes assertions.
TEST(GraphViewDrawDeathTest, MutexTakenTwiceOnOneThreadFailsAnAssertion) {
  ViewFixture fixture;
  ReentrantView view(&fixture.vertexViewFormal, &fixture.edgeViewFormal);
  view.setGraph(fixture.graph);
  Rectangle r{0, 0, 10, 10};
  EXPECT_DEATH(view.draw(r), "taken twice");
}
#endif

// The path a-b-c-d-e-f and, apart, g-h.
struct Path : FadedView {
  // The first loop over pairs makes the edges 0 to 4 along the path, and edge 5 joins the separate
  // pair 6 and 7. The lists of expected values rely on this order.
  Path() {
    for (int i = 0; i < 8; ++i) vertices.push_back(vertex());
    for (int i = 0; i + 1 < 6; ++i) edges.push_back(edge(vertices[i], vertices[i + 1]));
    edges.push_back(edge(vertices[6], vertices[7]));
    view->setGraph(graph);
  }
  void select(std::vector<int> which) {
    GraphView::EntryList entries;
    for (int i : which) entries.push_back(&view->vertexEntry(vertices[i]));
    view->selection().selectVertices(entries, false);
  }
  // The incidence lists are brought up to date before the pass, because fading spreads from the
  // selection along the edges. update() needs no such step from its caller, as
  // UpdateReappliesItUnlessOff shows.
  void fade(std::uint64_t levels) {
    view->fading().fadingLevels = levels;
    view->fading().fadingMaximum = 80;
    graph->updateIncidenceLists(true);
    view->fading().applyFading();
  }
  std::vector<std::int32_t> vertexFading() {
    std::vector<std::int32_t> values;
    for (Vertex* v : vertices) values.push_back(fading(v));
    return values;
  }
  std::vector<std::int32_t> edgeFading() {
    std::vector<std::int32_t> values;
    for (Edge* e : edges) values.push_back(fading(e));
    return values;
  }
  std::vector<Vertex*> vertices;
  std::vector<Edge*> edges;
};

struct FadingCase {
  const char* name;
  std::vector<int> selected;
  std::uint64_t levels;
  std::vector<std::int32_t> vertices, edges;
};

class AutomaticFading : public ::testing::TestWithParam<FadingCase> {};

TEST_P(AutomaticFading, ByDistanceFromTheSelection) {
  Path path;
  // Starting from 55, a value that appears in no expected list, shows that the pass writes each
  // vertex, including those that end at 0.
  for (Vertex* v : path.vertices) path.viewLevel<Fading>(v).set(55);
  path.select(GetParam().selected);
  path.fade(GetParam().levels);
  EXPECT_EQ(path.vertexFading(), GetParam().vertices);
  EXPECT_EQ(path.edgeFading(), GetParam().edges);
}

// Vertices and edges take turns as levels: with 8 levels up to 80 each level adds 10, so the first
// edge gets 10, the next vertex 20 and the next edge 30, until 80 is reached. Elements that no
// path joins to the selection get 81, one more than the maximum. With 0 levels everything
// unselected gets 80, joined or not, and with nothing selected everything gets 0.
INSTANTIATE_TEST_SUITE_P(
    Path, AutomaticFading,
    ::testing::Values(
        FadingCase{"EightLevels", {0}, 8, {0, 20, 40, 60, 80, 80, 81, 81}, {10, 30, 50, 70, 80, 81}},
        FadingCase{"FromTheMiddle", {2}, 8, {40, 20, 0, 20, 40, 60, 81, 81}, {30, 10, 10, 30, 50, 81}},
        FadingCase{"ZeroLevels", {0}, 0, {0, 80, 80, 80, 80, 80, 80, 80}, {80, 80, 80, 80, 80, 80}},
        FadingCase{"NothingSelected", {}, 8, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        FadingCase{"TwoSelectedEnds", {0, 1}, 0, {0, 0, 80, 80, 80, 80, 80, 80}, {0, 80, 80, 80, 80, 80}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GraphViewFading, UpdateReappliesItUnlessOff) {
  Path path;
  path.select({0});
  path.viewLevel<Fading>(path.vertices[3]).set(37);
  path.view->update();
  // With the settings untouched, update leaves a value set by hand alone, so automatic fading is
  // off by default.
  EXPECT_EQ(path.fading(path.vertices[3]), 37);
  path.view->fading().fadingLevels = 8;
  path.view->fading().fadingMaximum = 80;
  path.view->update();
  // Vertex 3 is three edges from the selection, which makes six levels of 10.
  EXPECT_EQ(path.fading(path.vertices[3]), 60);
}

// Random edits, each followed by update: new folders hung below old ones (alone, in chains,
// with self-loops, or apart), new edges between old vertices, removals and new selections.
// The values update leaves are those of a full pass over the same view.
struct EditCase {
  const char* name;
  std::uint64_t levels;
  std::int32_t maximum;
  int selected;
};

class FadingAfterUpdate : public ::testing::TestWithParam<EditCase> {};

TEST_P(FadingAfterUpdate, EqualsAFullPass) {
  const EditCase& c = GetParam();
  FadedView f;
  // The seed depends on the case alone, so a failing step comes up again when the same build is
  // run again.
  std::mt19937 random(static_cast<unsigned>(c.levels * 7 + static_cast<unsigned>(c.selected)));
  std::vector<Vertex*> members{f.vertex()};
  // The list starts with one vertex, so the remainder is never taken by zero at the beginning.
  auto any = [&] { return members[random() % members.size()]; };
  auto hang = [&](Vertex* parent) {
    members.push_back(f.vertex());
    f.edge(parent, members.back());
    return members.back();
  };
  // Sixty vertices under random parents make a broad tree; the next five hang below one of the
  // last three added, which makes some branches deeper.
  for (int i = 0; i < 60; ++i) hang(any());
  for (int i = 0; i < 5; ++i) hang(members[members.size() - 1 - random() % 3]);
  f.view->setGraph(f.graph);
  f.view->fading().fadingLevels = c.levels;
  f.view->fading().fadingMaximum = c.maximum;
  auto select = [&] {
    GraphView::EntryList entries;
    // any() may pick a vertex twice, so the number selected can be smaller than the case says.
    for (int i = 0; i < c.selected; ++i) entries.push_back(&f.view->vertexEntry(any()));
    f.view->selection().selectVertices(entries, false);
  };
  select();
  auto values = [&] {
    // Vertices take even keys and edges odd ones, so a vertex and an edge with the same id stay
    // apart: id 5 gives 10 and 11.
    std::map<std::uint64_t, std::int32_t> all;
    for (const ViewEntry* entry : f.view->drawSequence()) all[2 * entry->vertex()->id()] = f.fading(entry->vertex());
    for (const ViewEntry* entry : f.view->edgeSequence()) all[2 * entry->edge()->id() + 1] = f.fading(entry->edge());
    return all;
  };
  for (int step = 0; step < 200; ++step) {
    // The numbers 7, 8 and 9 fall to the default, so adding a single folder is the most frequent
    // edit.
    switch (random() % 10) {
      case 0: hang(hang(any())); break;
      case 1: f.edge(any(), hang(any())); break;
      case 2: { Vertex* v = hang(any()); f.edge(v, v); break; }
      case 3: members.push_back(f.vertex()); break;
      case 4: f.edge(any(), any()); break;
      case 5: {
        Vertex* gone = any();
        f.graph->removeVertex(gone);
        // The list has to drop the vertex as well, or any() could hand it out again after it has
        // left the graph.
        members.erase(std::find(members.begin(), members.end(), gone));
        break;
      }
      case 6: select(); break;
      default: hang(any()); break;
    }
    f.view->update();
    // The values are copied before the full pass overwrites them. The assertion ends the test at
    // the first difference, so the step it prints is the edit that caused it.
    const auto updated = values();
    f.view->fading().applyFading();
    ASSERT_EQ(updated, values()) << "step " << step;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, FadingAfterUpdate,
    ::testing::Values(EditCase{"EightLevelsOneSelected", 8, 80, 1}, EditCase{"ThreeLevelsThreeSelected", 3, 100, 3},
                      EditCase{"LevelsBeyondTheMaximum", 50, 20, 1}, EditCase{"ZeroLevels", 0, 80, 2},
                      EditCase{"NothingSelected", 8, 80, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The edges have no Fading value to write here, but the vertices must still be faded. b is two
// levels of eight away from the selection, and with the maximum left at its default that gives 25.
TEST(GraphViewFading, SetWithoutFadingIsSkipped) {
  Levels levels = withFading();
  levels.edgeView.pop_back();
  ViewFixture fixture(levels);
  Vertex* a = fixture.vertex();
  Vertex* b = fixture.vertex();
  fixture.edge(a, b);
  fixture.view->setGraph(fixture.graph);
  fixture.view->selection().selectVertex(fixture.view->vertexEntry(a), false);
  fixture.view->fading().fadingLevels = 8;
  fixture.graph->updateIncidenceLists(true);
  fixture.view->fading().applyFading();
  EXPECT_EQ(fixture.viewLevel<Fading>(b).get(), 25);
}

}  // namespace
}  // namespace qk::test
