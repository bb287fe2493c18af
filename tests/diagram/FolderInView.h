/*
 * The folder's rectangle and the visible part of the scrolled picture are brought into the same
 * coordinates and compared edge by edge. The result carries both rectangles as text, so a failed
 * expectation shows how far off the view was.
 */
#pragma once
// Whether a shown folder's picture (icon and labels) lies wholly in the client area of the
// diagram window, at the window's scroll position.
#include <string>

#include <gtest/gtest.h>

#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "graphview/VertexView.h"

inline ::testing::AssertionResult folderInView(DiskGraphView& canvas, qk::Vertex* folder) {
  DiskGraphView_& view = *canvas.renderer();
  // Checked before the entry is fetched, so a folder without one fails with its own reason.
  if (view.vertexMap().count(folder) == 0) return ::testing::AssertionFailure() << "the folder is not shown";
  qk::ViewEntry& entry = view.vertexEntry(folder);
  const qk::Rectangle box = entry.vertexView()->getRectangle(*folder, view, entry.properties);
  // With a view scrolled 300 pixels down, start.y is 300 and a client height of 300 covers y 300
  // to 600.
  const wxPoint start = canvas.CalcUnscrolledPosition(wxPoint(0, 0));
  const wxSize client = canvas.GetClientSize();
  auto text = [](long left, long top, long right, long bottom) {
    return "(" + std::to_string(left) + "," + std::to_string(top) + ")-(" + std::to_string(right) + "," +
           std::to_string(bottom) + ")";
  };
  const std::string picture = text(box.left, box.top, box.right, box.bottom);
  const std::string shown = text(start.x, start.y, start.x + client.x, start.y + client.y);
  // Touching an edge still counts as inside.
  if (box.left >= start.x && box.top >= start.y && box.right <= start.x + client.x &&
      box.bottom <= start.y + client.y)
    return ::testing::AssertionSuccess() << picture << " inside " << shown;
  return ::testing::AssertionFailure() << picture << " outside " << shown;
}
