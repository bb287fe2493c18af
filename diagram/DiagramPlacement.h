#pragma once
// DiagramPlacement: where the diagram's folders stand and which part of it the window shows.
// It runs the canvas's layout, applies the rotation, centres the diagram, sets the scroll
// extent and scrolls a folder into view. Owned by its DiskGraphView; it works on the canvas's
// renderer under the diagram mutex.
#include "graph/Geometry.h"

namespace qk {
class Vertex;
}
class DiagramHost;
class DiskGraphView;

class DiagramPlacement {
 public:
  enum LayoutCommand { hierarchical = 6019, radial = 6020, forceDirected = 6021 };

  DiagramPlacement(DiskGraphView& canvas, DiagramHost& host);
  DiagramPlacement(const DiagramPlacement&) = delete;
  DiagramPlacement& operator=(const DiagramPlacement&) = delete;

  void arrange(bool initial);
  void hierarchicalLayout();
  void radialLayout();
  void forceDirectedLayout();
  void radialStartLayout();
  void normaliseRotation();
  void centreDiagram(qk::Rectangle& out);
  // centreDiagram, then updateScrollbars with its rectangle: the whole diagram in reach.
  void centreAndScroll();
  void updateScrollbars(const qk::Rectangle* rectangle);
  // Scrolls so that the folder's picture (icon and labels) lies wholly inside the window,
  // as near its middle as the scroll range allows; nothing for a folder the diagram does not
  // show. A picture larger than the window is centred on it.
  void scrollIntoView(qk::Vertex* folder);
  // scrollIntoView of the first selected folder (in selection order), or of the root when
  // none is selected. After the page's first arrangement and after a layout, rotation or
  // flip the user asked for; rebuilds after scans keep the view where it is.
  void scrollToFocus();

  int layoutCommand = radial;
  int rotationAngle = 0;
  int extentMarginX = 50;
  int extentMarginY = 30;

 private:
  // One layout run of the given kind; start: the radial run before a first force-directed one.
  void runLayout(int command, bool start);

  DiskGraphView& canvas_;
  DiagramHost& host_;
};
