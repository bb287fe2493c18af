// Layout, rotation, centring and scrolling of the diagram.
#include "diagram/DiagramPlacement.h"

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
// Computes folder positions with one of three layouts, then turns, centres and scrolls the result.
// arrange is the full pass: runLayout places the entries, rotation follows for the tree and radial
// layouts, and centreAndScroll moves the picture and sizes the scroll range from its new box. The
// order matters, since each step works on the positions left by the one before. layoutCommand and
// rotationAngle persist between passes, so a later arrange repeats the same view.
constexpr std::int32_t layoutMargin = 15;
constexpr int scrollUnit = 4;

const char* layoutName(int command) {
  switch (command) {
    case DiagramPlacement::hierarchical: return "Hierarchical Layout took ";
    case DiagramPlacement::forceDirected: return "Force-Directed Layout took ";
    default: return "Radial Layout took ";
  }
}
}  // namespace

DiagramPlacement::DiagramPlacement(DiskGraphView& canvas, DiagramHost& host) : canvas_(canvas), host_(host) {}

void DiagramPlacement::arrange(bool initial) {
  // Layout, rotation and centring move the renderer's entries, which a scan may drop.
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  auto rotate = [this] {
    normaliseRotation();
    // The angle is kept in degrees and the renderer takes radians: 90 becomes about 1.57.
    if (rotationAngle != 0 && canvas_.renderer() != nullptr)
      canvas_.renderer()->rotate(static_cast<float>(rotationAngle * M_PI / 180.0));
  };
  switch (layoutCommand) {
    case hierarchical: hierarchicalLayout(); rotate(); break;
    case radial: radialLayout(); rotate(); break;
    case forceDirected:
      // The first force-directed pass begins from a radial arrangement, rotated if an angle is
      // set; later passes continue from the positions already there.
      if (initial) {
        radialStartLayout();
        rotate();
      }
      forceDirectedLayout();
      break;
    default: break;
  }
  centreAndScroll();
  canvas_.Refresh(true);
}

void DiagramPlacement::centreAndScroll() {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  // Starts as a zero box, which is what remains when there is no renderer to centre.
  qk::Rectangle box{};
  centreDiagram(box);
  updateScrollbars(&box);
}

void DiagramPlacement::hierarchicalLayout() { runLayout(hierarchical, false); }
void DiagramPlacement::radialLayout() { runLayout(radial, false); }
void DiagramPlacement::forceDirectedLayout() { runLayout(forceDirected, false); }
void DiagramPlacement::radialStartLayout() { runLayout(radial, true); }

void DiagramPlacement::runLayout(int command, bool start) {
  if (canvas_.renderer() == nullptr) return;
  if (!start) {
    // Compared before layoutCommand is overwritten: switching to another layout drops the
    // rotation, while repeating the current one keeps it. A radial start layout skips both, so
    // force-directed stays the chosen command.
    if (layoutCommand != command) rotationAngle = 0;
    layoutCommand = command;
  }
  const Settings::LayoutSettings& values = host_.settings().layout;
  std::unique_ptr<qk::Layout> layout;
  if (command == hierarchical) {
    layout = std::make_unique<qk::TreeLayout>(canvas_.renderer(), values.HierarchicalLayout_LayerSeparation,
                                              values.HierarchicalLayout_SiblingSeparation,
                                              values.HierarchicalLayout_SubTreeSeparation);
  } else if (command == radial) {
    auto radialLayout = std::make_unique<qk::RadialLayout>(canvas_.renderer(), values.RadialLayout_Separation,
                                                           values.RadialLayout_Damping);
    // The drive's root becomes the centre of the rings when it is known; otherwise the layout's
    // own centres stay in place.
    if (canvas_.driveRecord() != nullptr && canvas_.driveRecord()->rootVertex != nullptr)
      radialLayout->centres = {canvas_.driveRecord()->rootVertex};
    layout = std::move(radialLayout);
  } else {
    layout = std::make_unique<qk::ForceDirectedLayout>(canvas_.renderer(), values.ForceDirectedLayout_Separation,
                                                       values.ForceDirectedLayout_MaxIterations);
  }
  layout->marginX = layoutMargin;
  layout->marginY = layoutMargin;
  stopwatch watch;
  try {
    // The subgraph is tested and its incidence lists are updated under the same lock as the
    // layout, so a scan cannot change the graph between these steps.
    std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
    if (canvas_.subgraph() == nullptr) return;
    canvas_.subgraph()->updateIncidenceLists(true);
    layout->arrange();
  } catch (const std::exception&) {
    // A layout that refuses the graph leaves the positions as they are.
    return;
  }
  // Only layouts slower than a tenth of a second are logged, and the preparatory radial one never
  // is.
  if (!start && watch.seconds() > 0.1f)
    host_.logVerbose(wxString(layoutName(command)) + wxString::Format("%g seconds", watch.seconds()));
}

void DiagramPlacement::normaliseRotation() {
  while (rotationAngle < -180) rotationAngle += 360;
  while (rotationAngle > 180) rotationAngle -= 360;
  // Positive angles are cut down to a multiple of five, so 47 becomes 45. The loops above have
  // already brought the angle into -180 to 180: 370 arrives here as 10.
  if (rotationAngle > 0 && rotationAngle % 5 != 0) rotationAngle -= rotationAngle % 5;
}

void DiagramPlacement::centreDiagram(qk::Rectangle& out) {
  if (canvas_.renderer() == nullptr) return;
  int clientWidth = 0;
  int clientHeight = 0;
  canvas_.GetClientSize(&clientWidth, &clientHeight);
  const qk::Rectangle box = canvas_.renderer()->getBoundingRectangle();
  // For a client 800 wide and a box from 100 to 300, dx is 400 - 200 = 200, which moves the box to
  // 300 to 500.
  std::int32_t dx = clientWidth / 2 - (box.left + box.right) / 2;
  std::int32_t dy = clientHeight / 2 - (box.top + box.bottom) / 2;
  // Keeps a large picture reachable, as scrolling starts at zero: a box from 0 to 1000 in a client
  // 400 wide would move by -300, so dx becomes 15 instead.
  if (box.left + dx < layoutMargin) dx = layoutMargin - box.left;
  if (box.top + dy < layoutMargin) dy = layoutMargin - box.top;
  if (dx != 0 || dy != 0) canvas_.renderer()->translate(dx, dy);
  // Hands back the moved box, which spares updateScrollbars from measuring the picture again.
  out = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
}

void DiagramPlacement::updateScrollbars(const qk::Rectangle* rectangle) {
  int startX = 0;
  int startY = 0;
  canvas_.GetViewStart(&startX, &startY);
  int rateX = 0;
  int rateY = 0;
  canvas_.GetScrollPixelsPerUnit(&rateX, &rateY);
  const wxSize virtualSize = canvas_.GetVirtualSize();
  // Without a renderer the extent shrinks to one pixel, leaving nothing to scroll.
  int width = 1;
  int height = 1;
  if (canvas_.renderer() != nullptr) {
    canvas_.renderer()->printing = false;
    canvas_.renderer()->zoomX = 1.0f;
    canvas_.renderer()->zoomY = 1.0f;
    const qk::Rectangle box = rectangle != nullptr ? *rectangle : canvas_.renderer()->getBoundingRectangle();
    // The extent runs from the origin to the right edge plus a margin, not just over the box's own
    // width.
    width = box.right + extentMarginX;
    height = box.bottom + extentMarginY;
    canvas_.SetWindowStyle(canvas_.GetWindowStyle() | wxHSCROLL | wxVSCROLL);
  }
  // Once the scroll rates are set, only a changed extent is passed on and the scrollbars are not
  // set up again.
  if (rateX == scrollUnit && rateY == scrollUnit) {
    if (virtualSize != wxSize(width, height)) canvas_.SetVirtualSize(width, height);
    return;
  }
  // View starts count scroll units, so the limit does too: a width of 1000 allows at most 250, and
  // a start of 300 is pulled back to it.
  const int x = std::min(startX, width / scrollUnit);
  const int y = std::min(startY, height / scrollUnit);
  host_.logVerbose(wxString::Format("Setting scrollbars: (%d,%d,%d,%d,%d,%d)", scrollUnit, scrollUnit,
                                    width / scrollUnit + 1, height / scrollUnit + 1, x, y));
  // The extra unit makes up for the integer division: 1002 pixels give 250 units, and 251 cover
  // them.
  canvas_.SetScrollbars(scrollUnit, scrollUnit, width / scrollUnit + 1, height / scrollUnit + 1, x, y, false);
  canvas_.AdjustScrollbars();
}

void DiagramPlacement::scrollIntoView(qk::Vertex* folder) {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  // A folder without an entry in the renderer has no place to scroll to, so the request is
  // dropped.
  if (canvas_.renderer() == nullptr || folder == nullptr || canvas_.renderer()->vertexMap().count(folder) == 0) return;
  qk::ViewEntry& entry = canvas_.renderer()->vertexEntry(folder);
  qk::VertexView* view = entry.vertexView();
  if (view == nullptr) return;
  const qk::Rectangle box = view->getRectangle(*folder, *canvas_.renderer(), entry.properties);
  const wxSize client = canvas_.GetClientSize();
  const wxSize extent = canvas_.GetVirtualSize();
  // The view start in pixels that puts the picture's middle at the window's, held inside
  // the scroll range, in whole scroll units.
  auto start = [](std::int64_t low, std::int64_t high, int window, int range) {
    // A picture from 900 to 1100 in a window of 400 and a range of 2000 gives 800, within the last
    // start of 1600, so unit 200. Near the left edge the negative value becomes 0, as it does when
    // the range is smaller than the window.
    const std::int64_t centred = (low + high) / 2 - window / 2;
    const std::int64_t last = std::max<std::int64_t>(0, range - window);
    return static_cast<int>(std::clamp<std::int64_t>(centred, 0, last) / scrollUnit);
  };
  canvas_.Scroll(start(box.left, box.right, client.x, extent.x), start(box.top, box.bottom, client.y, extent.y));
}

void DiagramPlacement::scrollToFocus() {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  if (canvas_.renderer() == nullptr) return;
  const qk::GraphView::EntryList& selected = canvas_.renderer()->selection().selectedVertices();
  qk::Vertex* root = canvas_.driveRecord() != nullptr ? canvas_.driveRecord()->rootVertex : nullptr;
  // The first selected folder wins, then the drive's root; with neither, scrollIntoView receives
  // null and does nothing.
  qk::Vertex* focus = !selected.empty() ? selected.front()->vertex() : root;
  scrollIntoView(focus);
}
