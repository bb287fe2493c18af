// Layout, rotation, centring and scrolling of the diagram.
#include <algorithm>
#include <cmath>
#include <memory>

#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "disk/DriveRecord.h"
#include "disk/Settings.h"
#include "framework/Stopwatch.h"
#include "graph/Subgraph.h"
#include "graphview/ForceDirectedLayout.h"
#include "graphview/RadialLayout.h"
#include "graphview/TreeLayout.h"
#include "graphview/VertexView.h"

namespace {
// Used twice: the layouts leave this margin round their result, and centreDiagram keeps the
// diagram's left and top at least this far from the window's edge.
constexpr std::int32_t layoutMargin = 15;
// Pixels per scroll step. Scroll and SetScrollbars count in these steps, so pixel values are
// divided by it before they are passed on.
constexpr int scrollUnit = 4;

// The trailing space matters: runLayout appends the seconds directly to this text.
const char* layoutName(int command) {
  switch (command) {
    case DiskGraphView::hierarchical: return "Hierarchical Layout took ";
    case DiskGraphView::forceDirected: return "Force-Directed Layout took ";
    default: return "Radial Layout took ";
  }
}
}  // namespace

// Repeats the layout held in layoutCommand. Because the command does not change here, runLayout
// keeps rotationAngle and the user's rotation survives. The mutex is recursive, so the layout and
// centring methods can lock it again.
void DiskGraphView::arrange(bool initial) {
  // Layout, rotation and centring move the renderer's entries, which a scan may drop.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A layout computes unrotated positions, so the stored angle is applied again after it. The
  // angle is kept in degrees and the renderer takes radians: 90 is passed as about 1.57.
  auto rotate = [this] {
    normaliseRotation();
    if (rotationAngle != 0 && renderer_ != nullptr)
      renderer_->rotate(static_cast<float>(rotationAngle * M_PI / 180.0));
  };
  switch (layoutCommand) {
    case hierarchical: hierarchicalLayout(); rotate(); break;
    case radial: radialLayout(); rotate(); break;
    case forceDirected:
      // The first force-directed pass starts from rotated radial positions; later passes go on
      // from where the vertices already are.
      if (initial) {
        radialStartLayout();
        rotate();
      }
      forceDirectedLayout();
      break;
    default: break;
  }
  // Last, because layout and rotation both move the bounding box that is centred and measured for
  // the scrollbars.
  centreAndScroll();
  Refresh(true);
}

// Without a renderer the box stays zero, which does no harm: updateScrollbars then ignores it and
// uses an extent of 1 by 1.
void DiskGraphView::centreAndScroll() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  qk::Rectangle box{};
  centreDiagram(box);
  updateScrollbars(&box);
}

void DiskGraphView::hierarchicalLayout() { runLayout(hierarchical, false); }
void DiskGraphView::radialLayout() { runLayout(radial, false); }
void DiskGraphView::forceDirectedLayout() { runLayout(forceDirected, false); }
void DiskGraphView::radialStartLayout() { runLayout(radial, true); }

// With start set, the layout only supplies starting positions: layoutCommand and rotationAngle
// stay untouched, so the radial pass before a force-directed layout does not turn the chosen
// layout into a radial one.
void DiskGraphView::runLayout(int command, bool start) {
  if (renderer_ == nullptr) return;
  if (!start) {
    // An angle belongs to the layout it was set for; switching to another layout starts unrotated.
    if (layoutCommand != command) rotationAngle = 0;
    layoutCommand = command;
  }
  const Settings::LayoutSettings& values = host_.settings().layout;
  std::unique_ptr<qk::Layout> layout;
  if (command == hierarchical) {
    layout = std::make_unique<qk::TreeLayout>(renderer_, values.HierarchicalLayout_LayerSeparation,
                                              values.HierarchicalLayout_SiblingSeparation,
                                              values.HierarchicalLayout_SubTreeSeparation);
  } else if (command == radial) {
    auto radialLayout = std::make_unique<qk::RadialLayout>(renderer_, values.RadialLayout_Separation,
                                                           values.RadialLayout_Damping);
    // The drive's root becomes the centre of the rings; without one the layout keeps its own
    // default.
    if (driveRecord_ != nullptr && driveRecord_->rootVertex != nullptr)
      radialLayout->centres = {driveRecord_->rootVertex};
    layout = std::move(radialLayout);
  } else {
    layout = std::make_unique<qk::ForceDirectedLayout>(renderer_, values.ForceDirectedLayout_Separation,
                                                       values.ForceDirectedLayout_MaxIterations);
  }
  layout->marginX = layoutMargin;
  layout->marginY = layoutMargin;
  stopwatch watch;
  try {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (subgraph_ == nullptr) return;
    // The incidence lists are brought up to date first, under the same lock as the layout that
    // follows.
    subgraph_->updateIncidenceLists(true);
    layout->arrange();
  } catch (const std::exception&) {
    // A layout that refuses the graph leaves the positions as they are.
    return;
  }
  if (!start && watch.seconds() > 0.1f)
    host_.logVerbose(wxString(layoutName(command)) + wxString::Format("%g seconds", watch.seconds()));
}

// Brings the angle into -180 to 180 by whole turns, then cuts a positive one down to a multiple of
// 5: 270 becomes -90, and 407 becomes 47 and then 45.
void DiskGraphView::normaliseRotation() {
  while (rotationAngle < -180) rotationAngle += 360;
  while (rotationAngle > 180) rotationAngle -= 360;
  if (rotationAngle > 0 && rotationAngle % 5 != 0) rotationAngle -= rotationAngle % 5;
}

// Moves the diagram and hands back the moved box, so the caller need not measure again. Without a
// renderer, out is left as it was.
void DiskGraphView::centreDiagram(qk::Rectangle& out) {
  if (renderer_ == nullptr) return;
  int clientWidth = 0;
  int clientHeight = 0;
  GetClientSize(&clientWidth, &clientHeight);
  const qk::Rectangle box = renderer_->getBoundingRectangle();
  // The shift that brings the box's middle to the window's: a window 800 wide and a box from 100
  // to 300 give 400 - 200 = 200.
  std::int32_t dx = clientWidth / 2 - (box.left + box.right) / 2;
  std::int32_t dy = clientHeight / 2 - (box.top + box.bottom) / 2;
  // A diagram larger than the window is pinned to the margin instead, since scrolling cannot reach
  // negative positions. A box from 0 to 1000 in a window of 800 gives -100, which becomes 15; the
  // right end is reached by scrolling.
  if (box.left + dx < layoutMargin) dx = layoutMargin - box.left;
  if (box.top + dy < layoutMargin) dy = layoutMargin - box.top;
  if (dx != 0 || dy != 0) renderer_->translate(dx, dy);
  out = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
}

// A null rectangle makes it measure the diagram itself; centreAndScroll passes the box it has just
// computed.
void DiskGraphView::updateScrollbars(const qk::Rectangle* rectangle) {
  int startX = 0;
  int startY = 0;
  GetViewStart(&startX, &startY);
  int rateX = 0;
  int rateY = 0;
  GetScrollPixelsPerUnit(&rateX, &rateY);
  const wxSize virtualSize = GetVirtualSize();
  int width = 1;
  int height = 1;
  if (renderer_ != nullptr) {
    renderer_->printing = false;
    renderer_->zoomX = 1.0f;
    renderer_->zoomY = 1.0f;
    const qk::Rectangle box = rectangle != nullptr ? *rectangle : renderer_->getBoundingRectangle();
    width = box.right + extentMarginX;
    height = box.bottom + extentMarginY;
    SetWindowStyle(GetWindowStyle() | wxHSCROLL | wxVSCROLL);
  }
  // Once the scroll rate is set, only the virtual size is changed, and only if it differs. The
  // full setup below runs while the rate is still another one.
  if (rateX == scrollUnit && rateY == scrollUnit) {
    if (virtualSize != wxSize(width, height)) SetVirtualSize(width, height);
    return;
  }
  // The old view start is capped to the new extent. The extra unit in the calls below covers the
  // remainder of the division: a width of 402 gives 100 + 1 units, or 404 pixels.
  const int x = std::min(startX, width / scrollUnit);
  const int y = std::min(startY, height / scrollUnit);
  host_.logVerbose(wxString::Format("Setting scrollbars: (%d,%d,%d,%d,%d,%d)", scrollUnit, scrollUnit,
                                    width / scrollUnit + 1, height / scrollUnit + 1, x, y));
  SetScrollbars(scrollUnit, scrollUnit, width / scrollUnit + 1, height / scrollUnit + 1, x, y, false);
  AdjustScrollbars();
}

void DiskGraphView::scrollIntoView(qk::Vertex* folder) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A folder that is not drawn has no entry, so membership is checked before vertexEntry is
  // called.
  if (renderer_ == nullptr || folder == nullptr || renderer_->vertexMap().count(folder) == 0) return;
  qk::ViewEntry& entry = renderer_->vertexEntry(folder);
  qk::VertexView* view = entry.vertexView();
  if (view == nullptr) return;
  const qk::Rectangle box = view->getRectangle(*folder, *renderer_, entry.properties);
  const wxSize client = GetClientSize();
  const wxSize extent = GetVirtualSize();
  // The view start in pixels that puts the picture's middle at the window's, held inside
  // the scroll range, in whole scroll units.
  auto start = [](std::int64_t low, std::int64_t high, int window, int range) {
    // For a box from 900 to 1100, a window of 800 and a range of 2000: the middle 1000 less 400 is
    // 600, below the last start of 1200, so the result is 600 / 4 = 150 units. The 64-bit sum
    // cannot overflow.
    const std::int64_t centred = (low + high) / 2 - window / 2;
    const std::int64_t last = std::max<std::int64_t>(0, range - window);
    return static_cast<int>(std::clamp<std::int64_t>(centred, 0, last) / scrollUnit);
  };
  Scroll(start(box.left, box.right, client.x, extent.x), start(box.top, box.bottom, client.y, extent.y));
}

// Prefers the first selected folder and falls back to the drive's root. With neither, focus is
// null and scrollIntoView returns at once.
void DiskGraphView::scrollToFocus() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (renderer_ == nullptr) return;
  const qk::GraphView::EntryList& selected = renderer_->selection().selectedVertices();
  qk::Vertex* focus = !selected.empty() ? selected.front()->vertex()
                                        : driveRecord_ != nullptr ? driveRecord_->rootVertex : nullptr;
  scrollIntoView(focus);
}
