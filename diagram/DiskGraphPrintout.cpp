#include "diagram/DiskGraphPrintout.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <wx/intl.h>

#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "framework/Application.h"
#include "graph/Subgraph.h"

const wchar_t* const DiskGraphPrintout::caption = L"Brelvox Kestrix ";

DiskGraphPrintout::DiskGraphPrintout(DiskGraphView& canvas) : wxPrintout(_("Printout")), canvas_(canvas) {
  fallbackSetup_.SetMarginTopLeft(wxPoint(15, 15));
  fallbackSetup_.SetMarginBottomRight(wxPoint(15, 15));
}

DiskGraphPrintout::~DiskGraphPrintout() = default;

bool DiskGraphPrintout::OnBeginDocument(int startPage, int endPage) {
  return wxPrintout::OnBeginDocument(startPage, endPage);
}

bool DiskGraphPrintout::HasPage(int page) { return page == 1; }

void DiskGraphPrintout::GetPageInfo(int* minPage, int* maxPage, int* selectedFrom, int* selectedTo) {
  *minPage = 1;
  *maxPage = 1;
  *selectedFrom = 1;
  *selectedTo = 1;
}

const wxPageSetupDialogData& DiskGraphPrintout::pageSetup() {
  Application* app = Application::get();
  return app != nullptr && app->pageSetupData != nullptr ? *app->pageSetupData : fallbackSetup_;
}

wxFont DiskGraphPrintout::captionFont() { return wxFont(wxFontInfo(wxSize(0, 10)).FaceName("Arial").AntiAliased()); }

bool DiskGraphPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (dc == nullptr) return false;
  if (page != 1) return true;
  try {
    DiskGraphView_* renderer = canvas_.renderer();
    if (renderer == nullptr) return true;
    qk::Rectangle box{};
    {
      std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
      renderer->zoomX = 1.0f;
      renderer->zoomY = 1.0f;
      box = renderer->getBoundingRectangle();
    }
    // An empty diagram has no size; 1 x 1 keeps the scale finite.
    const double width = std::max(1, static_cast<int>(std::abs(box.right - box.left)));
    const double height = std::max(1, static_cast<int>(std::abs(box.bottom - box.top)));
    // The screen-size mapping with its origin at the margins' top-left: the units of the
    // caption, and of the room left below it. A preview's context differs from the printer's
    // only by this mapping, so both place the diagram alike.
    MapScreenSizeToPageMargins(pageSetup());
    const wxRect margins = GetLogicalPageMarginsRect(pageSetup());
    const int top = margins.y + captionSpace;
    const double roomWidth = std::max(1, margins.width);
    const double roomHeight = std::max(1, margins.GetBottom() + 1 - top);
    const wxPoint corner(dc->LogicalToDeviceX(margins.x), dc->LogicalToDeviceY(top));
    double screenX = 1.0, screenY = 1.0;
    dc->GetUserScale(&screenX, &screenY);
    // Fitted into the room, and never larger than on screen.
    const double fit = std::min({1.0, roomWidth / width, roomHeight / height});
    const double scale = std::min(screenX, screenY) * fit;
    dc->SetUserScale(scale, scale);
    // The diagram's top-left corner at that device point.
    dc->SetDeviceOrigin(corner.x, corner.y);
    dc->SetLogicalOrigin(box.left, box.top);
    canvas_.drawOnDC(*dc);
    dc->SetLogicalOrigin(0, 0);
    drawCaption();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void DiskGraphPrintout::drawCaption() {
  wxDC* dc = GetDC();
  if (dc == nullptr) return;
  MapScreenSizeToPageMargins(pageSetup());
  const wxColour oldColour = dc->GetTextForeground();
  const int oldMode = dc->GetBackgroundMode();
  const wxFont oldFont = dc->GetFont();
  dc->SetTextForeground(wxColour(50, 50, 50));
  dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc->SetFont(captionFont());
  try {
    dc->DrawText(caption, 0, 0);
  } catch (const std::exception&) {
    // The caption is decoration; the page stands without it.
  }
  if (oldFont.IsOk()) dc->SetFont(oldFont);
  dc->SetBackgroundMode(oldMode);
  dc->SetTextForeground(oldColour);
}

void DiskGraphView::drawOnDC(wxDC& dc) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (renderer_ == nullptr || subgraph_ == nullptr) return;
  // The part of the logical plane the context shows, whatever its scale and origin.
  const wxSize device = dc.GetSize();
  const qk::Rectangle area{dc.DeviceToLogicalX(0), dc.DeviceToLogicalY(0), dc.DeviceToLogicalX(device.x),
                           dc.DeviceToLogicalY(device.y)};
  qk::GdiDrawingTools& tools = *renderer_->getDrawingTools();
  renderer_->fading().fadingLevels = qk::fadingOff;
  tools.setFadePercent(0);
  renderer_->zoomX = 1.0f;
  renderer_->zoomY = 1.0f;
  renderer_->setWindow(this);
  tools.init(&dc, {0, 0});
  renderer_->printing = true;
  tools.printMode = true;
  const bool buffered = tools.isMemoryContextCurrent();
  if (buffered) tools.useScreenContext();
  renderer_->setGraph(subgraph_);
  qk::Rectangle drawn = area;
  renderer_->draw(drawn);
  if (buffered) tools.useMemoryContext();
}
