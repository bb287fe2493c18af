// Dragging an end of the selected edge onto another vertex: the edge is replaced by a new
// one that carries the old edge's values (copied through their text form) and view.
#include <algorithm>
#include <memory>
#include <sstream>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/PropertyText.h"
#include "graph/Space.h"
#include "graph/Subgraph.h"
#include "graphview/CursorTools.h"
#include "graphview/DrawingTools.h"
#include "graphview/GraphView.h"

namespace qk {

namespace {

// Count, values and "#", each ended by ",".
void readCopiedValues(std::istream& in, ActualProperties& values) {
  // The count comes from the text, so the index is checked before each use: a count of 5 for a set
  // of 3 values reads three and throws on the fourth. Values read before the throw stay changed,
  // and a smaller count leaves the remaining values as they were.
  const std::uint64_t count = readCount(in, "Failed to read a value of type 'unsigned long long'");
  for (std::uint64_t i = 0; i < count; ++i) {
    if (i >= values.properties.size()) throw std::logic_error("Property does not exist");
    values.properties[static_cast<std::size_t>(i)]->readText(in, ',');
  }
  expectToken(in, "#", ',');
}

// Null means there is no second graph to keep in step. A null argument also gives null, because
// dynamic_cast passes null through.
Graph* parentOf(Graph* graph) {
  auto* subgraph = dynamic_cast<Subgraph*>(graph);
  return subgraph != nullptr ? subgraph->parent() : nullptr;
}

}  // namespace

// Needs exactly one selected edge and permission to change at least one of its ends. On success it
// fills the interaction state that lineStep and reattachEdgeEnd work from, and true tells
// onLeftDown that the press is used up.
bool GraphView::tryGrabEdgeEnd(Point point) {
  Interaction& s = interaction_;
  if (selection_.selectedEdges().size() != 1 || !(firstVertexChangeEnabled || secondVertexChangeEnabled)) return false;
  ViewEntry& entry = *selection_.selectedEdges().front();
  Edge& edge = *entry.edge();
  const Point p1 = vertexPosition(edge.first()), p2 = vertexPosition(edge.second());
  EdgeView* view = entry.edgeView();
  if (view == nullptr) return false;
  // Where one point grabs both ends of a short edge, the first end moves.
  if (firstVertexChangeEnabled && view->hitTestFirstEnd(edge, *this, entry.properties, p1, p2, point)) {
    s.pickingFirstVertex = true;
    s.fixedVertex = edge.second();
    // Both line ends start at the vertex that stays, so the line has no length and the first erase
    // in lineStep draws nothing. After that only lineStart follows the pointer, as the first end
    // is the one being picked.
    s.lineStart = s.lineEnd = p2;
  } else if (secondVertexChangeEnabled && view->hitTestSecondEnd(edge, *this, entry.properties, p1, p2, point)) {
    s.pickingSecondVertex = true;
    s.fixedVertex = edge.first();
    s.lineStart = s.lineEnd = p1;
  } else {
    return false;
  }
  cursor(&CursorTools::setSizeAllCursor);
  auto found = vertexMap_.find(s.fixedVertex);
  s.fixedValues = found != vertexMap_.end() ? found->second.properties : nullptr;
  s.draggingEdgeEnd = true;
  s.lastPoint = point;
  s.reattachedEdge = entry;
  // The box around both ends, widened by 200 on every side: ends at (300, 400) and (500, 450) give
  // 100, 200, 700, 650. It is repainted before dragEdgeEnd draws the first XOR line, since a
  // repaint after that would upset the later erasing.
  Rectangle area{std::min(p1.x, p2.x) - 200, std::min(p1.y, p2.y) - 200, std::max(p1.x, p2.x) + 200,
                 std::max(p1.y, p2.y) + 200};
  if (DrawingTools* tools = getDrawingTools()) {
    const bool memory = tools->isMemoryContextCurrent();
    if (memory) tools->useScreenContext();
    clear(area);
    draw(area);
    if (memory) tools->useMemoryContext();
  }
  dragEdgeEnd(point);
  return true;
}

// The new edge is added and filled before the old one is withdrawn, so a refusal or an exception
// up to that point leaves the old edge a member. onLeftUp clears the picking state afterwards.
bool GraphView::reattachEdgeEnd() {
  Interaction& s = interaction_;
  eraseLineAndHighlight();
  cursor(&CursorTools::setArrowCursor);
  if (s.target.empty() || space_ == nullptr || graph_ == nullptr || s.reattachedEdge.empty()) return false;
  const bool first = s.pickingFirstVertex;
  Vertex* target = s.target.vertex();
  if (first ? !canChangeFirstVertex(s.reattachedEdge, target) : !canChangeSecondVertex(s.reattachedEdge, target))
    return false;
  Edge* oldEdge = s.reattachedEdge.edge();
  Edge* newEdge = first ? space_->edgeFactory().createEdge(target, s.fixedVertex)
                        : space_->edgeFactory().createEdge(s.fixedVertex, target);
  Graph* parent = parentOf(graph_);
  auto withdraw = [&](Edge* edge) {
    graph_->removeEdge(edge);
    if (parent != nullptr) parent->removeEdge(edge);
  };
  std::unique_ptr<ActualProperties> viewValues;
  try {
    // The parent receives the edge before the subgraph does, and withdraw goes the other way
    // round.
    if (parent != nullptr) parent->addEdge(newEdge);
    graph_->addEdge(newEdge);
    if (forestRequired && !graph_->isForest()) {
      withdraw(newEdge);
      return false;
    }
    // The new edge has no view entry until update() runs, so its view values are gathered in a
    // separate set and handed over further down.
    viewValues = std::make_unique<ActualProperties>(*edgeViewFormal_);
    copyEdgeValues(oldEdge, newEdge, s.reattachedEdge, *viewValues);
  } catch (...) {
    withdraw(newEdge);
    throw;
  }
  // The view and the old end are read now because update() drops the old edge's entry.
  // followInteraction then finds the reattached edge gone and clears the state they are read from,
  // which is also why the picked side was copied to a local.
  View* view = s.reattachedEdge.view;
  Vertex* oldEnd = first ? oldEdge->first() : oldEdge->second();
  withdraw(oldEdge);
  graph_->updateIncidenceLists(true);
  if (parent != nullptr) parent->updateIncidenceLists(true);
  update();
  // at() relies on update() having just made this entry. The entry owns its values, so the
  // defaults are deleted before the copied set is released into it.
  ViewEntry& entry = edgeMap_.at(newEdge);
  delete entry.properties;
  entry.properties = viewValues.release();
  view->addRef();
  setEdgeView(newEdge, static_cast<EdgeView*>(view));
  selection_.collectSelectedEdges();
  update(graph_);
  if (first)
    firstVertexChanged(newEdge, oldEnd);
  else
    secondVertexChanged(newEdge, oldEnd);
  return true;
}

// The three sets travel through one stream, so they must be read in the order they were written.
// The comma after each set ends its "#" mark, which readCopiedValues expects. A failed read
// throws, and reattachEdgeEnd then withdraws the new edge.
void GraphView::copyEdgeValues(Edge* oldEdge, Edge* newEdge, const ViewEntry& oldEntry, ActualProperties& viewValues) {
  std::stringstream text;
  oldEdge->ownProperties()->writeText(text) << ',';
  graph_->edgeProperties(oldEdge)->writeText(text) << ',';
  oldEntry.properties->writeText(text) << ',';
  readCopiedValues(text, *newEdge->ownProperties());
  readCopiedValues(text, *graph_->edgeProperties(newEdge));
  readCopiedValues(text, viewValues);
}

}  // namespace qk
