#include "resources/Art.h"

#include "resources/IconData.h"

const char* artSvg(const wxString& artId) {
  const wxString name = artId.Upper();
  for (std::size_t i = 0; i < kIconResourceCount; ++i) {
    if (name == kIconResources[i].name) return kIconResources[i].svg;
  }
  return nullptr;
}

wxBitmapBundle artBundle(const wxString& artId, const wxSize& size) {
  const char* svg = artSvg(artId);
  return svg != nullptr ? wxBitmapBundle::FromSVG(svg, size) : wxBitmapBundle();
}

wxBitmap artBitmap(const wxString& artId, const wxSize& size) {
  wxBitmapBundle bundle = artBundle(artId, size);
  return bundle.IsOk() ? bundle.GetBitmap(size) : wxNullBitmap;
}
