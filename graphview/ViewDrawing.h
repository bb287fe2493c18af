#pragma once
// qk::ViewDrawing: the painting of one graph view through its drawing tools: which elements
// a rectangle shows (looked up in a draw index of where the elements lie), how Fading and
// Unfaded make them paler or hide them, and the handles of the selection. Owned by its
// qk::GraphView, which calls it under its mutex; it owns the draw index and the serials
// that tell when the index is out of date.
#include <cstdint>
#include <memory>
#include <vector>

#include "graph/Geometry.h"
#include "graphview/DrawIndex.h"
#include "graphview/ViewEntry.h"

namespace qk {

class Graph;
class GraphView;

class ViewDrawing {
 public:
  explicit ViewDrawing(GraphView& view);
  ViewDrawing(const ViewDrawing&) = delete;
  ViewDrawing& operator=(const ViewDrawing&) = delete;
  ~ViewDrawing();

  // Paints every element that can be seen in the rectangle (normalised in place): edges in
  // identifier order, then vertices in drawing order, then the handles of the selection,
  // between the view's beginDraw and endDraw. Only the elements the draw index lists near
  // the rectangle are looked at; the index is built at the first draw after positions,
  // views or entries changed, with what the views keep per element between paints. Fading
  // hides or pales unselected elements. The caller holds the view's mutex; an entry without
  // a view throws std::runtime_error "Error in qk::GraphView: Edge view class is unknown"
  // (Vertex).
  void draw(Rectangle& rectangle);
  // Forgets where the elements lie, so the next draw measures every one again: for callers
  // that change what a view draws (labels, sizes) without going through the view. Positions,
  // views, entries and the drawing order changed through the view need no call.
  void invalidateDrawIndex() { ++geometrySerial_; }
  // The drawing order changed through the view.
  void orderChanged() { ++orderSerial_; }

 private:
  struct Switches;
  struct PositionTable;
  PositionTable vertexPositions() const;
  Point tablePosition(const PositionTable& table, Vertex* vertex) const;
  // The element's view gives its rectangle (and a vertex's its position) unless the index's item
  // gives them; with the index's item, its layout keeps what the view reuses from paint to paint.
  void drawEdge(ViewEntry& entry, const Rectangle& rectangle, const Switches& switches, Point p1, Point p2,
                const Rectangle* box, std::unique_ptr<ViewLayout>* layout, std::vector<std::vector<Point>>& handles);
  void drawVertex(ViewEntry& entry, const Rectangle& rectangle, const Switches& switches,
                  const DrawIndex::VertexItem* item, std::unique_ptr<ViewLayout>* layout);
  // The index of where the elements lie, built again when it is out of date.
  DrawIndex& drawIndex();
  void drawVertexHandles(ViewEntry& entry);
  void drawEdgeHandles(const std::vector<Point>& polyline);
  // Whether the element is drawn at full colour rather than by its Fading value.
  bool fullColour(const ViewEntry& entry, bool selected, bool fading, bool unfaded, std::uint64_t unfadedIndex) const;

  GraphView& view_;
  // The draw index and what it was built from: the view's geometry and order serials (raised
  // by every change of positions, views, entries or order made through the view) and the
  // graph with its change serial.
  std::unique_ptr<DrawIndex> drawIndex_;
  std::uint64_t geometrySerial_ = 1, orderSerial_ = 1;
  std::uint64_t indexedGeometry_ = 0, indexedOrder_ = 0, indexedGraphSerial_ = 0;
  const Graph* indexedGraph_ = nullptr;
  std::vector<std::uint32_t> vertexHits_, edgeHits_;
};

}  // namespace qk
