#pragma once
// Helpers of the graph view tests that place vertices and read view-level values of a
// bound view.
#include <string>

#include "ViewTestSupport.h"

namespace qk::test {

// Sets the vertex's view-level position (the view must hold X and Y).
inline void place(ViewFixture& fixture, Vertex* vertex, std::int32_t x, std::int32_t y) {
  fixture.viewLevel<X>(vertex).set(x);
  fixture.viewLevel<Y>(vertex).set(y);
}

inline std::string positionText(GraphView& view, Vertex* vertex) {
  const Point p = view.vertexPosition(vertex);
  return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// The view-level value of class P of an edge.
template <class P>
qk::Placed<P>& edgeViewLevel(GraphView& view, Edge* edge) {
  return *view.edgeProperties(edge)->find(prototypeOf<P>()).template as<P>();
}

// Whether a recorded call starts with the text.
inline bool recorded(const RecordingDrawingTools& tools, const std::string& call) {
  for (const std::string& line : tools.calls)
    if (line.compare(0, call.size(), call) == 0) return true;
  return false;
}

// Whether any recorded call holds the text.
inline bool mentioned(const RecordingDrawingTools& tools, const std::string& text) {
  for (const std::string& line : tools.calls)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace qk::test
