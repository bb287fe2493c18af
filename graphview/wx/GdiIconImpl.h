#pragma once
// qk::GdiIconImpl: an icon of the toolkit back end. Entry 0 holds the loaded icon, entries 1
// to 9 the faded variants, built together at the first faded draw and kept (they are not
// rebuilt when the icon is loaded anew or the fade colour changes).
//
// Sources: the program's icon resources by name (case ignored; size 0 is 32); "*.ico" files
// through the platform's path translation, the image nearest the size, scaled to it; the
// icon of a file's MIME type, else the generic file or folder icon. Identifiers name no
// resource here, so loads by identifier find nothing.
//
// Fading: a variant i (1..9) either lowers the alpha (fadeByTransparency) or blends each
// colour toward the tools' fade colour by i / 11; icons without an alpha channel use their
// mask as the AND mask.
#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "graphview/IconImpl.h"
#include "graphview/wx/PixelRuns.h"

namespace qk {

class GdiDrawingTools;
class Icon;

class GdiIconImpl : public IconImpl {
 public:
  static constexpr int entryCount = 10;

  // The AND mask of an icon without alpha: one bit per pixel, 1 where the pixel is masked
  // (transparent), rows padded to 32 bits.
  class GdiIconMask {
   public:
    // From the image's mask colour; no bit set when the image has no mask.
    explicit GdiIconMask(const wxImage& image);
    int width() const { return width_; }
    int height() const { return height_; }
    // Bits per padded row.
    int rowLength() const { return rowLength_; }
    // Bit n: bit 7 - n % 8 of byte n / 8.
    bool maskBit(std::size_t n) const;
    // Whether pixel (x, y) is masked.
    bool masked(int x, int y) const { return maskBit(static_cast<std::size_t>(y) * rowLength_ + x); }

   private:
    int width_ = 0;
    int height_ = 0;
    int rowLength_ = 0;
    std::vector<unsigned char> bits_;
  };

  // Process-wide: variants lower the alpha (true) or blend the colours (false). Printing
  // switches it off while it chooses the icon.
  static bool fadeByTransparency;

  // The icon the implementation belongs to (not owned; its size is used for associated icons).
  explicit GdiIconImpl(Icon* icon);

  bool loadResource(std::int32_t id, std::int32_t size) override;
  bool loadResource(std::int32_t id) override;
  bool loadResourceName(const std::wstring& name, std::int32_t size) override;
  bool loadResourceName(const std::wstring& name) override;
  bool loadIconFile(const std::wstring& fileName, std::int32_t size) override;
  bool extractAssociatedIcon(const std::wstring& fileName, std::int32_t index) override;
  // Draws the icon that iconForFade gives on the tools' current context, stretched to the
  // size (its own size where a dimension is 0). In print mode the variants are chosen with
  // fadeByTransparency off. Nothing for other tools or without an icon.
  void draw(Point topLeft, Size size, DrawingTools& tools) override;

  // The entry to draw at the fade percent: the loaded icon at or below 0, none at 100 or
  // more, else variant trunc(p / 10) + 1 (none from 90), building the variants first when
  // they are missing. Null when there is none.
  const wxBitmap* iconForFade(std::int32_t fadePercent, const DrawingTools& tools);
  // Variant i (1..9) of the image faded toward the fade colour.
  static wxImage makeFadedIcon(int variant, const wxImage& image, const GdiIconMask& mask, RgbColor fadeColor);

  // Entry i (0 the loaded icon); an invalid bitmap while it is empty.
  const wxBitmap& entry(int i) const { return entries_.at(i); }

 private:
  bool keep(const wxBitmap& bitmap);
  void buildVariants(RgbColor fadeColor);
  // The bitmap to draw for the entry at the size, made once through the tools' image cache.
  // On a context with a content scale factor other than 1 it has the context's pixels (a
  // resource icon is rendered anew at that size) and that scale factor.
  wxBitmap sized(const wxBitmap& bitmap, int entryIndex, wxSize size, GdiDrawingTools& tools) const;

  Icon* icon_;
  // Names the icon's images in the tools' image cache.
  std::uint64_t serial_;
  // The resource the icon was loaded from, drawn again at the pixels of a scaled display;
  // empty for icons from files.
  std::wstring resourceName_;
  std::array<wxBitmap, entryCount> entries_;
  // Each entry's last sized bitmap with its pixels and scale: an icon is drawn at one size
  // paint after paint, so its draws find it here without building the cache's key. Cleared
  // when the entries change.
  struct LastSized {
    wxSize pixels;
    double scale = 0;
    wxBitmap bitmap;
  };
  mutable std::array<LastSized, entryCount> lastSized_;
  // Each entry's last drawn bitmap (held, so it is not another's) as runs of pixels at a scale,
  // shared with the tools' held pictures until they are drawn.
  struct LastRuns {
    wxBitmap bitmap;
    double scale = 0;
    std::shared_ptr<const PixelRuns> runs;
  };
  mutable std::array<LastRuns, entryCount> lastRuns_;
};

}  // namespace qk
