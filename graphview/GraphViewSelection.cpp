// The graph view's selection, hit tests and moving the selected vertices.
#include <algorithm>

#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graphview/GraphView.h"

namespace qk {

namespace {

// Assigns the value when there is one; true when it changed. A failed look-up changes
// nothing.
template <class Find>
bool assignSelected(Find find, bool value) {
  try {
    Placed<Selected>* selected = find();
    if (selected == nullptr || selected->get() == value) return false;
    selected->set(value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Entries are compared by address, so the lists must hold pointers to the map's own entries and
// not to copies such as those in the interaction state.
bool contains(const GraphView::EntryList& list, const ViewEntry* entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

}  // namespace

bool GraphView::setVertexSelected(ViewEntry& entry, bool value) {
  return assignSelected([&] { return selectedValue(entry.vertex(), entry.properties); }, value);
}

bool GraphView::setEdgeSelected(ViewEntry& entry, bool value) {
  return assignSelected([&] { return selectedValue(entry.edge(), entry.properties); }, value);
}

// Without add the vertex becomes the whole selection and the selected edges are dropped. A click
// on the one vertex already selected returns false, so selectAt does not notify.
bool GraphView::selectVertex(ViewEntry& entry, bool add) {
  if (!add) {
    deselectAllEdges();
    if (selectedVertices_.size() >= 2) {
      deselectAllVertices();
      setVertexSelected(entry, true);
      selectedVertices_.assign(1, &entry);
      return true;
    }
    if (selectedVertices_.size() == 1) {
      if (selectedVertices_[0] == &entry) return false;
      setVertexSelected(*selectedVertices_[0], false);
      setVertexSelected(entry, true);
      selectedVertices_[0] = &entry;
      return true;
    }
  }
  const bool changed = setVertexSelected(entry, true);
  // Reached with add or with an empty list. Nothing looks for duplicates here; onLeftDown avoids
  // them by asking isSelectedAt before an adding selectAt.
  selectedVertices_.push_back(&entry);
  return changed;
}

// With nothing selected the entries are taken over as they are, with or without add. Otherwise add
// appends those not yet selected, and a call without add replaces the list.
bool GraphView::selectVertices(const EntryList& entries, bool add) {
  if (selectedVertices_.empty()) {
    if (entries.empty()) return false;
    for (ViewEntry* entry : entries) setVertexSelected(*entry, true);
    selectedVertices_ = entries;
    return true;
  }
  bool changed = false;
  if (add) {
    for (ViewEntry* entry : entries) {
      if (isVertexSelected(*entry)) continue;
      // The call stands left of || so that it runs even when an earlier entry has already changed.
      changed = setVertexSelected(*entry, true) || changed;
      selectedVertices_.push_back(entry);
    }
    return changed;
  }
  // Old marks are cleared before new ones are set, so a vertex in both lists ends up selected. It
  // still counts as changed, since its mark was written twice.
  for (ViewEntry* entry : selectedVertices_) changed = setVertexSelected(*entry, false) || changed;
  for (ViewEntry* entry : entries) changed = setVertexSelected(*entry, true) || changed;
  selectedVertices_ = entries;
  return changed;
}

bool GraphView::deselectAllVertices() {
  bool changed = false;
  // Goes through every entry rather than the selected list, so a mark set on a vertex that is not
  // in the list is cleared as well.
  for (auto entry = drawSequence_.rbegin(); entry != drawSequence_.rend(); ++entry)
    changed = setVertexSelected(**entry, false) || changed;
  selectedVertices_.clear();
  return changed;
}

bool GraphView::deselectAllEdges() {
  bool changed = false;
  for (ViewEntry* entry : edgeSequence_) changed = setEdgeSelected(*entry, false) || changed;
  selectedEdges_.clear();
  return changed;
}

// Vertices are tried before edges, so a vertex lying over an edge wins. The result tells whether
// something was hit, not whether the selection changed.
bool GraphView::selectAt(Point point, bool add) {
  if (ViewEntry* vertex = vertexAt(point)) {
    if (selectVertex(*vertex, add)) {
      update(graph_);
      selectionChanged();
    }
    return true;
  }
  ViewEntry* edge = edgeAt(point);
  if (edge == nullptr) {
    // A miss without add drops selected edges only. Selected vertices stay until onLeftDown or the
    // release of the rubber band clears them.
    if (!add && deselectAllEdges()) {
      update(graph_);
      selectionChanged();
    }
    return false;
  }
  if (!add) deselectAllVertices();
  if (add || selectedEdges_.empty()) {
    const bool changed = setEdgeSelected(*edge, true);
    selectedEdges_.push_back(edge);
    if (!changed) return true;
  } else if (selectedEdges_.size() >= 2) {
    deselectAllEdges();
    setEdgeSelected(*edge, true);
    selectedEdges_.assign(1, edge);
  } else {
    if (selectedEdges_[0] == edge) return true;
    setEdgeSelected(*selectedEdges_[0], false);
    setEdgeSelected(*edge, true);
    selectedEdges_[0] = edge;
  }
  update(graph_);
  selectionChanged();
  return true;
}

// While a vertex is selected only vertices are tested; selected edges count when no vertex is
// selected.
bool GraphView::isSelectedAt(Point point) {
  if (!selectedVertices_.empty()) {
    const ViewEntry* vertex = vertexAt(point);
    return vertex != nullptr && contains(selectedVertices_, vertex);
  }
  if (!selectedEdges_.empty()) {
    const ViewEntry* edge = edgeAt(point);
    return edge != nullptr && contains(selectedEdges_, edge);
  }
  return false;
}

// Must run before update() erases entries, because the tests read the element through the entry
// pointers in the lists. Without a graph both lists become empty.
void GraphView::pruneSelection() {
  auto goneVertex = [this](const ViewEntry* entry) {
    return graph_ == nullptr || !graph_->containsVertex(entry->vertex()) || vertexMap_.count(entry->vertex()) == 0;
  };
  auto goneEdge = [this](const ViewEntry* entry) {
    return graph_ == nullptr || !graph_->containsEdge(entry->edge()) || edgeMap_.count(entry->edge()) == 0;
  };
  selectedVertices_.erase(std::remove_if(selectedVertices_.begin(), selectedVertices_.end(), goneVertex),
                          selectedVertices_.end());
  selectedEdges_.erase(std::remove_if(selectedEdges_.begin(), selectedEdges_.end(), goneEdge), selectedEdges_.end());
}

// Coordinates are kept from going below 0 by shifting the whole drawing. A selected vertex at x =
// 10 moved by -25 lands at -15, so everything is translated by 15 and it ends at 0, while an
// unselected one at 40 goes to 55.
void GraphView::moveSelection(std::int64_t dx, std::int64_t dy) {
  const auto moveX = static_cast<std::int32_t>(dx), moveY = static_cast<std::int32_t>(dy);
  // Starting from 0 means that only negative coordinates lead to a translation.
  std::int32_t minX = 0, minY = 0;
  for (ViewEntry* entry : selectedVertices_) {
    minX = std::min(minX, addX(entry->vertex(), entry->properties, moveX));
    minY = std::min(minY, addY(entry->vertex(), entry->properties, moveY));
  }
  if (minX < 0 || minY < 0) translate(minX < 0 ? -minX : 0, minY < 0 ? -minY : 0);
  if (moveX != 0 || moveY != 0) update(graph_);
}

Point GraphView::vertexPosition(Vertex* vertex) const {
  auto found = vertexMap_.find(vertex);
  ActualProperties* values = found != vertexMap_.end() ? found->second.properties : nullptr;
  return {getX(vertex, values), getY(vertex, values)};
}

ViewEntry* GraphView::vertexAt(Point point) {
  // Searched from the end, so of overlapping vertices the one latest in the sequence is hit.
  // Entries without a view cannot be hit.
  for (auto at = drawSequence_.rbegin(); at != drawSequence_.rend(); ++at) {
    ViewEntry& entry = **at;
    if (entry.view == nullptr) continue;
    const Point position{getX(entry), getY(entry)};
    if (entry.vertexView()->hitTest(*entry.vertex(), *this, entry.properties, position, point)) return &entry;
  }
  return nullptr;
}

ViewEntry* GraphView::edgeAt(Point point) {
  // Edges are searched from the front, so here the earliest in the sequence wins, unlike with
  // vertices.
  for (ViewEntry* entry : edgeSequence_) {
    if (entry->view == nullptr) continue;
    Edge& edge = *entry->edge();
    if (entry->edgeView()->hitTest(edge, *this, entry->properties, vertexPosition(edge.first()),
                                   vertexPosition(edge.second()), point))
      return entry;
  }
  return nullptr;
}

GraphView::EntryList GraphView::verticesInRectangle(Rectangle r) {
  EntryList inside;
  for (auto at = drawSequence_.rbegin(); at != drawSequence_.rend(); ++at) {
    ViewEntry* entry = *at;
    if (entry->view == nullptr) continue;
    const Size size = entry->vertexView()->getSize();
    // The band is widened by half the vertex size plus 1, so touching a vertex is enough. With a
    // width of 20 the margin is 11, and a band starting at 105 still catches a vertex at x = 95.
    // The 64-bit type keeps the sums from overflowing near the coordinate limits.
    const std::int64_t halfW = size.width / 2 + 1, halfH = size.height / 2 + 1;
    const std::int64_t x = getX(*entry), y = getY(*entry);
    if (r.left - halfW <= x && x <= r.right + halfW && r.top - halfH <= y && y <= r.bottom + halfH)
      inside.push_back(entry);
  }
  return inside;
}

}  // namespace qk
