// The selection of a graph view: the Selected values, the selection lists and moving the
// selected vertices.
#include <algorithm>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graphview/GraphView.h"
#include "graphview/ShownProperty.h"
#include "graphview/ViewSelection.h"

namespace qk {

namespace {

// Assigns the value when there is one; true when it changed. A failed look-up changes
// nothing.
template <class Find>
bool assignSelected(Find find, bool value) {
  try {
    // The look-up runs inside the try, so an exception derived from std::exception from it or from
    // the assignment ends as false. Callers therefore cannot tell a missing value from one that
    // was already equal.
    Placed<Selected>* selected = find();
    if (selected == nullptr || selected->get() == value) return false;
    selected->set(value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool contains(const ViewSelection::EntryList& list, const ViewEntry* entry) {
  // Entries are compared by address, so the list and the hit test must hand out pointers to the
  // same entry objects.
  return std::find(list.begin(), list.end(), entry) != list.end();
}

}  // namespace

bool ViewSelection::isVertexSelected(Vertex* vertex, ActualProperties* values) const {
  try {
    // A vertex with no Selected value, or one whose look-up throws, counts as unselected.
    const Placed<Selected>* value = selectedValue(vertex, values);
    return value != nullptr && value->get();
  } catch (const std::exception&) {
    return false;
  }
}

Placed<Selected>* ViewSelection::selectedValue(Vertex* vertex, ActualProperties* values) const {
  return view_.vertexValue<Selected>(vertex, values, view_.viewIndices_.selected, view_.graphIndices_.selected);
}

// The view's own value wins when the entry has values and the index lies inside the view's formal
// set; otherwise the graph's value is used, and null comes back when neither has one. An index at
// or past the count means the property is absent: with 3 formal properties, 0 to 2 are taken and 3
// falls through to the graph.
Placed<Selected>* ViewSelection::selectedValue(Edge* edge, ActualProperties* values) const {
  if (values != nullptr && view_.viewIndices_.edgeSelected < countOf(view_.edgeViewFormal_))
    return propertyAt(*values, view_.viewIndices_.edgeSelected).as<Selected>();
  if (view_.graph_ != nullptr && view_.graphIndices_.edgeSelected < countOf(view_.graph_->graphEdgeFormalProperties()))
    return propertyAt(*view_.graph_->edgeProperties(edge), view_.graphIndices_.edgeSelected).as<Selected>();
  return nullptr;
}

bool ViewSelection::isEdgeSelected(Edge* edge, ActualProperties* values) const {
  try {
    Graph* graph = view_.graph_;
    // Stays unassigned when neither set has the property; the null check below then gives false.
    PropertyRef value;
    if (values != nullptr && view_.viewIndices_.edgeSelected < countOf(view_.edgeViewFormal_))
      value = propertyAt(*values, view_.viewIndices_.edgeSelected);
    else if (graph != nullptr && view_.graphIndices_.edgeSelected < countOf(graph->graphEdgeFormalProperties()))
      value = propertyAt(*graph->edgeProperties(edge), view_.graphIndices_.edgeSelected);
    const auto* selected = value.as<Selected>();
    return selected != nullptr && selected->get();
  } catch (const std::exception&) {
    return false;
  }
}

// Rebuilds the list from the Selected values, so it comes out in drawing order, whereas selecting
// by hand appends in the order of selection.
void ViewSelection::collectSelectedVertices() {
  selectedVertices_.clear();
  for (ViewEntry* entry : view_.drawSequence_)
    if (isVertexSelected(*entry)) selectedVertices_.push_back(entry);
}

void ViewSelection::collectSelectedEdges() {
  selectedEdges_.clear();
  for (ViewEntry* entry : view_.edgeSequence_)
    if (isEdgeSelected(*entry)) selectedEdges_.push_back(entry);
}

bool ViewSelection::setVertexSelected(ViewEntry& entry, bool value) {
  return assignSelected([&] { return selectedValue(entry.vertex(), entry.properties); }, value);
}

bool ViewSelection::setEdgeSelected(ViewEntry& entry, bool value) {
  return assignSelected([&] { return selectedValue(entry.edge(), entry.properties); }, value);
}

bool ViewSelection::selectVertex(ViewEntry& entry, bool add) {
  if (!add) {
    deselectAllEdges();
    if (selectedVertices_.size() >= 2) {
      // Clearing comes before setting because the entry may itself be among the selected ones and
      // would otherwise end up unselected.
      deselectAllVertices();
      setVertexSelected(entry, true);
      selectedVertices_.assign(1, &entry);
      return true;
    }
    if (selectedVertices_.size() == 1) {
      if (selectedVertices_[0] == &entry) return false;
      // Exactly one other vertex is selected, so swapping the two values suffices and the walk
      // over every vertex is spared.
      setVertexSelected(*selectedVertices_[0], false);
      setVertexSelected(entry, true);
      selectedVertices_[0] = &entry;
      return true;
    }
  }
  // Reached when adding, or when no vertex was selected before.
  const bool changed = setVertexSelected(entry, true);
  selectedVertices_.push_back(&entry);
  return changed;
}

// Replaces the vertex selection or extends it; the edge selection is left alone. With an empty
// list before, any non-empty request returns true, whether or not a value changed.
bool ViewSelection::selectVertices(const EntryList& entries, bool add) {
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
      // The call stands left of the || so that it still runs once changed is true; the other way
      // round, only the first entry would be set.
      changed = setVertexSelected(*entry, true) || changed;
      selectedVertices_.push_back(entry);
    }
    return changed;
  }
  // Old entries are cleared before new ones are set, so one in both lists ends selected: going
  // from A, B to B, C, B turns false and then true. This also reports a change when both lists
  // hold the same entries.
  for (ViewEntry* entry : selectedVertices_) changed = setVertexSelected(*entry, false) || changed;
  for (ViewEntry* entry : entries) changed = setVertexSelected(*entry, true) || changed;
  selectedVertices_ = entries;
  return changed;
}

void ViewSelection::deselectVertex(ViewEntry& entry) {
  setVertexSelected(entry, false);
  const std::uint64_t id = entry.vertex()->id();
  selectedVertices_.erase(std::remove_if(selectedVertices_.begin(), selectedVertices_.end(),
                                         [&](ViewEntry* e) { return e->vertex()->id() == id; }),
                          selectedVertices_.end());
}

bool ViewSelection::deselectAllVertices() {
  bool changed = false;
  // Walks every entry rather than the list, so a Selected value set without passing through the
  // list is cleared too.
  for (auto entry = view_.drawSequence_.rbegin(); entry != view_.drawSequence_.rend(); ++entry)
    changed = setVertexSelected(**entry, false) || changed;
  selectedVertices_.clear();
  return changed;
}

bool ViewSelection::deselectAllEdges() {
  bool changed = false;
  for (ViewEntry* entry : view_.edgeSequence_) changed = setEdgeSelected(*entry, false) || changed;
  selectedEdges_.clear();
  return changed;
}

// Vertices take precedence: edges are tested only when no vertex is hit. The result tells whether
// an element was hit, not whether the selection changed; redraw and notification depend on the
// change.
bool ViewSelection::selectAt(Point point, bool add) {
  if (ViewEntry* vertex = view_.hitTests_.vertexAt(point)) {
    if (selectVertex(*vertex, add)) {
      view_.update(view_.graph_);
      view_.selectionChanged();
    }
    return true;
  }
  ViewEntry* edge = view_.hitTests_.edgeAt(point);
  if (edge == nullptr) {
    if (!add && deselectAllEdges()) {
      view_.update(view_.graph_);
      view_.selectionChanged();
    }
    return false;
  }
  if (!add) deselectAllVertices();
  if (add || selectedEdges_.empty()) {
    const bool changed = setEdgeSelected(*edge, true);
    selectedEdges_.push_back(edge);
    if (!changed) return true;
  } else if (selectedEdges_.size() >= 2) {
    // Clears all edges first, since the one hit may be among them.
    deselectAllEdges();
    setEdgeSelected(*edge, true);
    selectedEdges_.assign(1, edge);
  } else {
    if (selectedEdges_[0] == edge) return true;
    setEdgeSelected(*selectedEdges_[0], false);
    setEdgeSelected(*edge, true);
    selectedEdges_[0] = edge;
  }
  view_.update(view_.graph_);
  view_.selectionChanged();
  return true;
}

// While any vertex is selected only vertices are tested, and only the topmost one counts: a
// selected vertex covered by an unselected one gives false.
bool ViewSelection::isSelectedAt(Point point) {
  if (!selectedVertices_.empty()) {
    const ViewEntry* vertex = view_.hitTests_.vertexAt(point);
    return vertex != nullptr && contains(selectedVertices_, vertex);
  }
  if (!selectedEdges_.empty()) {
    const ViewEntry* edge = view_.hitTests_.edgeAt(point);
    return edge != nullptr && contains(selectedEdges_, edge);
  }
  return false;
}

// Drops list entries whose element has left the graph or the view's maps; without a graph both
// lists become empty. The tests read the element through the entry, so the entries must still
// exist when this runs. Selected values are not touched.
void ViewSelection::pruneSelection() {
  Graph* graph = view_.graph_;
  auto goneVertex = [&](const ViewEntry* entry) {
    return graph == nullptr || !graph->containsVertex(entry->vertex()) || view_.vertexMap_.count(entry->vertex()) == 0;
  };
  auto goneEdge = [&](const ViewEntry* entry) {
    return graph == nullptr || !graph->containsEdge(entry->edge()) || view_.edgeMap_.count(entry->edge()) == 0;
  };
  selectedVertices_.erase(std::remove_if(selectedVertices_.begin(), selectedVertices_.end(), goneVertex),
                          selectedVertices_.end());
  selectedEdges_.erase(std::remove_if(selectedEdges_.begin(), selectedEdges_.end(), goneEdge), selectedEdges_.end());
}

void ViewSelection::moveSelection(std::int64_t dx, std::int64_t dy) {
  const auto moveX = static_cast<std::int32_t>(dx), moveY = static_cast<std::int32_t>(dy);
  // Starting at 0 means only negative results count. If addX returns 40 and -15, minX becomes -15
  // and translate gets 15 for x; if all are 0 or more, no shift follows.
  std::int32_t minX = 0, minY = 0;
  for (ViewEntry* entry : selectedVertices_) {
    minX = std::min(minX, view_.addX(entry->vertex(), entry->properties, moveX));
    minY = std::min(minY, view_.addY(entry->vertex(), entry->properties, moveY));
  }
  if (minX < 0 || minY < 0) view_.translate(minX < 0 ? -minX : 0, minY < 0 ? -minY : 0);
  if (moveX != 0 || moveY != 0) view_.update(view_.graph_);
}

}  // namespace qk
