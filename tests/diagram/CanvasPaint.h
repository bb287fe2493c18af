#pragma once
// Paints a diagram canvas the way the drive page paints it: the renderer into the window.
#include <mutex>

#include <wx/dcclient.h>

#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"

inline void paintCanvasLikeThePage(DiskGraphView& view) {
  view.SetBackgroundStyle(wxBG_STYLE_PAINT);
  view.Bind(wxEVT_PAINT, [&view](wxPaintEvent&) {
    wxPaintDC dc(&view);
    view.DoPrepareDC(dc);
    DiskGraphView_& renderer = *view.renderer();
    renderer.setWindow(&view);
    renderer.getDrawingTools()->init(&dc, {0, 0});
    const wxRect box = view.GetUpdateRegion().GetBox();
    const wxPoint corner = view.CalcUnscrolledPosition(box.GetTopLeft());
    qk::Rectangle area{corner.x, corner.y, corner.x + box.width, corner.y + box.height};
    std::lock_guard<std::recursive_mutex> lock(view.mutex());
    renderer.clear(area);
    renderer.draw(area);
  });
}
