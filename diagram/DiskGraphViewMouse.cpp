// The canvas's event table: size, mouse, erase and paint. The gestures themselves belong to
// the renderer (qk::GraphView); the canvas turns window pixels into diagram points, binds the
// drawing tools to a context at the scroll offset and holds the diagram mutex around them.
#include <wx/dcclient.h>

#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "graph/Subgraph.h"
#include "graphview/wx/GdiDrawingTools.h"

namespace {
constexpr std::uint64_t mouseBytesPerMB = 1048576;
}

wxBEGIN_EVENT_TABLE(DiskGraphView, wxScrolledWindow)
  EVT_SIZE(DiskGraphView::onSize)
  EVT_MOTION(DiskGraphView::onMouseMove)
  EVT_LEFT_DOWN(DiskGraphView::onLeftDown)
  EVT_LEFT_UP(DiskGraphView::onLeftUp)
  EVT_LEFT_DCLICK(DiskGraphView::onLeftDoubleClick)
  EVT_RIGHT_DOWN(DiskGraphView::onRightDown)
  EVT_RIGHT_UP(DiskGraphView::onRightUp)
  EVT_MOUSE_CAPTURE_LOST(DiskGraphView::onCaptureLost)
  EVT_ERASE_BACKGROUND(DiskGraphView::onEraseBackground)
  EVT_PAINT(DiskGraphView::onPaint)
wxEND_EVENT_TABLE()

qk::Point DiskGraphView::toDiagram(const wxPoint& windowPoint) const {
  const wxPoint point = CalcUnscrolledPosition(windowPoint);
  return {point.x, point.y};
}

// Comes before the renderer's gesture calls, with a context that outlives them. The device origin
// moves back by the scroll offset: scrolled to (0, 120) it becomes (0, -120), so diagram point
// (10, 130) lands on window point (10, 10). On false there is no renderer and callers skip theirs.
bool DiskGraphView::prepareRenderer(wxDC& dc) {
  if (renderer_ == nullptr) return false;
  const wxPoint offset = CalcUnscrolledPosition(wxPoint(0, 0));
  dc.SetDeviceOrigin(-offset.x, -offset.y);
  renderer_->getDrawingTools()->init(&dc, {0, 0});
  renderer_->setWindow(this);
  return true;
}

void DiskGraphView::onSize(wxSizeEvent&) {
  // Frozen so that the new placement and the repaint appear as one change.
  Freeze();
  placement_.centreAndScroll();
  Refresh(true);
  Thaw();
}

void DiskGraphView::onMouseMove(wxMouseEvent& event) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  wxClientDC dc(this);
  if (prepareRenderer(dc)) renderer_->onMouseMove(toDiagram(event.GetPosition()));
}

void DiskGraphView::onLeftDown(wxMouseEvent& event) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SetFocus();
  {
    // The block destroys the client context before the mouse is captured.
    wxClientDC dc(this);
    if (prepareRenderer(dc)) renderer_->onLeftDown(toDiagram(event.GetPosition()), event.ControlDown());
  }
  // The toolkit reports the pointer leaving the window by itself; no tracking request.
  if (!HasCapture()) CaptureMouse();
}

void DiskGraphView::onLeftUp(wxMouseEvent& event) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SetFocus();
  {
    wxClientDC dc(this);
    // A true answer makes the scrollable area follow the diagram: with the box's right and bottom
    // at 900 and 700 and a virtual size of 900 x 650, it becomes 900 x 700.
    if (prepareRenderer(dc) && renderer_->onLeftUp(toDiagram(event.GetPosition()))) {
      const qk::Rectangle box = renderer_->getBoundingRectangle();
      const wxSize virtualSize = GetVirtualSize();
      if (box.right != virtualSize.x || box.bottom != virtualSize.y)
        SetVirtualSize(static_cast<int>(box.right), static_cast<int>(box.bottom));
    }
  }
  // The toolkit lets only the window that holds the mouse release it, and the capture may have
  // been lost since the press.
  if (HasCapture()) ReleaseMouse();
}

// The capture is already gone here, so the drag is ended without ReleaseMouse.
void DiskGraphView::onCaptureLost(wxMouseCaptureLostEvent&) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  wxClientDC dc(this);
  if (prepareRenderer(dc)) renderer_->finishDrag();
}

void DiskGraphView::onRightDown(wxMouseEvent&) {
  // Not skipped: the toolkit would raise a context menu of its own as well.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SetFocus();
  {
    wxClientDC dc(this);
    if (prepareRenderer(dc)) renderer_->onRightDown();
  }
  // Brings the button's release to this window even when the pointer has left it.
  if (!HasCapture()) CaptureMouse();
}

void DiskGraphView::onRightUp(wxMouseEvent& event) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SetFocus();
  if (HasCapture()) ReleaseMouse();
  // Context menu events carry screen coordinates. The queue takes ownership of the event and
  // delivers it after this handler has returned and released the mutex.
  auto* menuEvent = new wxContextMenuEvent(wxEVT_CONTEXT_MENU, GetId(), ClientToScreen(event.GetPosition()));
  menuEvent->SetEventObject(this);
  QueueEvent(menuEvent);
}

void DiskGraphView::onLeftDoubleClick(wxMouseEvent& event) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SetFocus();
  if (renderer_ == nullptr || subgraph_ == nullptr) return;
  qk::ViewEntry* entry = renderer_->hitTests().vertexAt(toDiagram(event.GetPosition()));
  if (entry == nullptr) return;
  currentFolder_ = entry->vertex();
  std::vector<ChildRecord> children;
  // Widened before multiplying: 4096 MB is already 4294967296 bytes, too many for 32 bits.
  collectChildren(currentFolder_, children, static_cast<std::uint64_t>(sizeThresholdMB_) * mouseBytesPerMB);
  // The edge to the parent counts too. A folder with that edge and three shown children has 4 and
  // is collapsed; with 1 it is expanded if children were collected, and with 0 nothing happens.
  const int edges = edgesShown(currentFolder_);
  if (!children.empty() && edges == 1)
    folderOps_.expandCurrentFolder();
  else if (edges > 1)
    folderOps_.collapseCurrentFolder();
}

int DiskGraphView::edgesShown(qk::Vertex* folder) const {
  if (subgraph_ == nullptr || !subgraph_->containsVertex(folder)) return 0;
  subgraph_->updateIncidenceLists(false);
  return static_cast<int>(subgraph_->incidentEdges(folder).size());
}

void DiskGraphView::onEraseBackground(wxEraseEvent& event) { painter_.erase(event); }

void DiskGraphView::Refresh(bool eraseBackground, const wxRect* rect) {
  painter_.markStale(eraseBackground, rect);
  wxScrolledWindow::Refresh(eraseBackground, rect);
}

wxVisualAttributes DiskGraphView::GetDefaultAttributes() const {
  if (!defaultAttributesKept_) {
    defaultAttributes_ = wxScrolledWindow::GetDefaultAttributes();
    defaultAttributesKept_ = true;
  }
  return defaultAttributes_;
}

void DiskGraphView::onPaint(wxPaintEvent&) {
  // A paint handler has to create this context whatever is drawn, or the area stays invalid.
  wxPaintDC dc(this);
  painter_.paint(dc);
}
