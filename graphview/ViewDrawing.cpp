// The drawing of a graph view: culling through the draw index, fading and the selection
// handles.
#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graphview/DrawIndex.h"
#include "graphview/DrawingTools.h"
#include "graphview/GraphView.h"
#include "graphview/ViewDrawing.h"
#include "graphview/ScopedPen.h"
#include "graphview/ShownProperty.h"

namespace qk {

namespace {

constexpr RgbColor black{0, 0, 0};
constexpr RgbColor white{255, 255, 255};

// Borders included.
bool contains(const Rectangle& r, Point p) { return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom; }

// Touching borders count as overlap, so culling errs towards drawing: 0 to 10 and 10 to 20
// intersect.
bool intersects(const Rectangle& a, const Rectangle& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Sets the tools' fade state for one element and resets it however the drawing ends.
class FadeScope {
 public:
  // Null tools turn the scope into a no-op. Callers pass null for fade 0 too, so an element at
  // full colour leaves the fade state alone.
  FadeScope(DrawingTools* tools, std::int32_t percent) : tools_(tools) {
    if (tools_ != nullptr) tools_->setFadePercent(percent);
  }
  FadeScope(const FadeScope&) = delete;
  FadeScope& operator=(const FadeScope&) = delete;
  ~FadeScope() {
    if (tools_ != nullptr) tools_->setFadePercent(0);
  }

 private:
  DrawingTools* tools_;
};

// The edges' lines are drawn together, in their order, before the vertices go over them.
class HeldLines {
 public:
  explicit HeldLines(DrawingTools* tools) : tools_(tools) {
    if (tools_ != nullptr) tools_->beginLines();
  }
  HeldLines(const HeldLines&) = delete;
  HeldLines& operator=(const HeldLines&) = delete;
  // Runs also when a view throws in the middle of the edges, so begun lines are still ended.
  ~HeldLines() {
    if (tools_ != nullptr) tools_->endLines();
  }

 private:
  DrawingTools* tools_;
};

template <class P>
Placed<P>* viewValue(const ViewEntry& entry, std::uint64_t index) {
  // An entry without properties answers null like a missing value, so callers test one pointer.
  return entry.properties != nullptr ? valueAs<P>(propertyAt(*entry.properties, index)) : nullptr;
}

// Fading of an element drawn not at full colour; 100 and above hide it.
std::int32_t fadingOf(const ViewEntry& entry, std::uint64_t index) {
  const Placed<Fading>* fading = viewValue<Fading>(entry, index);
  return fading != nullptr ? fading->get() : 0;
}

}  // namespace

struct ViewDrawing::Switches {
  // Tells which fading properties exist at all. The answer is the same for all elements of one
  // drawing, so it is worked out once and passed down.
  bool vertexFading, edgeFading, vertexUnfaded, edgeUnfaded;
};

// Every vertex's position by identifier, read once per drawing instead of once per edge end.
struct ViewDrawing::PositionTable {
  // Both vectors are indexed by vertex id and grow together. `known` tells a vertex really at (0,
  // 0) from a gap in the ids.
  std::vector<Point> at;
  std::vector<bool> known;
};

ViewDrawing::PositionTable ViewDrawing::vertexPositions() const {
  PositionTable table;
  for (const ViewEntry* entry : view_.drawSequence_) {
    const auto id = static_cast<std::size_t>(entry->vertex()->id());
    if (id >= table.at.size()) {
      // Growing at least to double keeps copying rare when ids rise one by one. From size 4, id 4
      // gives max(5, 8) = 8, while id 20 gives max(21, 8) = 21.
      table.at.resize(std::max(id + 1, 2 * table.at.size()));
      table.known.resize(table.at.size(), false);
    }
    table.at[id] = {view_.getX(*entry), view_.getY(*entry)};
    table.known[id] = true;
  }
  return table;
}

Point ViewDrawing::tablePosition(const PositionTable& table, Vertex* vertex) const {
  const auto id = static_cast<std::size_t>(vertex->id());
  // A vertex outside the draw sequence has an id past the table or in a gap; the view is asked for
  // it instead.
  return id < table.known.size() && table.known[id] ? table.at[id] : view_.vertexPosition(vertex);
}

ViewDrawing::ViewDrawing(GraphView& view) : view_(view) {}

ViewDrawing::~ViewDrawing() = default;

// Paints edges first, vertices over them, and the handles of selected edges last, so no vertex
// covers those. On screen the draw index picks the elements; in print both sequences are drawn
// whole.
void ViewDrawing::draw(Rectangle& rectangle) {
  if (view_.graph_ == nullptr) return;
  // The caller's own rectangle is put in order, because the overlap tests need left <= right and
  // top <= bottom: left 50 and right 20 become 20 and 50.
  if (rectangle.left > rectangle.right) std::swap(rectangle.left, rectangle.right);
  if (rectangle.top > rectangle.bottom) std::swap(rectangle.top, rectangle.bottom);
  view_.beginDraw(rectangle);
  // A property index at or past the count of formals stands for a property the views do not have,
  // so each switch is true just when its property can be read.
  const std::uint64_t vertexCount = countOf(view_.vertexViewFormal_), edgeCount = countOf(view_.edgeViewFormal_);
  Switches switches{view_.viewIndices_.fading < vertexCount, view_.viewIndices_.edgeFading < edgeCount,
                    view_.viewIndices_.unfaded < vertexCount, view_.viewIndices_.edgeUnfaded < edgeCount};
  // With all switches off fullColour answers true for everything, so even elements whose fading
  // would hide them on screen are printed.
  if (view_.printing && !view_.fadeWhenPrinting) switches = {false, false, false, false};
  std::vector<std::vector<Point>> handles;
  if (view_.printing) {
    // Everything, in order; printing is rare and culls nothing.
    const PositionTable positions = vertexPositions();
    for (ViewEntry* entry : view_.edgeSequence_) {
      Edge& edge = *entry->edge();
      drawEdge(*entry, rectangle, switches, tablePosition(positions, edge.first()),
               tablePosition(positions, edge.second()), nullptr, nullptr, handles);
    }
    for (ViewEntry* entry : view_.drawSequence_) drawVertex(*entry, rectangle, switches, nullptr, nullptr);
  } else {
    // The hits are item numbers of this index; the same number selects an item and its layout
    // slot, so both must come from the index that answered the query.
    DrawIndex& index = drawIndex();
    index.query(rectangle, vertexHits_, edgeHits_);
    // The walk reads each item's entry, values and kept layout, which lie all over the heap:
    // they are asked for some items ahead, so their memory arrives while earlier items draw.
    auto ahead = [](const auto& items, auto layout, const std::vector<std::uint32_t>& hits, std::size_t k) {
      // The three distances follow the chain of pointers: the entry 24 items ahead, what it points
      // to at 12, the values behind that at 6. Each step reads a pointer that the step before had
      // time to bring in. With 30 hits, k = 0 asks for hits 24, 12 and 6, and from k = 6 on the
      // first step has nothing left.
      if (k + 24 < hits.size()) {
        const std::uint32_t i = hits[k + 24];
        __builtin_prefetch(items[i].entry);
        __builtin_prefetch(layout(i).get());
      }
      if (k + 12 < hits.size()) {
        const std::uint32_t i = hits[k + 12];
        const ViewEntry* entry = items[i].entry;
        __builtin_prefetch(entry->properties);
        __builtin_prefetch(entry->element);
        // Asks for the bytes from offset 64 to 383 in 64-byte lines; the line at offset 0 belongs
        // to the step at 24. A layout may be shorter, which does no harm, since a prefetch does
        // not fault on a bad address.
        if (const char* kept = reinterpret_cast<const char*>(layout(i).get()))
          for (int line = 1; line < 6; ++line) __builtin_prefetch(kept + 64 * line);
      }
      if (k + 6 < hits.size()) {
        const ViewEntry* entry = items[hits[k + 6]].entry;
        // Unlike the prefetches, following entry->properties is a real read, so null has to be
        // tested first.
        if (entry->properties != nullptr) entry->properties->properties.prefetch();
        // A vertex's own values too; an edge of a disk graph has none of its own.
        if constexpr (std::is_same_v<std::decay_t<decltype(items[0])>, DrawIndex::VertexItem>) {
          if (const ActualProperties* own = entry->vertex()->ownProperties()) own->properties.prefetch();
        }
      }
    };
    {
      // The enclosing braces matter: they end the held lines before the first vertex is drawn.
      HeldLines held(view_.getDrawingTools());
      for (std::size_t k = 0; k < edgeHits_.size(); ++k) {
        ahead(index.edgeItems(), [&index](std::uint32_t i) -> auto& { return index.edgeLayout(i); }, edgeHits_, k);
        const std::uint32_t i = edgeHits_[k];
        const DrawIndex::EdgeItem& item = index.edgeItems()[i];
        drawEdge(*item.entry, rectangle, switches, item.first, item.second, &item.box, &index.edgeLayout(i), handles);
      }
    }
    for (std::size_t k = 0; k < vertexHits_.size(); ++k) {
      ahead(index.vertexItems(), [&index](std::uint32_t i) -> auto& { return index.vertexLayout(i); }, vertexHits_, k);
      const std::uint32_t i = vertexHits_[k];
      const DrawIndex::VertexItem& item = index.vertexItems()[i];
      drawVertex(*item.entry, rectangle, switches, &item, &index.vertexLayout(i));
    }
  }
  for (const std::vector<Point>& polyline : handles) drawEdgeHandles(polyline);
  view_.endDraw(rectangle);
}

// Answers the kept index while the geometry serial, the graph, its change serial and both item
// counts still match. A change of drawing order alone passes the new sequence to setOrder without
// measuring anything again; any other difference measures all elements and builds anew.
DrawIndex& ViewDrawing::drawIndex() {
  const std::uint64_t graphSerial = view_.graph_ != nullptr ? view_.graph_->changeSerial() : 0;
  const bool current = drawIndex_ != nullptr && indexedGeometry_ == geometrySerial_ && indexedGraph_ == view_.graph_ &&
                       indexedGraphSerial_ == graphSerial &&
                       drawIndex_->vertexItems().size() == view_.drawSequence_.size() &&
                       drawIndex_->edgeItems().size() == view_.edgeSequence_.size();
  if (current) {
    if (indexedOrder_ != orderSerial_) drawIndex_->setOrder(view_.drawSequence_);
    indexedOrder_ = orderSerial_;
    return *drawIndex_;
  }
  if (drawIndex_ == nullptr) drawIndex_ = std::make_unique<DrawIndex>();
  std::vector<DrawIndex::VertexItem> vertices;
  std::vector<bool> vertexUnplaced;
  vertices.reserve(view_.drawSequence_.size());
  vertexUnplaced.reserve(view_.drawSequence_.size());
  for (ViewEntry* entry : view_.drawSequence_) {
    Rectangle box{};
    bool placed = false;
    if (entry->view != nullptr) {
      try {
        box = entry->vertexView()->getRectangle(*entry->vertex(), view_, entry->properties);
        placed = true;
      } catch (const std::exception&) {
        // Drawn at every paint, where the view's error shows as before.
      }
    }
    // An item is added even when there is no view or measuring failed. That keeps flag i beside
    // item i, and the item count equal to the sequence length, which the test for a current index
    // compares.
    vertices.push_back({entry, box, {view_.getX(*entry), view_.getY(*entry)}});
    vertexUnplaced.push_back(!placed);
  }
  const PositionTable positions = vertexPositions();
  std::vector<DrawIndex::EdgeItem> edges;
  std::vector<bool> edgeUnplaced;
  edges.reserve(view_.edgeSequence_.size());
  edgeUnplaced.reserve(view_.edgeSequence_.size());
  for (ViewEntry* entry : view_.edgeSequence_) {
    Edge& edge = *entry->edge();
    DrawIndex::EdgeItem item{entry, tablePosition(positions, edge.first()), tablePosition(positions, edge.second()),
                             {}, false};
    bool placed = false;
    if (entry->view != nullptr) {
      try {
        EdgeView& view = *entry->edgeView();
        item.box = view.getRectangleAt(edge, view_, entry->properties, item.first, item.second);
        item.line = view.staysNearLine(edge, view_, entry->properties);
        // Set only after both calls: an edge whose box was measured but whose line test threw
        // still counts as unplaced.
        placed = true;
      } catch (const std::exception&) {
      }
    }
    edges.push_back(item);
    edgeUnplaced.push_back(!placed);
  }
  drawIndex_->build(std::move(vertices), std::move(vertexUnplaced), std::move(edges), std::move(edgeUnplaced));
  // Runs after build because the layout slots belong to the index. The local vectors have been
  // moved from, so the entries are read back from the index.
  for (std::uint32_t i = 0; i < drawIndex_->vertexItems().size(); ++i) {
    ViewEntry& entry = *drawIndex_->vertexItems()[i].entry;
    if (entry.view == nullptr) continue;
    try {
      entry.vertexView()->layOut(*entry.vertex(), view_, entry.properties, drawIndex_->vertexLayout(i));
    } catch (const std::exception&) {
      // Left to its first draw, where the view's error shows as before.
    }
  }
  indexedGeometry_ = geometrySerial_;
  indexedGraph_ = view_.graph_;
  // This is the serial read before measuring, so a graph change during the build makes the next
  // call build again.
  indexedGraphSerial_ = graphSerial;
  indexedOrder_ = orderSerial_;
  return *drawIndex_;
}

// Selection wins, then a missing fading property: both mean full colour. With fading but no
// unfaded property the answer is false; with both, the element's own value decides, and a missing
// one counts as false. False only sends the caller to the fade percent, which may still be 0.
bool ViewDrawing::fullColour(const ViewEntry& entry, bool selected, bool fading, bool unfaded,
                           std::uint64_t unfadedIndex) const {
  if (selected || !fading) return true;
  if (!unfaded) return false;
  const Placed<Unfaded>* value = viewValue<Unfaded>(entry, unfadedIndex);
  return value != nullptr && value->get();
}

void ViewDrawing::drawEdge(ViewEntry& entry, const Rectangle& rectangle, const Switches& switches, Point p1,
                         Point p2, const Rectangle* box, std::unique_ptr<ViewLayout>* layout,
                         std::vector<std::vector<Point>>& handles) {
  // Building the index passes over entries without a view, so they are reported here, at drawing.
  if (entry.view == nullptr) throw std::runtime_error("Error in qk::GraphView: Edge view class is unknown");
  Edge& edge = *entry.edge();
  EdgeView& view = *entry.edgeView();
  // An end inside the rectangle settles it without the box. The box is for edges that cross with
  // both ends outside: from (-50, 20) to (150, 20) over a rectangle from (0, 0) to (100, 100),
  // neither end is inside but the box overlaps.
  if (!view_.printing && !contains(rectangle, p1) && !contains(rectangle, p2) &&
      !intersects(box != nullptr ? *box : view.getRectangleAt(edge, view_, entry.properties, p1, p2), rectangle))
    return;
  const bool selected = view_.selection_.isEdgeSelected(entry);
  std::int32_t fade = 0;
  if (!fullColour(entry, selected, switches.edgeFading, switches.edgeUnfaded,
                  view_.viewIndices_.edgeUnfaded)) {
    fade = fadingOf(entry, view_.viewIndices_.edgeFading);
    // A selected edge cannot vanish here, because fullColour has already answered true for it.
    if (fade >= 100) return;
  }
  // The main line's points are wanted only for a selected edge's handles.
  const bool withHandles = !view_.printing && selected;
  std::vector<Point> polyline;
  {
    FadeScope scope(fade != 0 ? view_.getDrawingTools() : nullptr, fade);
    if (layout != nullptr)
      view.drawLaidOut(edge, view_, entry.properties, p1, p2, withHandles ? &polyline : nullptr, *layout);
    else
      view.draw(edge, view_, entry.properties, p1, p2, withHandles ? &polyline : nullptr);
  }
  // Handles mark a first and a last point, so a shorter line is dropped. Only the points are kept
  // now; the squares wait until the vertices are drawn.
  if (withHandles && polyline.size() >= 2) handles.push_back(std::move(polyline));
}

// Printing passes null for item and layout. The position is then read from the entry and the plain
// draw is used, so the layouts kept for the screen are neither read nor replaced.
void ViewDrawing::drawVertex(ViewEntry& entry, const Rectangle& rectangle, const Switches& switches,
                           const DrawIndex::VertexItem* item, std::unique_ptr<ViewLayout>* layout) {
  if (entry.view == nullptr) throw std::runtime_error("Error in qk::GraphView: Vertex view class is unknown");
  Vertex& vertex = *entry.vertex();
  VertexView& view = *entry.vertexView();
  if (!view_.printing &&
      !intersects(item != nullptr ? item->box : view.getRectangle(vertex, view_, entry.properties), rectangle))
    return;
  const bool selected = view_.selection_.isVertexSelected(entry);
  std::int32_t fade = 0;
  if (!fullColour(entry, selected, switches.vertexFading, switches.vertexUnfaded,
                  view_.viewIndices_.unfaded)) {
    fade = fadingOf(entry, view_.viewIndices_.fading);
    if (fade >= 100) return;
  }
  {
    FadeScope scope(fade != 0 ? view_.getDrawingTools() : nullptr, fade);
    const Point position = item != nullptr ? item->position : Point{view_.getX(entry), view_.getY(entry)};
    if (layout != nullptr)
      view.drawLaidOut(vertex, view_, entry.properties, position, *layout);
    else
      view.draw(vertex, view_, entry.properties, position);
  }
  // Outside the fade scope and drawn at once, so a vertex later in the order can cover these
  // handles, unlike those of edges.
  if (!view_.printing && selected) drawVertexHandles(entry);
}

void ViewDrawing::drawVertexHandles(ViewEntry& entry) {
  DrawingTools* tools = view_.getDrawingTools();
  VertexView& view = *entry.vertexView();
  const std::int32_t x = view_.getX(entry), y = view_.getY(entry);
  Point second;
  // The rays along the diagonal give the upper left and lower right border points as offsets from
  // the vertex; the other two corners mix their coordinates.
  const Point a = view.getBorderPoint({-10000, -10000}, view_, second);
  Point b = view.getBorderPoint({10000, 10000}, view_, second);
  // Moves the far corner one pixel out. For a vertex at (100, 100) with offsets -5 and 5, the
  // corners lie at 95 and 106, and the square at 95 runs from 92 to 98.
  b = {b.x + 1, b.y + 1};
  const Point corners[4] = {{x + a.x, y + a.y}, {x + a.x, y + b.y}, {x + b.x, y + a.y}, {x + b.x, y + b.y}};
  auto square = [](Point c) { return Rectangle{c.x - 3, c.y - 3, c.x + 3, c.y + 3}; };
  tools->setBrushColor(black);
  for (Point corner : corners) tools->fillRectangle(square(corner));
  ScopedPen pen(tools);
  tools->setPenColor(white);
  tools->penWidth = 1;
  tools->selectPen();
  for (Point corner : corners) tools->drawRectangleSelectedPen(square(corner));
}

// Needs at least two points, which drawEdge ensures. The two ends look different, so the direction
// of the edge can be seen: white with black outlines at the first point, black with a white
// outline at the last.
void ViewDrawing::drawEdgeHandles(const std::vector<Point>& q) {
  DrawingTools* tools = view_.getDrawingTools();
  if (q.size() >= 3) {
    tools->setPenColor(white);
    tools->setBrushColor(black);
    tools->penWidth = 1;
    ScopedPen pen(tools);
    tools->selectPen();
    // Visits the bends only, leaving out both ends: of four points, 1 and 2. Writing i + 1 < size
    // avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < q.size(); ++i) {
      const Rectangle square{q[i].x - 3, q[i].y - 3, q[i].x + 4, q[i].y + 4};
      tools->fillRectangle(square);
      tools->drawRectangleSelectedPen(square);
    }
  }
  const Point first = q.front(), last = q.back();
  tools->setBrushColor(white);
  // With right and bottom exclusive, -4 and +5 centre nine pixels on the point: x = 10 gives 6 to
  // 15. The inner outline, 8 to 13, is five wide.
  tools->fillRectangle({first.x - 4, first.y - 4, first.x + 5, first.y + 5});
  tools->setPenColor(black);
  tools->selectPen();
  tools->drawRectangleSelectedPen({first.x - 4, first.y - 4, first.x + 5, first.y + 5});
  tools->drawRectangleSelectedPen({first.x - 2, first.y - 2, first.x + 3, first.y + 3});
  // Brush and pen swap colours for the last point, whose single outline lies one pixel inside the
  // filled square.
  tools->setBrushColor(black);
  tools->fillRectangle({last.x - 4, last.y - 4, last.x + 5, last.y + 5});
  tools->setPenColor(white);
  tools->selectPen();
  tools->drawRectangleSelectedPen({last.x - 3, last.y - 3, last.x + 4, last.y + 4});
}

}  // namespace qk
