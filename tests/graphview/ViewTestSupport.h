#pragma once
// A small space and graph view for the view tests. Each level's formal set is chosen by the
// test; the view draws into recording tools. The fixture's destructor drops the view and
// then the process's view factories, so every test starts with empty registries.
#include <memory>
#include <string>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"
#include "graphview/EdgeViewFactory.h"
#include "graphview/GraphView.h"
#include "graphview/VertexViewFactory.h"
#include "RecordingDrawingTools.h"

namespace qk::test {

// "left,top,right,bottom": a rectangle as the tests compare it.
inline std::string text(Rectangle r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class TestGraphView : public GraphView {
 public:
  using GraphView::GraphView;
  void clear(Rectangle) override {}
  void flush(Rectangle) override {}
  DrawingTools* getDrawingTools() override { return &tools; }
  CursorTools* getCursorTools() override { return nullptr; }
  Bitmap* getBitmap() override { return nullptr; }

  RecordingDrawingTools tools;
};

using Prototypes = std::vector<const Property*>;

// Which properties each level declares.
struct Levels {
  Prototypes own;                                                                    // vertices' own
  Prototypes graphVertex{&prototypeOf<X>(), &prototypeOf<Y>(), &prototypeOf<Selected>()};
  Prototypes graphEdge{&prototypeOf<Selected>()};
  Prototypes vertexView{&prototypeOf<X>(), &prototypeOf<Y>(), &prototypeOf<Selected>()};
  Prototypes edgeView{&prototypeOf<Selected>(), &prototypeOf<_I1>()};
};

struct ViewFixture {
  explicit ViewFixture(const Levels& levels = Levels()) {
    fill(vertexFormal, levels.own);
    fill(graphVertexFormal, levels.graphVertex);
    fill(graphEdgeFormal, levels.graphEdge);
    fill(vertexViewFormal, levels.vertexView);
    fill(edgeViewFormal, levels.edgeView);
    space = std::make_unique<Space>(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);
    graph = space->graphFactory().createGraph();
    view = std::make_unique<TestGraphView>(&vertexViewFormal, &edgeViewFormal);
  }
  ~ViewFixture() {
    view.reset();
    VertexViewFactory::reset();
    EdgeViewFactory::reset();
  }

  Vertex* vertex() {
    Vertex* made = space->vertexFactory().createVertex();
    graph->addVertex(made);
    return made;
  }
  Edge* edge(Vertex* first, Vertex* second) {
    Edge* made = space->edgeFactory().createEdge(first, second);
    graph->addEdge(made);
    return made;
  }
  // The vertex's value of class P at graph level.
  template <class P>
  qk::Placed<P>& graphLevel(Vertex* member) {
    return *graph->vertexProperties(member)->find(prototypeOf<P>()).template as<P>();
  }
  template <class P>
  qk::Placed<P>& viewLevel(Vertex* member) {
    return *view->vertexProperties(member)->find(prototypeOf<P>()).template as<P>();
  }

  static void fill(FormalProperties& set, const Prototypes& prototypes) {
    for (const Property* prototype : prototypes) set.addProperty(*prototype);
  }

  FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal;
  FormalProperties vertexViewFormal, edgeViewFormal;
  std::unique_ptr<Space> space;
  Graph* graph = nullptr;
  std::unique_ptr<TestGraphView> view;
};

}  // namespace qk::test
