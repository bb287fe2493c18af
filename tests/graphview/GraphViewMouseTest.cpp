// Mouse gestures of a graph view over recording drawing and cursor tools: selection by
// click and rubber band, moving, making edges and re-attaching an edge's end.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graph/StringProperties.h"
#include "graph/Subgraph.h"
#include "graphview/CursorTools.h"
#include "ViewPlacing.h"

namespace qk::test {
namespace {

class RecordingCursorTools : public CursorTools {
 public:
  std::string log;
  void setArrowCursor() override { add("arrow"); }
  void setWaitCursor() override {}
  void setAppStartingCursor() override {}
  void setCrossCursor() override { add("cross"); }
  void setSizeAllCursor() override { add("size-all"); }
  void setSizeNSCursor() override {}
  void setSizeWECursor() override {}
  void setSizeNESWCursor() override {}
  void setSizeNWSECursor() override {}
  void setHelpCursor() override {}
  void setUpArrowCursor() override {}
  void setIBeamCursor() override {}
  void setNoCursor() override {}

 private:
  // Repeats of one cursor count once.
  void add(const std::string& name) {
    if (log.size() < name.size() || log.compare(log.size() - name.size(), name.size(), name) != 0)
      log += (log.empty() ? "" : " ") + name;
  }
};

class MouseView : public TestGraphView {
 public:
  using TestGraphView::TestGraphView;
  CursorTools* getCursorTools() override { return &cursors; }
  bool canChangeFirstVertex(const ViewEntry&, Vertex*) override { return allowChange; }
  void firstVertexChanged(Edge* edge, Vertex* oldFirst) override { changed = {edge, oldFirst}; }
  RecordingCursorTools cursors;
  bool allowChange = true;
  std::pair<Edge*, Vertex*> changed{nullptr, nullptr};
};

// a at (100, 100), b at (300, 100), c at (100, 300); the edge a-b.
struct Picture : ViewFixture {
  Picture() {
    ViewFixture::fill(edgeFormal, {&prototypeOf<Name>()});
    view = std::make_unique<MouseView>(&vertexViewFormal, &edgeViewFormal);
    view->setSpace(space.get());
    mouse().tools.init();
    a = vertex(), b = vertex(), c = vertex();
    ab = edge(a, b);
    view->setGraph(graph);
    place(*this, a, 100, 100);
    place(*this, b, 300, 100);
    place(*this, c, 100, 300);
  }
  MouseView& mouse() { return static_cast<MouseView&>(*view); }
  char nameOf(Vertex* v) const { return v == a ? 'a' : v == b ? 'b' : v == c ? 'c' : '?'; }
  // Selected vertices, then "-" and each selected edge as its two ends.
  std::string selection() {
    std::string text;
    for (const ViewEntry* e : view->selection().selectedVertices()) text += nameOf(e->vertex());
    for (const ViewEntry* e : view->selection().selectedEdges()) text += std::string("-") + nameOf(e->edge()->first()) + nameOf(e->edge()->second());
    return text;
  }
  // The graph's edges as the view holds them after synchronising.
  std::string edges() {
    view->update();
    std::string text;
    for (const ViewEntry* e : view->edgeSequence()) text += std::string(text.empty() ? "" : " ") + nameOf(e->edge()->first()) + nameOf(e->edge()->second());
    return text;
  }
  // A point that grabs the first end of a-b.
  Point firstEnd() {
    ViewEntry& e = *view->edgeSequence().front();
    for (std::int32_t x = 100; x < 200; ++x)
      if (e.edgeView()->hitTestFirstEnd(*ab, *view, e.properties, {100, 100}, {300, 100}, {x, 100})) return {x, 100};
    ADD_FAILURE() << "no grab point";
    return {};
  }
  void selectEdge() {
    view->selection().setEdgeSelected(*view->edgeSequence().front(), true);
    view->selection().collectSelectedEdges();
  }
  // Every figure drawn in XOR mode appears an even number of times, so none is left.
  bool xorFiguresErased() {
    std::map<std::string, int> counts;
    bool inXor = false;
    for (const std::string& call : mouse().tools.calls) {
      if (call.rfind("setXorMode", 0) == 0) inXor = true;
      else if (call.rfind("setCopyMode", 0) == 0) inXor = false;
      else if (inXor && call.find("SelectedPen(") != std::string::npos) ++counts[call];
    }
    for (const auto& [call, count] : counts)
      if (count % 2 != 0) return false;
    return true;
  }
  Vertex *a, *b, *c;
  Edge* ab;
};

// Steps: "D x y" left down, "A x y" left down with add, "M x y" move, "U x y" left up,
// "R" right down, "F a" / "T a" begin an edge from / to a vertex, "C" ask for the context
// menu. Each step's answer is one character of the result.
std::string play(Picture& p, const std::vector<std::string>& steps) {
  std::string answers;
  for (const std::string& step : steps) {
    std::istringstream in(step);
    char kind = 0;
    in >> kind;
    Point point;
    std::string name;
    if (kind == 'F' || kind == 'T') in >> name;
    else in >> point.x >> point.y;
    Vertex* vertex = name == "a" ? p.a : name == "b" ? p.b : p.c;
    switch (kind) {
      case 'D': answers += p.view->onLeftDown(point, false) ? '1' : '0'; break;
      case 'A': answers += p.view->onLeftDown(point, true) ? '1' : '0'; break;
      case 'M': answers += p.view->onMouseMove(point) ? '1' : '0'; break;
      case 'U': answers += p.view->onLeftUp(point) ? '1' : '0'; break;
      case 'R': answers += p.view->onRightDown() ? '1' : '0'; break;
      case 'C': answers += p.view->isContextMenuAllowed() ? '1' : '0'; break;
      case 'F': p.view->beginEdgeFrom(vertex, p.view->vertexProperties(vertex)); answers += '-'; break;
      case 'T': p.view->beginEdgeTo(vertex, p.view->vertexProperties(vertex)); answers += '-'; break;
    }
  }
  return answers;
}

struct Gesture {
  const char* name;
  std::string preselect;  // vertices, or "-" for the edge a-b
  std::vector<std::string> steps;
  std::string answers, selection, cursors, edges, positionOfA;
};

TEST(GraphViewGestures, Table) {
  const Gesture cases[] = {
      {"empty click deselects", "ab", {"D 200 250", "U 200 250"}, "00", "", "cross arrow", "ab", "(100,100)"},
      {"add-click on a selected vertex", "ab", {"A 100 100"}, "0", "b", "", "ab", "(100,100)"},
      {"add-click on a selected edge", "-", {"A 200 100"}, "0", "-ab", "", "ab", "(100,100)"},
      {"add-click on another vertex", "a", {"A 100 300", "U 100 300"}, "11", "ac", "", "ab", "(100,100)"},
      {"move a selected vertex", "a", {"D 100 100", "M 150 120", "U 160 130"}, "011", "a", "", "ab", "(160,130)"},
      {"drag below zero shifts all", "a", {"D 100 100", "U 50 -20"}, "01", "a", "", "ab", "(50,0)"},
      {"rubber band catches b", "", {"D 250 50", "M 350 150", "U 350 150"}, "001", "b", "cross arrow", "ab", "(100,100)"},
      {"adding rubber band", "c", {"A 250 50", "M 350 150", "U 350 150"}, "001", "cb", "cross arrow", "ab", "(100,100)"},
      {"right click refuses one menu", "", {"F a", "M 200 200", "C", "R", "C", "C"}, "-00001", "", "cross arrow", "ab", "(100,100)"},
      {"edge from a to c", "", {"F a", "M 100 300", "D 100 300", "U 100 300"}, "-010", "", "cross arrow", "ab ac", "(100,100)"},
      {"edge to a from c", "", {"T a", "M 100 300", "D 100 300"}, "-01", "", "cross arrow", "ab ca", "(100,100)"},
      {"click without target", "", {"F a", "M 200 250", "D 200 250"}, "-00", "", "cross arrow", "ab", "(100,100)"},
  };
  for (const Gesture& g : cases) {
    Picture p;
    for (char v : g.preselect) {
      if (v == '-') p.selectEdge();
      else p.view->selection().selectVertex(p.view->vertexEntry(v == 'a' ? p.a : v == 'b' ? p.b : p.c), true);
    }
    p.mouse().cursors.log.clear();
    EXPECT_EQ(play(p, g.steps), g.answers) << g.name;
    EXPECT_EQ(p.selection(), g.selection) << g.name;
    EXPECT_EQ(p.mouse().cursors.log, g.cursors) << g.name;
    EXPECT_EQ(p.edges(), g.edges) << g.name;
    EXPECT_EQ(positionText(*p.view, p.a), g.positionOfA) << g.name;
    EXPECT_TRUE(p.xorFiguresErased()) << g.name;
  }
}

TEST(GraphViewGestures, ForestRequiredRemovesACycle) {
  Picture p;
  p.view->forestRequired = true;
  EXPECT_EQ(play(p, {"F b", "M 100 100", "D 100 100"}), "-00");
  EXPECT_EQ(p.space->edgeFactory().registry().size(), 2u);
  EXPECT_EQ(p.edges(), "ab");
  EXPECT_TRUE(p.xorFiguresErased());
}

// Dragging the first end of the selected edge a-b.
TEST(GraphViewEdgeEnd, DropsThatChangeNothingAndOneThatDoes) {
  struct Case {
    const char* name;
    Point drop;
    bool allow;
    std::string answers, edges;
  } cases[] = {
      {"empty space", {200, 250}, true, "100", "ab"},
      {"refused", {100, 300}, false, "100", "ab"},
      {"onto c", {100, 300}, true, "101", "cb"},
  };
  for (const Case& c : cases) {
    Picture p;
    p.selectEdge();
    p.mouse().allowChange = c.allow;
    edgeViewLevel<_I1>(*p.view, p.ab).set(5);
    p.view->graph()->edgeProperties(p.ab)->at<Selected>(0).set(true);
    p.ab->ownProperties()->properties[0].as<Name>()->set(L"link");
    EdgeView* oldView = p.view->edgeSequence().front()->edgeView();
    const Point grab = p.firstEnd();
    p.mouse().cursors.log.clear();
    const std::string drop = std::to_string(c.drop.x) + " " + std::to_string(c.drop.y);
    EXPECT_EQ(play(p, {"D " + std::to_string(grab.x) + " 100", "M " + drop, "U " + drop}), c.answers) << c.name;
    EXPECT_EQ(p.edges(), c.edges) << c.name;
    EXPECT_EQ(p.mouse().cursors.log, "size-all arrow") << c.name;
    EXPECT_TRUE(p.xorFiguresErased()) << c.name;
    Edge* now = p.view->edgeSequence().front()->edge();
    EXPECT_EQ(p.selection(), "-" + c.edges) << c.name;
    EXPECT_EQ(edgeViewLevel<_I1>(*p.view, now).get(), 5) << c.name;
    EXPECT_EQ(now->ownProperties()->properties[0].as<Name>()->get(), L"link") << c.name;
    EXPECT_EQ(p.view->edgeSequence().front()->edgeView(), oldView) << c.name;
    EXPECT_EQ(p.mouse().changed.first, now == p.ab ? nullptr : now) << c.name;
    EXPECT_EQ(p.mouse().changed.second, now == p.ab ? nullptr : p.a) << c.name;
  }
}

TEST(GraphViewEdgeEnd, FailedValueCopyKeepsTheOldEdgeInGraphAndParent) {
  Picture p;
  Subgraph part(p.graph);
  part.addEdge(p.ab);
  part.addVertex(p.c);
  p.view->setGraph(&part);
  place(p, p.a, 100, 100);
  place(p, p.b, 300, 100);
  place(p, p.c, 100, 300);
  p.selectEdge();
  // A name too long for the reader's field fails the copy after the new edge joined.
  p.ab->ownProperties()->properties[0].as<Name>()->set(std::wstring(2000, L'x'));
  const Point grab = p.firstEnd();
  play(p, {"D " + std::to_string(grab.x) + " 100", "M 100 300"});
  EXPECT_THROW(p.view->onLeftUp({100, 300}), std::runtime_error);
  EXPECT_EQ(part.edgeCount(), 1u);
  EXPECT_EQ(p.graph->edgeCount(), 1u);
  EXPECT_EQ(part.edgeMap().count(p.ab), 1u);
  EXPECT_EQ(p.graph->edgeMap().count(p.ab), 1u);
  p.view->update();
  EXPECT_EQ(p.edges(), "ab");
  EXPECT_EQ(p.selection(), "-ab");
  p.view->setGraph(nullptr);
}

// The first end of a-b dragged onto c while the view's graph loses members or the view is
// bound to a new graph with the same members: the drag keeps the entries of what stays and
// is cancelled when its edge or its fixed vertex goes.
TEST(GraphViewEdgeEnd, DragSurvivesRemovalsAndRebinding) {
  struct Case {
    const char* name;
    char removed;  // 'd' an unrelated vertex, 'c' the vertex under the cursor, 'b' the fixed vertex
    bool rebind;   // a new subgraph with the same members
    std::string answers, edges;
  } cases[] = {
      {"another vertex goes", 'd', false, "01", "cb"},
      {"the vertex under the cursor goes", 'c', false, "00", "ab"},
      {"the fixed vertex goes with the edge", 'b', false, "00", ""},
      {"the view is bound anew", 0, true, "01", "cb"},
  };
  for (const Case& c : cases) {
    Picture p;
    Vertex* d = p.vertex();
    // Members leave a subgraph of the picture, so the elements stay alive and only the view's
    // entries go.
    Subgraph part(p.graph), again(p.graph);
    for (Subgraph* graph : {&part, &again}) {
      graph->addEdge(p.ab);
      graph->addVertex(p.c);
      graph->addVertex(d);
    }
    auto bind = [&](Subgraph& graph) {
      p.view->setGraph(&graph);
      place(p, p.a, 100, 100);
      place(p, p.b, 300, 100);
      place(p, p.c, 100, 300);
      place(p, d, 300, 300);
    };
    bind(part);
    p.selectEdge();
    const Point grab = p.firstEnd();
    EXPECT_EQ(play(p, {"D " + std::to_string(grab.x) + " 100", "M 100 300"}), "10") << c.name;
    if (c.rebind) bind(again);
    if (c.removed != 0) {
      part.removeVertex(c.removed == 'd' ? d : c.removed == 'c' ? p.c : p.b);
      part.updateIncidenceLists(true);
      p.view->update();
    }
    EXPECT_EQ(play(p, {"M 100 300", "U 100 300"}), c.answers) << c.name;
    EXPECT_EQ(p.edges(), c.edges) << c.name;
    p.view->setGraph(nullptr);
  }
}

}  // namespace
}  // namespace qk::test
