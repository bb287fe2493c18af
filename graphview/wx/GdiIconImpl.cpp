/*
 * Turns one loaded bitmap into the picture a draw needs for its size, display scale and fade.
 * Loading fills entry 0, and the first partly faded draw derives the other entries from it. A draw
 * picks an entry by percentage, has it sized through two levels of cache, and then hands it to the
 * back buffer as pixel runs or paints the bitmap directly. The per-entry caches depend on being
 * reset whenever entries_ changes.
 */
#include "graphview/wx/GdiIconImpl.h"

#include <atomic>
#include <cmath>

#include "graphview/Icon.h"
#include "graphview/wx/GdiDrawingTools.h"
#include "graphview/wx/IconSources.h"

namespace qk {

bool GdiIconImpl::fadeByTransparency = true;

namespace {
std::atomic<std::uint64_t> iconSerials{0};
}  // namespace

GdiIconImpl::GdiIconImpl(Icon* icon) : icon_(icon), serial_(++iconSerials) {}

// Changes nothing when the bitmap is invalid, so after a failed load entry 0 still holds the
// earlier icon.
bool GdiIconImpl::keep(const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return false;
  entries_[0] = bitmap;
  // lastSized_ is matched by pixels and scale alone, so nothing in it would show that entry 0 now
  // holds another bitmap.
  lastSized_ = {};
  lastRuns_ = {};
  return true;
}

bool GdiIconImpl::loadResource(std::int32_t, std::int32_t) { return false; }

bool GdiIconImpl::loadResource(std::int32_t) { return false; }

bool GdiIconImpl::loadResourceName(const std::wstring& name, std::int32_t size) {
  resourceName_ = name;
  return keep(resourceIcon(name, size));
}

bool GdiIconImpl::loadResourceName(const std::wstring& name) {
  resourceName_ = name;
  return keep(resourceIcon(name, 0));
}

bool GdiIconImpl::loadIconFile(const std::wstring& fileName, std::int32_t size) {
  return keep(iconFileImage(fileName, size));
}

bool GdiIconImpl::extractAssociatedIcon(const std::wstring& fileName, std::int32_t) {
  return keep(associatedIcon(fileName, icon_ != nullptr ? icon_->getSize() : 0));
}

const wxBitmap* GdiIconImpl::iconForFade(std::int32_t fadePercent, const DrawingTools& tools) {
  if (fadePercent <= 0) return entries_[0].IsOk() ? &entries_[0] : nullptr;
  if (fadePercent >= 100) return nullptr;
  if (!entries_[1].IsOk() && entries_[0].IsOk()) buildVariants(tools.getFadeColor());
  // At 35 percent, 0.35 / 0.1 truncates to 3 and gives entry 4; at 5 percent it truncates to 0 and
  // gives entry 1, not the unfaded entry 0. At 95 percent the index is 10, past the last entry.
  const int index = static_cast<int>(fadePercent / 100.0 / (1.0 / entryCount)) + 1;
  if (index >= entryCount || !entries_[index].IsOk()) return nullptr;
  return &entries_[index];
}

void GdiIconImpl::buildVariants(RgbColor fadeColor) {
  const wxImage image = entries_[0].ConvertToImage();
  if (!image.IsOk()) return;
  const GdiIconMask mask(image);
  // Each variant starts from the loaded image, not from the one before, so rounding losses do not
  // add up.
  for (int i = 1; i < entryCount; ++i) entries_[i] = wxBitmap(makeFadedIcon(i, image, mask, fadeColor));
  lastSized_ = {};
  lastRuns_ = {};
}

namespace {

// Alpha channel: some alpha strictly between 0 and 255, or both 0 and 255.
bool hasAlphaChannel(const wxImage& image) {
  if (!image.HasAlpha()) return false;
  const unsigned char* alpha = image.GetAlpha();
  const std::size_t count = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight();
  bool transparent = false, opaque = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (alpha[i] == 0) {
      transparent = true;
    } else if (alpha[i] == 255) {
      opaque = true;
    } else {
      return true;
    }
  }
  // An image whose alpha is all 0 or all 255 counts as having none, and makeFadedIcon then goes by
  // its mask.
  return transparent && opaque;
}

unsigned char blendChannel(unsigned char channel, unsigned char fade, int variant) {
  // The difference is an int and may be negative, and multiplying before dividing keeps precision:
  // variant 4 takes 200 toward 255 by 55 * 4 / 11 = 20 to 220, and 255 toward 200 down to 235.
  return static_cast<unsigned char>(channel + (fade - channel) * variant / 11);
}

void blendPixel(unsigned char* rgb, RgbColor fade, int variant) {
  rgb[0] = blendChannel(rgb[0], fade.red, variant);
  rgb[1] = blendChannel(rgb[1], fade.green, variant);
  rgb[2] = blendChannel(rgb[2], fade.blue, variant);
}

}  // namespace

wxImage GdiIconImpl::makeFadedIcon(int variant, const wxImage& image, const GdiIconMask& mask, RgbColor fadeColor) {
  // wxImage copies share their pixels, so a deep copy is needed before writing through the raw
  // pointers.
  wxImage faded = image.Copy();
  const int width = faded.GetWidth(), height = faded.GetHeight();
  unsigned char* rgb = faded.GetData();
  if (hasAlphaChannel(image)) {
    unsigned char* alpha = faded.GetAlpha();
    for (int i = 0; i < width * height; ++i) {
      if (fadeByTransparency) {
        // The factor falls from 9/11 at variant 1 to 1/11 at variant 9; at variant 4 an alpha of
        // 200 becomes 109, and 0 stays 0.
        alpha[i] = static_cast<unsigned char>(std::trunc(alpha[i] * static_cast<float>(10 - variant) / 11.0f));
      } else {
        blendPixel(rgb + 3 * i, fadeColor, variant);
      }
    }
    return faded;
  }
  if (fadeByTransparency) {
    // The mask becomes the alpha: masked pixels transparent, the others equally see-through.
    const auto seen = static_cast<unsigned char>(std::trunc(255.0f * static_cast<float>(10 - variant) / 11.0f));
    // Transparency now comes from the alpha, so the mask colour is dropped; the mask argument
    // holds its own bits and still knows the masked pixels. SetAlpha without data only allocates
    // the channel, so the loop must write every pixel.
    faded.SetMask(false);
    faded.SetAlpha();
    unsigned char* alpha = faded.GetAlpha();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) alpha[y * width + x] = mask.masked(x, y) ? 0 : seen;
    }
    return faded;
  }
  // Masked pixels keep their colour (and stay masked); the others are blended.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!mask.masked(x, y)) blendPixel(rgb + 3 * (y * width + x), fadeColor, variant);
    }
  }
  return faded;
}

// Rounds the row up to whole groups of 32 bits: a width of 40 gives 71 / 32 * 32 = 64 bits, or 8
// bytes, while 32 stays 32.
GdiIconImpl::GdiIconMask::GdiIconMask(const wxImage& image)
    : width_(image.GetWidth()), height_(image.GetHeight()), rowLength_((image.GetWidth() + 31) / 32 * 32) {
  bits_.assign(static_cast<std::size_t>(rowLength_) / 8 * height_, 0);
  if (!image.HasMask()) return;
  const unsigned char r = image.GetMaskRed(), g = image.GetMaskGreen(), b = image.GetMaskBlue();
  const unsigned char* rgb = image.GetData();
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const unsigned char* pixel = rgb + 3 * (y * width_ + x);
      if (pixel[0] != r || pixel[1] != g || pixel[2] != b) continue;
      // With rows of 64 bits, pixel (10, 1) is bit 74: byte 9, bit 7 - 2 = 5. The leftmost pixel
      // of a byte is its highest bit.
      const std::size_t n = static_cast<std::size_t>(y) * rowLength_ + x;
      bits_[n / 8] |= static_cast<unsigned char>(1u << (7 - n % 8));
    }
  }
}

bool GdiIconImpl::GdiIconMask::maskBit(std::size_t n) const {
  return n / 8 < bits_.size() && ((bits_[n / 8] >> (7 - n % 8)) & 1) != 0;
}

wxBitmap GdiIconImpl::sized(const wxBitmap& bitmap, int entryIndex, wxSize size, GdiDrawingTools& tools) const {
  if (size.x <= 0) size.x = bitmap.GetWidth();
  if (size.y <= 0) size.y = bitmap.GetHeight();
  const double scale = tools.currentContext() != nullptr ? tools.currentContext()->GetContentScaleFactor() : 1.0;
  if (scale == 1.0 && size == bitmap.GetSize()) return bitmap;
  // From logical size to device pixels: 32 at a scale of 1.25 gives 40, and 15 at 1.5 gives 22.5,
  // rounded to 23.
  const wxSize pixels(static_cast<int>(std::lround(size.x * scale)), static_cast<int>(std::lround(size.y * scale)));
  LastSized& last = lastSized_[static_cast<std::size_t>(entryIndex)];
  if (last.bitmap.IsOk() && last.pixels == pixels && last.scale == scale) return last.bitmap;
  // Keyed by the icon's serial, not its address: the cache outlives icons, and a new one may
  // take a freed one's place.
  const std::string key = "icon " + std::to_string(serial_) + " " + std::to_string(entryIndex) + " " +
                          std::to_string(pixels.x) + "x" + std::to_string(pixels.y) + " " + std::to_string(scale);
  auto found = tools.imageCache().find(key);
  if (found == tools.imageCache().end()) {
    wxImage image;
    if (scale != 1.0 && !resourceName_.empty()) {
      // Rendered at the display's pixels, then faded as the entry was.
      image = resourceIcon(resourceName_, std::max(pixels.x, pixels.y)).ConvertToImage();
      if (image.IsOk() && entryIndex > 0) image = makeFadedIcon(entryIndex, image, GdiIconMask(image), tools.getFadeColor());
    }
    // The image is still empty at scale 1, without a resource name or after a failed render; the
    // entry itself, already faded, is then the source.
    if (!image.IsOk()) image = bitmap.ConvertToImage();
    if (image.GetSize() != pixels) {
      const bool masked = image.HasMask() && !image.HasAlpha();
      // Smoothing would mix the mask colour with its neighbours, and those blends would no longer
      // match it and would show as a fringe.
      image.Rescale(pixels.x, pixels.y, masked ? wxIMAGE_QUALITY_NEAREST : wxIMAGE_QUALITY_HIGH);
    }
    // A full cache is emptied whole, before the insert so that found stays valid; bitmaps also
    // held in lastSized_ live on through their reference counts.
    if (tools.imageCache().size() >= GdiDrawingTools::maxImages) tools.imageCache().clear();
    found = tools.imageCache().emplace(key, wxBitmap(image, -1, scale)).first;
  }
  last = {pixels, scale, found->second};
  return found->second;
}

namespace {

// Restores the switch when the printed draw ends.
class TransparencyOff {
 public:
  TransparencyOff() : saved_(GdiIconImpl::fadeByTransparency) { GdiIconImpl::fadeByTransparency = false; }
  TransparencyOff(const TransparencyOff&) = delete;
  TransparencyOff& operator=(const TransparencyOff&) = delete;
  ~TransparencyOff() { GdiIconImpl::fadeByTransparency = saved_; }

 private:
  bool saved_;
};

}  // namespace

void GdiIconImpl::draw(Point topLeft, Size size, DrawingTools& tools) {
  auto* gdi = dynamic_cast<GdiDrawingTools*>(&tools);
  if (gdi == nullptr || gdi->currentContext() == nullptr) return;
  // Only a known size can be tested, as 0 stands for the bitmap's own; the box has a pixel to
  // spare on each side.
  if (size.width > 0 && size.height > 0 &&
      gdi->clippedAway({topLeft.x - 1, topLeft.y - 1, static_cast<std::int32_t>(topLeft.x + size.width + 1),
                        static_cast<std::int32_t>(topLeft.y + size.height + 1)}))
    return;
  const wxBitmap* icon = nullptr;
  if (tools.printMode) {
    TransparencyOff off;
    icon = iconForFade(tools.fadePercent(), tools);
  } else {
    icon = iconForFade(tools.fadePercent(), tools);
  }
  if (icon == nullptr) return;
  const int entryIndex = static_cast<int>(icon - entries_.data());
  const wxBitmap drawn =
      sized(*icon, entryIndex, wxSize(static_cast<int>(size.width), static_cast<int>(size.height)), *gdi);
  if (const CairoTarget buffer = gdi->bufferTarget()) {
    // Into the buffer, the bitmap's pixels are kept as runs and composited straight: a
    // diagram draws thousands of icons at every paint.
    LastRuns& last = lastRuns_[static_cast<std::size_t>(entryIndex)];
    if (!last.bitmap.IsOk() || last.scale != buffer.scale || !last.bitmap.IsSameAs(drawn))
      last = {drawn, buffer.scale, std::make_shared<const PixelRuns>(bitmapRuns(drawn, buffer.scale))};
    if (last.runs->width() > 0 && gdi->drawRuns(last.runs, buffer.scale, topLeft)) return;
    // Pictures held earlier belong underneath, so they must reach the buffer before this bitmap is
    // painted straight into it.
    gdi->drawHeldPictures();
    qk::drawBitmap(buffer, drawn, topLeft.x, topLeft.y);
  } else {
    gdi->drawHeldPictures();
    gdi->currentContext()->DrawBitmap(drawn, topLeft.x, topLeft.y, true);
  }
}

}  // namespace qk
