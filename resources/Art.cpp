/*
 * Finds an icon's SVG text by a linear scan of the embedded table and builds the bundle and the
 * bitmap on that one look-up. An unknown id therefore travels up as null, then an empty bundle,
 * then wxNullBitmap.
 */
#include "resources/Art.h"

#include "resources/IconData.h"

namespace {

// Art ids whose icon file carries another name.
wxString iconNameOf(const wxString& artId) {
  const wxString name = artId.Upper();
  // Compared after upper-casing, so the alias applies in any spelling of case.
  return name == "QK_QEL_PERSPECTIVE" ? wxString("QK_PANE_LAYOUTS") : name;
}

}  // namespace

const char* artSvg(const wxString& artId) {
  const wxString name = iconNameOf(artId);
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
