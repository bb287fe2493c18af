#pragma once
// qk::ViewSelection: the selected vertices and edges of one graph view, in the order they were
// selected, and the operations that read and change the Selected values behind them. Owned by
// its qk::GraphView, whose entries the lists point to; it reads the view's entries, indices
// and graph through its owner.
//
// Concurrency: no lock; it runs on the caller's thread under the owner's lock, as the view's
// other operations without the mutex do.
#include <cstdint>
#include <vector>

#include "graph/Geometry.h"
#include "graph/NamedProperties.h"
#include "graphview/ViewEntry.h"

namespace qk {

class GraphView;

class ViewSelection {
 public:
  using EntryList = std::vector<ViewEntry*>;

  explicit ViewSelection(GraphView& view) : view_(view) {}
  ViewSelection(const ViewSelection&) = delete;
  ViewSelection& operator=(const ViewSelection&) = delete;

  // The selections, in the order the elements were selected.
  const EntryList& selectedVertices() const { return selectedVertices_; }
  const EntryList& selectedEdges() const { return selectedEdges_; }

  // Selected: the view-level value when values are given and the view-level set has it,
  // else the graph-level value; false when there is none or the look-up fails.
  bool isVertexSelected(Vertex* vertex, ActualProperties* values) const;
  bool isVertexSelected(const ViewEntry& entry) const { return isVertexSelected(entry.vertex(), entry.properties); }
  bool isEdgeSelected(Edge* edge, ActualProperties* values) const;
  bool isEdgeSelected(const ViewEntry& entry) const { return isEdgeSelected(entry.edge(), entry.properties); }
  // Rebuild a selection list from the Selected values: vertices in drawing order, edges in
  // identifier order.
  void collectSelectedVertices();
  void collectSelectedEdges();
  // Write Selected at the level isVertexSelected reads; true only when the value changed.
  // The selection lists are not touched.
  bool setVertexSelected(ViewEntry& entry, bool value);
  bool setEdgeSelected(ViewEntry& entry, bool value);
  // Selects one vertex. Without add: the edges are deselected and the vertex becomes the
  // only selected one; false when it already was. With add (the vertex not yet selected)
  // it is appended. True when the selection changed.
  bool selectVertex(ViewEntry& entry, bool add);
  // Selects the entries, replacing the vertex selection or, with add, extending it (the
  // edges stay). True when any Selected value changed: a replacement clears and sets
  // again, so it is true whenever a vertex was selected before.
  bool selectVertices(const EntryList& entries, bool add);
  // Clears the vertex's Selected value and takes every entry of a vertex with its
  // identifier out of the list.
  void deselectVertex(ViewEntry& entry);
  // Clear every selected vertex (edge) and empty the list; true when a value changed.
  bool deselectAllVertices();
  bool deselectAllEdges();
  // Selects the vertex, else the edge, under the point (as a click does), notifying
  // the view and calling its selectionChanged after a change. False when nothing is there;
  // then, without add, the edges are deselected and the vertices stay.
  bool selectAt(Point point, bool add);
  // Whether the element under the point is selected (vertices asked when any is selected,
  // else edges).
  bool isSelectedAt(Point point);
  // Drops selection entries whose element left the graph or the view. Entries must still
  // be alive: the view's update calls it before it erases them.
  void pruneSelection();
  // Moves the selected vertices by the delta (used as 32-bit); when a coordinate would
  // fall below 0, every vertex is moved back so the smallest is 0. Notifies the view for a
  // delta other than (0, 0).
  void moveSelection(std::int64_t dx, std::int64_t dy);

 private:
  // The Selected value isVertexSelected (isEdgeSelected) reads, or null.
  Placed<Selected>* selectedValue(Vertex* vertex, ActualProperties* values) const;
  Placed<Selected>* selectedValue(Edge* edge, ActualProperties* values) const;

  GraphView& view_;
  EntryList selectedVertices_;
  EntryList selectedEdges_;
};

}  // namespace qk
