// The canvas's event table: size, mouse, erase and paint. The gestures themselves belong to
// the renderer (qk::GraphView); the canvas turns window pixels into diagram points, binds the
// drawing tools to a context at the scroll offset and holds the diagram mutex around them.
#include <wx/dcclient.h>

#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "disk/Settings.h"
#include "graph/Subgraph.h"
#include "graphview/wx/GdiDrawingTools.h"

namespace {
constexpr std::uint64_t bytesPerMB = 1048576;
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
  EVT_CONTEXT_MENU(DiskGraphView::onContextMenu)
  EVT_MENU(DiskGraphView::hideFolder, DiskGraphView::hideCurrentFolder)
  EVT_MENU(DiskGraphView::recycleFolder, DiskGraphView::onRecycleCurrentFolder)
  EVT_MENU(DiskGraphView::deleteFolder, DiskGraphView::onDeleteCurrentFolder)
wxEND_EVENT_TABLE()

qk::Point DiskGraphView::toDiagram(const wxPoint& windowPoint) const {
  const wxPoint point = CalcUnscrolledPosition(windowPoint);
  return {point.x, point.y};
}

bool DiskGraphView::prepareRenderer(wxDC& dc) {
  if (renderer_ == nullptr) return false;
  const wxPoint offset = CalcUnscrolledPosition(wxPoint(0, 0));
  dc.SetDeviceOrigin(-offset.x, -offset.y);
  renderer_->getDrawingTools()->init(&dc, {0, 0});
  renderer_->setWindow(this);
  return true;
}

void DiskGraphView::onSize(wxSizeEvent&) {
  Freeze();
  centreAndScroll();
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
    if (prepareRenderer(dc) && renderer_->onLeftUp(toDiagram(event.GetPosition()))) {
      const qk::Rectangle box = renderer_->getBoundingRectangle();
      const wxSize virtualSize = GetVirtualSize();
      if (box.right != virtualSize.x || box.bottom != virtualSize.y)
        SetVirtualSize(static_cast<int>(box.right), static_cast<int>(box.bottom));
    }
  }
  if (HasCapture()) ReleaseMouse();
}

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
  if (!HasCapture()) CaptureMouse();
}

void DiskGraphView::onRightUp(wxMouseEvent& event) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SetFocus();
  if (HasCapture()) ReleaseMouse();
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
  collectChildren(currentFolder_, children, static_cast<std::uint64_t>(sizeThresholdMB_) * bytesPerMB);
  const int edges = edgesShown(currentFolder_);
  if (!children.empty() && edges == 1)
    expandCurrentFolder();
  else if (edges > 1)
    collapseCurrentFolder();
}

int DiskGraphView::edgesShown(qk::Vertex* folder) const {
  if (subgraph_ == nullptr || !subgraph_->containsVertex(folder)) return 0;
  subgraph_->updateIncidenceLists(false);
  return static_cast<int>(subgraph_->incidentEdges(folder).size());
}

void DiskGraphView::onEraseBackground(wxEraseEvent& event) {
  // Without a context (the usual case on this toolkit) the paint clears what it draws.
  wxDC* dc = event.GetDC();
  if (renderer_ == nullptr || dc == nullptr || !dc->IsOk()) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const wxRect box = GetUpdateRegion().GetBox();
  prepareRenderer(*dc);
  // Clearing paints into the back buffer: what it covers is drawn again.
  if (box.width > 0 && box.height > 0) {
    const qk::Point corner = toDiagram(box.GetTopLeft());
    renderer_->clear({corner.x, corner.y, corner.x + box.width, corner.y + box.height});
    stale_.Union(box);
  } else {
    const qk::Point corner = toDiagram(wxPoint(0, 0));
    const wxSize client = GetClientSize();
    renderer_->clear({corner.x, corner.y, corner.x + client.x, corner.y + client.y});
    stale_ = wxRegion(wxRect(client));
  }
}

void DiskGraphView::Refresh(bool eraseBackground, const wxRect* rect) {
  if (rect != nullptr) {
    stale_.Union(*rect);
  } else {
    stale_ = wxRegion(wxRect(GetClientSize()));
    if (eraseBackground && renderer_ != nullptr) {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      renderer_->drawing().invalidateDrawIndex();
    }
  }
  wxScrolledWindow::Refresh(eraseBackground, rect);
}

void DiskGraphView::onPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (renderer_ == nullptr || subgraph_ == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const wxSize client = GetClientSize();
  const Settings::FadingSettings& fading = host_.settings().fading;
  renderer_->printing = false;
  renderer_->getDrawingTools()->printMode = false;
  renderer_->fading().fadingMaximum = fading.AutoFading_Max;
  renderer_->fading().fadingLevels =
      fading.AutoFadingEnabled ? static_cast<std::uint64_t>(fading.AutoFading_DOF) : qk::fadingOff;
  renderer_->getDrawingTools()->setFadePercent(0);
  renderer_->zoomX = 1.0f;
  renderer_->zoomY = 1.0f;
  prepareRenderer(dc);
  renderer_->setGraph(subgraph_);
  qk::GdiDrawingTools& tools = *renderer_->getDrawingTools();
  auto areaOf = [this](const wxRect& r) {
    const qk::Point corner = toDiagram(r.GetTopLeft());
    return qk::Rectangle{corner.x, corner.y, corner.x + r.width, corner.y + r.height};
  };
  const wxRect window(client);
  const wxRect box = GetUpdateRegion().GetBox();
  if (!tools.isMemoryContextCurrent()) {
    qk::Rectangle area = areaOf(box.width <= 0 || box.height <= 0 ? window : box);
    renderer_->clear(area);
    renderer_->draw(area);
    return;
  }
  const wxPoint start = CalcUnscrolledPosition(wxPoint(0, 0));
  if (!bufferKept_ || tools.bufferSerial() != bufferSerial_ || client != bufferClient_) {
    stale_ = wxRegion(window);
  } else if (start != bufferStart_) {
    // Scrolled: the picture's pixels move with it, and only what comes into view is drawn.
    const int dx = bufferStart_.x - start.x, dy = bufferStart_.y - start.y;
    tools.scrollBuffer(dx, dy, {client.x, client.y});
    if (!stale_.IsEmpty()) stale_.Offset(dx, dy);
    wxRegion uncovered(window);
    uncovered.Subtract(wxRect(dx, dy, client.x, client.y));
    stale_.Union(uncovered);
  }
  stale_.Intersect(window);
  bufferKept_ = true;
  bufferStart_ = start;
  bufferClient_ = client;
  bufferSerial_ = tools.bufferSerial();
  // Each stale rectangle is drawn into the buffer and copied to the window; the rest of the
  // update region is copied as it is.
  wxRegion copied(box.width <= 0 || box.height <= 0 ? wxRegion(window) : GetUpdateRegion());
  if (!stale_.IsEmpty()) copied.Subtract(stale_);
  for (wxRegionIterator part(stale_); part; ++part) {
    qk::Rectangle area = areaOf(part.GetRect());
    renderer_->clear(area);
    renderer_->draw(area);
  }
  stale_.Clear();
  tools.setViewportOrigin(start.x, start.y);
  for (wxRegionIterator part(copied); part; ++part) renderer_->flush(areaOf(part.GetRect()));
}
