/*
 * Finds icon bitmaps in three places: the program's art by name, icon files on disk, and the
 * desktop theme by a file's content type. The two lookups that take a file first turn the
 * program's path into a host path. An icon file then yields its best-fitting image, scaled to a
 * square, while the theme lookup tries the content type's names in turn and ends with a stock file
 * or folder icon.
 */
#include "graphview/wx/IconSources.h"

#include <gio/gio.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <vector>

#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/imagbmp.h>
#include <wx/log.h>

#include "platform/drives/Paths.h"
#include "resources/Art.h"

namespace qk {

namespace {

int pixels(std::int32_t size) { return size > 0 ? size : 32; }

void addImageHandlers() {
  // Looked up first, so repeated calls register nothing twice; wxImage owns the handlers it is
  // given.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  if (wxImage::FindHandler(wxBITMAP_TYPE_ICO) == nullptr) wxImage::AddHandler(new wxICOHandler);
}

// The index of the image whose larger side is nearest the size; the larger image on a tie.
int nearestImage(const wxString& path, int count, int size) {
  int best = 0, bestDistance = -1, bestSide = 0;
  for (int i = 0; i < count; ++i) {
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_ICO, i)) continue;
    const int side = std::max(image.GetWidth(), image.GetHeight());
    const int distance = std::abs(side - size);
    // A distance of -1 means nothing has loaded yet. For size 40, sides 32 and 48 are both 8 away,
    // and the tie goes to 48 in whichever order they come.
    if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && side > bestSide)) {
      best = i;
      bestDistance = distance;
      bestSide = side;
    }
  }
  return best;
}

// Theme icon names of the file's content type, most specific first.
std::vector<wxString> contentTypeIconNames(const std::string& hostPath) {
  std::vector<wxString> names;
  gboolean uncertain = FALSE;
  // No file contents are passed, so the type is guessed from the name alone and the file is not
  // read.
  gchar* type = g_content_type_guess(hostPath.c_str(), nullptr, 0, &uncertain);
  if (type == nullptr) return names;
  GIcon* icon = g_content_type_get_icon(type);
  if (icon != nullptr && G_IS_THEMED_ICON(icon)) {
    // The name list belongs to the icon, so the names are copied out before the icon is released.
    for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); *name != nullptr; ++name) {
      names.push_back(wxString::FromUTF8(*name));
    }
  }
  if (icon != nullptr) g_object_unref(icon);
  g_free(type);
  return names;
}

}  // namespace

wxBitmap resourceIcon(const std::wstring& name, std::int32_t size) {
  const int side = pixels(size);
  return artBitmap(wxString(name), wxSize(side, side));
}

wxBitmap iconFileImage(const std::wstring& fileName, std::int32_t size) {
  const std::string hostPath = toHostPath(fileName);
  std::error_code error;
  // The overload with an error code answers false where the other would throw.
  if (hostPath.empty() || !std::filesystem::is_regular_file(hostPath, error)) return wxBitmap();
  addImageHandlers();
  wxLogNull quiet;  // a damaged file is "not loaded", not a message
  const wxString path = wxString::FromUTF8(hostPath);
  const int count = wxImage::GetImageCount(path, wxBITMAP_TYPE_ICO);
  if (count <= 0) return wxBitmap();
  const int side = pixels(size);
  wxImage image;
  if (!image.LoadFile(path, wxBITMAP_TYPE_ICO, nearestImage(path, count, side))) return wxBitmap();
  if (image.GetWidth() != side || image.GetHeight() != side) {
    // Nearest-neighbour keeps a mask colour exact; images with alpha are smoothed.
    const bool masked = image.HasMask() && !image.HasAlpha();
    image.Rescale(side, side, masked ? wxIMAGE_QUALITY_NEAREST : wxIMAGE_QUALITY_HIGH);
  }
  return wxBitmap(image);
}

wxBitmap associatedIcon(const std::wstring& fileName, std::int32_t size) {
  const int side = pixels(size);
  const std::string hostPath = toHostPath(fileName);
  std::error_code error;
  const bool folder = !hostPath.empty() && std::filesystem::is_directory(hostPath, error);
  wxLogNull quiet;
  // A folder, or a path without a host form, skips the type lookup and gets a generic icon below.
  if (!folder && !hostPath.empty()) {
    for (const wxString& name : contentTypeIconNames(hostPath)) {
      wxBitmap bitmap = wxArtProvider::GetBitmap(name, wxART_OTHER, wxSize(side, side));
      if (bitmap.IsOk()) return bitmap;
    }
  }
  return wxArtProvider::GetBitmap(folder ? wxART_FOLDER : wxART_NORMAL_FILE, wxART_OTHER, wxSize(side, side));
}

}  // namespace qk
