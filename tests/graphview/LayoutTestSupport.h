#pragma once
// A graph view whose formal sets are shaped like the program's: positions at view level
// only, the layouts' scratch values at graph level. Vertices get the default view, a
// square dot of size 9 (18 px wide).
#include <stdexcept>
#include <string>
#include <utility>

#include "ViewTestSupport.h"

namespace qk::test {

inline Levels programLevels() {
  Levels levels;
  levels.graphVertex = {&prototypeOf<_I1>(), &prototypeOf<_I2>(), &prototypeOf<_R1>(),
                        &prototypeOf<_R2>(), &prototypeOf<_V1>(), &prototypeOf<_V1>()};
  levels.graphEdge = {};
  levels.vertexView = {&prototypeOf<X>(),      &prototypeOf<Y>(),       &prototypeOf<Selected>(),
                       &prototypeOf<Fading>(), &prototypeOf<Unfaded>(), &prototypeOf<_V1>()};
  levels.edgeView = {&prototypeOf<Selected>(), &prototypeOf<Fading>(), &prototypeOf<Unfaded>()};
  return levels;
}

struct LayoutFixture : ViewFixture {
  explicit LayoutFixture(const Levels& levels = programLevels()) : ViewFixture(levels) {}

  // Binds the graph to the view and rebuilds the incidence lists, as the diagram does
  // before a layout.
  void bind() {
    view->setGraph(graph);
    graph->updateIncidenceLists(true);
  }
  using Position = std::pair<std::int32_t, std::int32_t>;
  Position at(Vertex* member) {
    ActualProperties* values = view->vertexProperties(member);
    return {view->getX(member, values), view->getY(member, values)};
  }
  void place(Vertex* member, std::int32_t x, std::int32_t y) {
    ActualProperties* values = view->vertexProperties(member);
    view->setX(member, values, x);
    view->setY(member, values, y);
  }
};

// The text of the exception a call throws, or "" when it throws none.
template <class Call>
std::string thrownText(Call call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

}  // namespace qk::test
