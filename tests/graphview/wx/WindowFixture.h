#pragma once
// A frame with a scrolled window that paints a view the way the diagram does: the paint
// handler binds the tools to the paint context and draws the exposed area at the scroll
// position. The window's pixels are read back from the X server.
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>

#include "ViewFixture.h"
#include "WxTestSupport.h"
#include "support/ScreenSettle.h"

namespace qk::test {

// The screen's pixels in the rectangle, read from the X server.
wxImage captureScreen(wxPoint at, wxSize size);

struct WindowFixture : ViewFixture {
  explicit WindowFixture(wxSize client = wxSize(500, 400)) {
    frame = new wxFrame(nullptr, wxID_ANY, "graph view");
    canvas = new wxScrolledWindow(frame, wxID_ANY);
    canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    canvas->SetScrollRate(10, 10);
    canvas->SetVirtualSize(2000, 2000);
    canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { paint(); });
    frame->SetClientSize(client);
    frame->Show();
    view->setWindow(canvas);
    settle();
  }
  ~WindowFixture() {
    view->setWindow(nullptr);
    frame->Destroy();
    pumpEvents();
  }

  void paint() {
    wxPaintDC dc(canvas);
    canvas->DoPrepareDC(dc);
    GdiDrawingTools& tools = *view->getDrawingTools();
    tools.init(&dc, {0, 0});
    const wxRect box = canvas->GetUpdateRegion().GetBox();
    const wxPoint corner = canvas->CalcUnscrolledPosition(box.GetTopLeft());
    Rectangle area{corner.x, corner.y, corner.x + box.width, corner.y + box.height};
    view->clear(area);
    view->draw(area);
  }

  // Lets the window paint.
  void settle() {
    ASSERT_TRUE(settleScreen()) << "the window was not painted";
  }

  // The client area as the X server shows it.
  wxImage capture() {
    return captureScreen(canvas->ClientToScreen(wxPoint(0, 0)), canvas->GetClientSize());
  }

  wxFrame* frame = nullptr;
  wxScrolledWindow* canvas = nullptr;
};

// Whether two images are equal in the rectangle of `a` at (ax, ay) and of `b` at (bx, by).
inline ::testing::AssertionResult samePixels(const wxImage& a, int ax, int ay, const wxImage& b, int bx, int by,
                                             int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (a.GetRed(ax + x, ay + y) != b.GetRed(bx + x, by + y) ||
          a.GetGreen(ax + x, ay + y) != b.GetGreen(bx + x, by + y) ||
          a.GetBlue(ax + x, ay + y) != b.GetBlue(bx + x, by + y)) {
        return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace qk::test
