#pragma once
// qk::ViewHitTest: which elements of one graph view lie under a point or in a rectangle,
// asked of each element's view at its position. Owned by its qk::GraphView; it keeps no
// state of its own and reads the entries through its owner.
//
// Concurrency: no lock, as the view's selection operations.
#include <vector>

#include "graph/Geometry.h"
#include "graphview/ViewEntry.h"

namespace qk {

class GraphView;

class ViewHitTest {
 public:
  using EntryList = std::vector<ViewEntry*>;

  explicit ViewHitTest(GraphView& view) : view_(view) {}
  ViewHitTest(const ViewHitTest&) = delete;
  ViewHitTest& operator=(const ViewHitTest&) = delete;

  // The topmost vertex whose view is hit by the point, or null.
  ViewEntry* vertexAt(Point point);
  // The first edge (identifier order) whose view is hit by the point, or null.
  ViewEntry* edgeAt(Point point);
  // The vertices, topmost first, whose position lies in the rectangle widened by half the
  // view's size plus one.
  EntryList verticesInRectangle(Rectangle rectangle);

 private:
  GraphView& view_;
};

}  // namespace qk
