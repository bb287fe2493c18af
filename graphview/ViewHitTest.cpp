// The hit tests of a graph view: the elements under a point or in a rectangle.
#include "graphview/ViewHitTest.h"

#include "graph/Edge.h"
#include "graphview/GraphView.h"

namespace qk {

// Walks the drawing order backwards, so where vertices overlap the one painted last, on top, wins.
// Answers null when none is hit.
ViewEntry* ViewHitTest::vertexAt(Point point) {
  for (auto at = view_.drawSequence_.rbegin(); at != view_.drawSequence_.rend(); ++at) {
    ViewEntry& entry = **at;
    if (entry.view == nullptr) continue;
    const Point position{view_.getX(entry), view_.getY(entry)};
    if (entry.vertexView()->hitTest(*entry.vertex(), view_, entry.properties, position, point)) return &entry;
  }
  return nullptr;
}

// Walks forwards, unlike vertexAt: where edges overlap, the earliest in the sequence wins. Null
// when none is hit.
ViewEntry* ViewHitTest::edgeAt(Point point) {
  for (ViewEntry* entry : view_.edgeSequence_) {
    if (entry->view == nullptr) continue;
    Edge& edge = *entry->edge();
    // The ends come from the view's own vertex positions, so the test follows this view's layout.
    if (entry->edgeView()->hitTest(edge, view_, entry->properties, view_.vertexPosition(edge.first()),
                                   view_.vertexPosition(edge.second()), point))
      return entry;
  }
  return nullptr;
}

// Lists the last painted vertices first. A vertex need not lie wholly inside; entries without a
// view are skipped.
ViewHitTest::EntryList ViewHitTest::verticesInRectangle(Rectangle r) {
  EntryList inside;
  for (auto at = view_.drawSequence_.rbegin(); at != view_.drawSequence_.rend(); ++at) {
    ViewEntry* entry = *at;
    if (entry->view == nullptr) continue;
    const Size size = entry->vertexView()->getSize();
    // Half the size, plus one to make up for the halving's rounding: width 25 gives 13, so with
    // left at 100 an x of 87 still counts.
    const std::int64_t halfW = size.width / 2 + 1, halfH = size.height / 2 + 1;
    const std::int64_t x = view_.getX(*entry), y = view_.getY(*entry);
    if (r.left - halfW <= x && x <= r.right + halfW && r.top - halfH <= y && y <= r.bottom + halfH)
      inside.push_back(entry);
  }
  return inside;
}

}  // namespace qk
