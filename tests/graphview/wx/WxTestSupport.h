#pragma once
// Helpers of the toolkit back end's tests: pixels of bitmaps and drawing into a memory
// "screen" through the drawing tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include "graph/Geometry.h"
#include "graphview/wx/CairoDraw.h"
#include "support/GuiTestMain.h"


namespace qk::test {

// Whether the pixel is within `tolerance` of the colour in every channel.
inline ::testing::AssertionResult near(const wxImage& image, int x, int y, RgbColor expected, int tolerance = 2) {
  const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
  if (std::abs(r - expected.red) <= tolerance && std::abs(g - expected.green) <= tolerance &&
      std::abs(b - expected.blue) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << r << ", " << g << ", " << b
                                       << "), expected (" << int(expected.red) << ", " << int(expected.green)
                                       << ", " << int(expected.blue) << ")";
}

// The first pixel whose colour differs between the two images, or an empty text.
inline std::string firstDifference(const wxImage& a, const wxImage& b) {
  if (a.GetSize() != b.GetSize()) return "sizes differ";
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) || a.GetBlue(x, y) != b.GetBlue(x, y))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "";
}

// A white bitmap of the size at a scale, drawn into through a memory context without smoothing
// at a scroll position, as the drawing tools' buffer is.
struct CairoCanvas {
  wxBitmap bitmap;
  std::unique_ptr<wxMemoryDC> dc;
  explicit CairoCanvas(double scale, wxPoint origin = wxPoint(-7, -5), wxSize size = wxSize(240, 160)) {
    bitmap.CreateWithDIPSize(size, scale);
    dc = std::make_unique<wxMemoryDC>(bitmap);
    dc->SetBackground(*wxWHITE_BRUSH);
    dc->Clear();
    dc->GetGraphicsContext()->SetAntialiasMode(wxANTIALIAS_NONE);
    dc->SetDeviceOrigin(origin.x, origin.y);
  }
  CairoTarget target() const { return CairoTarget::of(dc->GetGraphicsContext()); }
  wxImage pixels() {
    dc->SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
  }
};

// A white bitmap selected into a memory context: the "screen" the tools are bound to.
struct Screen {
  explicit Screen(int width = 200, int height = 200) : bitmap(width, height, 24) {
    dc.SelectObject(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
  }
  // The picture so far (the bitmap leaves the context for the read and comes back).
  wxImage image() {
    dc.SelectObject(wxNullBitmap);
    wxImage picture = bitmap.ConvertToImage();
    dc.SelectObject(bitmap);
    return picture;
  }

  wxBitmap bitmap;
  wxMemoryDC dc;
};

// Saves the image as <name> in KESTRIX_SCREENSHOT_DIR when it is set.
inline void saveScreenshot(const wxImage& image, const std::string& name) {
  const char* folder = std::getenv("KESTRIX_SCREENSHOT_DIR");
  if (folder == nullptr || *folder == '\0') return;
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  image.SaveFile(wxString::FromUTF8(std::string(folder) + "/" + name), wxBITMAP_TYPE_PNG);
}

}  // namespace qk::test
