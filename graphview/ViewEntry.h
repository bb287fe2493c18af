#pragma once
// qk::ViewEntry: what a graph view keeps per vertex or edge: the element, its view-level
// values (owned by the graph view) and its view (holding one use count). An entry with a
// null element is the empty entry of look-ups that find nothing.
#include <cstdint>

#include "graph/Edge.h"
#include "graph/Vertex.h"
#include "graphview/EdgeView.h"
#include "graphview/VertexView.h"

namespace qk {

class ActualProperties;

struct ViewEntry {
  Element* element = nullptr;
  ActualProperties* properties = nullptr;
  View* view = nullptr;
  // The entry's item in the view's draw index (set when the index is built).
  std::uint32_t drawSlot = 0;

  bool empty() const { return element == nullptr; }
  // The element and view as the kind the caller knows the entry to be.
  Vertex* vertex() const { return static_cast<Vertex*>(element); }
  Edge* edge() const { return static_cast<Edge*>(element); }
  VertexView* vertexView() const { return static_cast<VertexView*>(view); }
  EdgeView* edgeView() const { return static_cast<EdgeView*>(view); }
};

}  // namespace qk
