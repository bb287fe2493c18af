// Mouse gestures of a graph view: selection by click and rubber band, moving the
// selection, making an edge by picking its other vertex. Temporary figures are drawn in
// XOR mode on the screen, so drawing one twice erases it.
#include <algorithm>

#include "graph/Graph.h"
#include "graph/Space.h"
#include "graphview/CursorTools.h"
#include "graphview/DrawingTools.h"
#include "graphview/GraphView.h"
#include "graphview/ScopedPen.h"

namespace qk {

namespace {

// XOR with white inverts every colour bit, while 80 flips fewer of them: a black pixel becomes 80
// and a white one 175 in each channel.
constexpr RgbColor bandColor{80, 80, 80};
constexpr RgbColor lineColor{255, 255, 255};

// Points the copy at the map's entry of its element; false, with the copy emptied, when the
// map has none. An empty copy stays empty.
template <class Map>
bool followEntry(const Map& map, ViewEntry& copy) {
  if (copy.empty()) return true;
  const auto found = map.find(static_cast<typename Map::key_type>(copy.element));
  copy = found != map.end() ? found->second : ViewEntry{};
  return !copy.empty();
}

}  // namespace

// True both for an edge begun with beginEdge and for a dragged edge end; draggingEdgeEnd tells the
// two apart.
bool GraphView::isPicking() const { return interaction_.pickingSecondVertex || interaction_.pickingFirstVertex; }

void GraphView::cursor(void (CursorTools::*set)()) {
  if (CursorTools* tools = getCursorTools()) (tools->*set)();
}

// Draws on the screen context even when the memory context is current, and switches back
// afterwards. Nothing records what is on the screen, so to erase a figure the caller must draw it
// again before changing the interaction fields it is computed from.
void GraphView::drawTemporary(void (GraphView::*figure)()) {
  DrawingTools* tools = getDrawingTools();
  if (tools == nullptr) return;
  const bool memory = tools->isMemoryContextCurrent();
  if (memory) tools->useScreenContext();
  tools->setXorMode();
  {
    // The inner block makes the pen's destructor run before copy mode and the memory context are
    // set again.
    ScopedPen pen(tools);
    tools->penWidth = 1;
    tools->setPenColor(figure == &GraphView::rubberBandFigure ? bandColor : lineColor);
    tools->selectPen();
    (this->*figure)();
  }
  tools->setCopyMode();
  if (memory) tools->useMemoryContext();
}

void GraphView::rubberBandFigure() {
  // The band may be pulled in any direction, so the corners are sorted: a start of (50, 40) and an
  // end of (20, 90) give 20, 40, 50, 90.
  const Point a = interaction_.lineStart, b = interaction_.lineEnd;
  getDrawingTools()->drawRectangleSelectedPen({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
}

void GraphView::rubberLineFigure() {
  // A line without length is neither drawn nor erased, which lets a gesture start with both ends
  // on the fixed vertex.
  if (!samePoint(interaction_.lineStart, interaction_.lineEnd))
    getDrawingTools()->drawLineSelectedPen(interaction_.lineStart, interaction_.lineEnd);
}

// The frame lies outside the target's shape: a shape from 10 to 30 across is framed from 8 to 33.
// It is computed from the current target, so it must be erased before the target changes.
void GraphView::highlightFigure() {
  ViewEntry& target = interaction_.target;
  if (target.empty() || target.view == nullptr) return;
  Rectangle r = target.vertexView()->getShapeRectangle(*target.vertex(), *this, target.properties);
  getDrawingTools()->drawRectangleSelectedPen({r.left - 2, r.top - 2, r.right + 3, r.bottom + 3});
}

void GraphView::eraseLineAndHighlight() {
  if (samePoint(interaction_.lineStart, interaction_.lineEnd)) return;
  // These calls remove the figures only while the line ends and the target are still those of the
  // last lineStep, so callers come here before clearPicking.
  drawTemporary(&GraphView::rubberLineFigure);
  drawTemporary(&GraphView::highlightFigure);
}

// Moves the free end of the line and the highlight to the pointer. The old line is erased first
// because its figure reads the ends stored here. The end that moves is the one belonging to the
// vertex being picked.
void GraphView::lineStep(Point point) {
  Interaction& s = interaction_;
  drawTemporary(&GraphView::rubberLineFigure);
  (s.pickingSecondVertex ? s.lineEnd : s.lineStart) = point;
  ViewEntry* under = hitTests_.vertexAt(point);
  // Away from any vertex this is an empty entry. It differs from a former target, so the old frame
  // is erased and the second highlight call draws nothing.
  const ViewEntry found = under != nullptr ? *under : ViewEntry{};
  if (found.element != s.target.element) {
    drawTemporary(&GraphView::highlightFigure);
    s.target = found;
    drawTemporary(&GraphView::highlightFigure);
  }
  drawTemporary(&GraphView::rubberLineFigure);
}

// Resets the picking state but erases nothing on the screen, and leaves the rubber band and a
// selection move alone.
void GraphView::clearPicking() {
  Interaction& s = interaction_;
  s.pickingFirstVertex = s.pickingSecondVertex = s.draggingEdgeEnd = false;
  s.target = ViewEntry{};
  s.fixedVertex = nullptr;
  s.fixedValues = nullptr;
  s.reattachedEdge = ViewEntry{};
}

// Called by update() once the entries match the graph, because the copies held here may point at
// values that were just deleted. Losing the target merely empties it, but losing the fixed vertex
// or the dragged edge ends the whole gesture.
void GraphView::followInteraction() {
  Interaction& s = interaction_;
  followEntry(vertexMap_, s.target);
  const bool edgeKept = followEntry(edgeMap_, s.reattachedEdge);
  bool fixedKept = true;
  if (s.fixedVertex != nullptr) {
    const auto found = vertexMap_.find(s.fixedVertex);
    fixedKept = found != vertexMap_.end();
    s.fixedValues = fixedKept ? found->second.properties : nullptr;
  }
  if (!edgeKept || !fixedKept) clearPicking();
}

void GraphView::notifySelection() {
  update(graph_);
  selectionChanged();
}

bool GraphView::deselectAllAndNotify() {
  // Both results are taken before they are combined; a direct || would skip the edges as soon as a
  // vertex had changed.
  const bool vertices = selection_.deselectAllVertices();
  const bool edges = selection_.deselectAllEdges();
  if (vertices || edges) notifySelection();
  return vertices || edges;
}

// Ends a gesture begun by beginEdge and tells whether an edge was kept. Without a vertex under the
// pointer no edge is made, yet the picking state is still cleared.
bool GraphView::finishPicking() {
  Interaction& s = interaction_;
  eraseLineAndHighlight();
  cursor(&CursorTools::setArrowCursor);
  bool kept = false;
  if (!s.target.empty() && space_ != nullptr && graph_ != nullptr) {
    Vertex* target = s.target.vertex();
    Edge* edge = s.pickingSecondVertex ? space_->edgeFactory().createEdge(s.fixedVertex, target)
                                       : space_->edgeFactory().createEdge(target, s.fixedVertex);
    graph_->addEdge(edge);
    // isForest judges the graph as it stands, so the edge has to be added first and is taken out
    // again when it closes a cycle.
    if (forestRequired && !graph_->isForest()) {
      graph_->removeEdge(edge);
    } else {
      update(graph_);
      kept = true;
    }
  }
  clearPicking();
  return kept;
}

// The order of the tests decides what a press means: finishing a pick, an adding press, grabbing
// an edge end, pressing the selection, selecting something new, and last the empty ground, where a
// rubber band starts.
bool GraphView::onLeftDown(Point point, bool add) {
  Interaction& s = interaction_;
  if (isPicking() && editingEnabled) return finishPicking();
  if (editingEnabled && add) {
    if (selection_.isSelectedAt(point)) {
      // An adding press on a selected vertex takes it out of the selection; on a selected edge it
      // changes nothing. Neither starts a move.
      if (ViewEntry* vertex = hitTests_.vertexAt(point); vertex != nullptr && selection_.isVertexSelected(*vertex)) {
        selection_.deselectVertex(*vertex);
        notifySelection();
      }
      s.movingSelection = false;
      return false;
    }
    if (selection_.selectAt(point, true)) {
      s.movingSelection = true;
      s.lastPoint = point;
      return true;
    }
    cursor(&CursorTools::setCrossCursor);
    s.rubberBand = s.rubberBandAdds = true;
    s.lineStart = s.lineEnd = point;
    return false;
  }
  // Tried before the selection test, because a press near the end of the selected edge may also
  // hit that edge and would then start a move instead.
  if (editingEnabled && tryGrabEdgeEnd(point)) return true;
  // A press on something already selected leaves the selection whole, so several vertices can be
  // dragged together.
  if (selection_.isSelectedAt(point)) {
    if (editingEnabled) {
      s.movingSelection = true;
      s.lastPoint = point;
    }
    return false;
  }
  if (selection_.selectAt(point, false)) {
    if (editingEnabled) {
      s.movingSelection = true;
      s.lastPoint = point;
    }
    return true;
  }
  // While editing, clearing the selection waits for the release, when the band shows whether it
  // caught anything. Without editing there is no band, so it happens at once.
  if (editingEnabled) {
    cursor(&CursorTools::setCrossCursor);
    s.rubberBand = true;
    s.lineStart = s.lineEnd = point;
  } else {
    deselectAllAndNotify();
  }
  return false;
}

bool GraphView::onMouseMove(Point point) {
  Interaction& s = interaction_;
  if (!editingEnabled) return false;
  if (s.movingSelection) {
    // The coordinates are widened before subtracting so that the difference cannot overflow.
    // Storing the point afterwards makes each call move by one step only: x going 100, 104, 109
    // moves by 4 and then by 5.
    selection_.moveSelection(static_cast<std::int64_t>(point.x) - s.lastPoint.x,
                             static_cast<std::int64_t>(point.y) - s.lastPoint.y);
    s.lastPoint = point;
    return true;
  }
  // Tested before isPicking, because dragging an edge end also sets a picking flag and would
  // otherwise get the cross cursor.
  if (s.draggingEdgeEnd) {
    dragEdgeEnd(point);
  } else if (s.rubberBand) {
    cursor(&CursorTools::setCrossCursor);
    drawTemporary(&GraphView::rubberBandFigure);
    s.lineEnd = point;
    drawTemporary(&GraphView::rubberBandFigure);
  } else if (isPicking()) {
    cursor(&CursorTools::setCrossCursor);
    lineStep(point);
  }
  return false;
}

void GraphView::dragEdgeEnd(Point point) {
  cursor(&CursorTools::setSizeAllCursor);
  lineStep(point);
}

// clearPicking comes last because reattachEdgeEnd needs the state it resets. It runs after the
// other branch too, so a pick begun with beginEdge does not outlast a release of the left button.
bool GraphView::onLeftUp(Point point) {
  bool result = false;
  if (editingEnabled && interaction_.draggingEdgeEnd && isPicking())
    result = reattachEdgeEnd();
  else
    result = leftUpWithoutPicking(point);
  clearPicking();
  return result;
}

bool GraphView::leftUpWithoutPicking(Point point) {
  Interaction& s = interaction_;
  if (s.movingSelection) {
    selection_.moveSelection(static_cast<std::int64_t>(point.x) - s.lastPoint.x,
                             static_cast<std::int64_t>(point.y) - s.lastPoint.y);
    s.lastPoint = point;
    s.movingSelection = false;
    return true;
  }
  // Reached, for instance, when editing was switched off during the drag: the edge stays as it is.
  if (s.draggingEdgeEnd) {
    s.lastPoint = point;
    s.draggingEdgeEnd = false;
    return false;
  }
  if (!s.rubberBand) return false;
  s.rubberBand = false;
  drawTemporary(&GraphView::rubberBandFigure);
  cursor(&CursorTools::setArrowCursor);
  const Point a = s.lineStart, b = s.lineEnd;
  const EntryList caught =
      hitTests_.verticesInRectangle({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
  const bool adds = s.rubberBandAdds;
  // Reset here because a later press without add starts its band without touching this flag.
  s.rubberBandAdds = false;
  if (!caught.empty()) {
    if (selection_.selectVertices(caught, adds)) notifySelection();
    return true;
  }
  // A plain click on empty ground arrives here as a band without size, and so clears the
  // selection. An adding band that catches nothing leaves it alone.
  if (!adds) deselectAllAndNotify();
  return false;
}

// Ends the gesture as if the button were released at the last stored point, so a selection being
// moved gets a final step of 0.
bool GraphView::finishDrag() { return onLeftUp(interaction_.lastPoint); }

// Cancels a pick. The figures are erased while their state still exists, and the flag is needed
// because isPicking is already false when isContextMenuAllowed is asked about the menu.
bool GraphView::onRightDown() {
  if (!editingEnabled || !isPicking()) return false;
  eraseLineAndHighlight();
  cursor(&CursorTools::setArrowCursor);
  interaction_.suppressContextMenu = true;
  clearPicking();
  return false;
}

// The given vertex becomes the first end of the edge and the second is picked; beginEdgeTo is the
// reverse.
void GraphView::beginEdgeFrom(Vertex* vertex, ActualProperties* values) { beginEdge(true, vertex, values); }

void GraphView::beginEdgeTo(Vertex* vertex, ActualProperties* values) { beginEdge(false, vertex, values); }

void GraphView::beginEdge(bool pickSecond, Vertex* vertex, ActualProperties* values) {
  cursor(&CursorTools::setCrossCursor);
  (pickSecond ? interaction_.pickingSecondVertex : interaction_.pickingFirstVertex) = true;
  interaction_.fixedVertex = vertex;
  interaction_.fixedValues = values;
  // The line starts without length at the fixed vertex and becomes visible with the first lineStep
  // that moves its free end away.
  interaction_.lineStart = interaction_.lineEnd = vertexPosition(vertex);
}

bool GraphView::isContextMenuAllowed() {
  // The flag holds back a single menu: asking consumes it, and the next question is answered by
  // isPicking alone.
  if (interaction_.suppressContextMenu) {
    interaction_.suppressContextMenu = false;
    return false;
  }
  return !isPicking();
}

}  // namespace qk
