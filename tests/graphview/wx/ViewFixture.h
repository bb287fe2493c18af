/*
 * Sets up a graph with a view of it, so that a test only has to add elements and draw. The
 * constructor lists the properties that each kind of element carries, then builds the space, the
 * graph and the view on those lists. After that, vertex() and edge() each create an element in the
 * space, add it to the graph and update the view, so the view is current when they return.
 */
#pragma once
// A small space with named vertices at fixed places, shown by a toolkit view whose tools
// have a memory buffer. The destructor drops the view, then the process's view factories.
#include <memory>
#include <string>

#include "graph/ActualProperties.h"
#include "graph/FormalProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"
#include "graphview/EdgeViewFactory.h"
#include "graphview/VertexViewFactory.h"
#include "graphview/wx/WxView.h"

namespace qk::test {

struct ViewFixture {
  ViewFixture() {
    vertexFormal.addProperty(prototypeOf<Name>());
    for (const Property* p : std::initializer_list<const Property*>{&prototypeOf<X>(), &prototypeOf<Y>(), &prototypeOf<Selected>()})
      graphVertexFormal.addProperty(*p);
    graphEdgeFormal.addProperty(prototypeOf<Selected>());
    for (const Property* p : std::initializer_list<const Property*>{&prototypeOf<X>(), &prototypeOf<Y>(), &prototypeOf<Selected>(), &prototypeOf<Fading>()})
      vertexViewFormal.addProperty(*p);
    for (const Property* p : std::initializer_list<const Property*>{&prototypeOf<Selected>(), &prototypeOf<Fading>(), &prototypeOf<_I1>()})
      edgeViewFormal.addProperty(*p);
    space = std::make_unique<Space>(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);
    graph = space->graphFactory().createGraph();
    view = std::make_unique<WxView>(&vertexViewFormal, &edgeViewFormal);
    view->getDrawingTools()->enableMemoryBuffer();
    view->getDrawingTools()->setFadeColor({255, 255, 255});
    view->setGraph(graph);
  }
  ~ViewFixture() {
    // The view is a member and would otherwise outlive this body, so it is reset by hand to be
    // gone before the factories are.
    view.reset();
    VertexViewFactory::reset();
    EdgeViewFactory::reset();
  }

  // A named vertex at (x, y) in the view.
  Vertex* vertex(const std::wstring& name, std::int32_t x, std::int32_t y) {
    Vertex* made = space->vertexFactory().createVertex();
    made->ownProperties()->find(prototypeOf<Name>()).as<Name>()->set(name);
    graph->addVertex(made);
    view->update();
    // The position is set through the view on its own properties of the vertex, which are asked
    // for only after the update that follows adding it.
    view->setX(made, view->vertexProperties(made), x);
    view->setY(made, view->vertexProperties(made), y);
    return made;
  }
  Edge* edge(Vertex* first, Vertex* second) {
    Edge* made = space->edgeFactory().createEdge(first, second);
    graph->addEdge(made);
    view->update();
    return made;
  }

  // The space and the view are given the addresses of these lists, so the lists are declared first
  // and destroyed last.
  FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal;
  FormalProperties vertexViewFormal, edgeViewFormal;
  std::unique_ptr<Space> space;
  Graph* graph = nullptr;
  std::unique_ptr<WxView> view;
};

}  // namespace qk::test
