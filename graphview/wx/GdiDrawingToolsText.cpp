// Text and fonts of the drawing tools.
#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/graphics.h>

#include "graphview/wx/GdiDrawingTools.h"

namespace qk {

namespace {

// One line: line ends show as spaces instead of breaking it.
wxString oneLine(const std::wstring& text) {
  wxString line(text);
  line.Replace("\r", " ");
  line.Replace("\n", " ");
  return line;
}

std::string fontKey(const std::wstring& face, std::int32_t size) {
  return std::string(wxString(face).utf8_str()) + std::to_string(size);
}

wxFont fontWith(const std::wstring& face, std::int32_t height, std::int32_t weight, bool italic, bool underline,
                bool strikeOut) {
  wxFontInfo info = height != 0 ? wxFontInfo(wxSize(0, std::abs(height))) : wxFontInfo();
  info.FaceName(wxString(face)).Italic(italic).Underlined(underline).Strikethrough(strikeOut);
  if (weight > 0) info.Weight(std::clamp(weight, 1, 1000));
  return wxFont(info);
}

// Clips the context to a rectangle and restores its clipping afterwards.
class ScopedClip {
 public:
  ScopedClip(wxDC& dc, const wxRect& rect) : dc_(dc), context_(dc.GetGraphicsContext()) {
    if (context_ != nullptr) {
      context_->PushState();
      context_->Clip(rect.x, rect.y, rect.width, rect.height);
    } else {
      dc_.SetClippingRegion(rect);
    }
  }
  ScopedClip(const ScopedClip&) = delete;
  ScopedClip& operator=(const ScopedClip&) = delete;
  ~ScopedClip() {
    if (context_ != nullptr) {
      context_->PopState();
    } else {
      dc_.DestroyClippingRegion();
    }
  }

 private:
  wxDC& dc_;
  wxGraphicsContext* context_;
};

}  // namespace

void GdiDrawingTools::drawTextLine(const std::wstring& text, const wxFont& font, Rectangle r) {
  if (current_ == nullptr) return;
  wxDC& dc = *current_;
  r = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  const wxString line = oneLine(text);
  const RgbColor shown = blend(penColor_);
  const wxColour textColour(shown.red, shown.green, shown.blue);
  const Size extent = measure(text, font);
  const int x = r.left + (r.right - r.left - static_cast<std::int32_t>(extent.width)) / 2;
  wxGraphicsContext* graphics = dc.GetGraphicsContext();
  if (current_ == memory_.get() && graphics != nullptr && extent.width > 0 && extent.height > 0) {
    // Into the buffer, a label is drawn from its picture, laid out once: repaints show the
    // same labels again and again, and laying text out costs far more than copying it.
    const wxGraphicsBitmap* picture = labelPicture(line, font.IsOk() ? font : dc.GetFont(), textColour, extent);
    if (picture != nullptr) {
      ScopedClip clip(dc, wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
      graphics->DrawBitmap(*picture, x, r.top, static_cast<wxDouble>(extent.width), static_cast<wxDouble>(extent.height));
      return;
    }
  }
  wxDCFontChanger fontChanger(dc);
  if (font.IsOk()) fontChanger.Set(font);
  wxDCTextColourChanger colourChanger(dc, textColour);
  wxDCTextBgModeChanger modeChanger(dc, wxBRUSHSTYLE_TRANSPARENT);
  ScopedClip clip(dc, wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
  dc.DrawText(line, x, r.top);
}

const wxGraphicsBitmap* GdiDrawingTools::labelPicture(const wxString& line, const wxFont& font,
                                                      const wxColour& colour, Size extent) {
  const double scale = memory_->GetContentScaleFactor();
  std::wstring key = font.GetNativeFontInfoDesc().ToStdWstring();
  key += L'\n';
  key += std::to_wstring(colour.GetRGB()) + L' ' + std::to_wstring(scale) + L'\n';
  key += line.ToStdWstring();
  const auto found = labels_.find(key);
  if (found != labels_.end()) return &found->second;
  // The text on a transparent image of the label's pixels at the buffer's scale.
  const int width = static_cast<int>(std::ceil(static_cast<double>(extent.width) * scale));
  const int height = static_cast<int>(std::ceil(static_cast<double>(extent.height) * scale));
  wxImage image(width, height);
  image.InitAlpha();
  std::fill(image.GetAlpha(), image.GetAlpha() + static_cast<std::size_t>(width) * height, 0);
  {
    std::unique_ptr<wxGraphicsContext> graphics(wxGraphicsContext::Create(image));
    if (graphics == nullptr) return nullptr;
    graphics->Scale(scale, scale);
    graphics->SetFont(font, colour);
    graphics->DrawText(line, 0, 0);
  }
  wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer();
  if (renderer == nullptr) return nullptr;
  if (labels_.size() >= maxLabels) labels_.clear();
  return &labels_.emplace(std::move(key), renderer->CreateBitmapFromImage(image)).first->second;
}

Size GdiDrawingTools::measure(const std::wstring& text, const wxFont& font) {
  if (current_ == nullptr) return {};
  // Labels are measured and then drawn centred, at every repaint: each (font, text) is
  // measured once. The same font gives the same extent on every context of this display.
  const wxFont& used = font.IsOk() ? font : current_->GetFont();
  std::wstring key = used.GetNativeFontInfoDesc().ToStdWstring();
  key += L'\n';
  key += text;
  const auto found = extents_.find(key);
  if (found != extents_.end()) return found->second;
  wxCoord width = 0, height = 0;
  current_->GetTextExtent(oneLine(text), &width, &height, nullptr, nullptr, font.IsOk() ? &font : nullptr);
  if (extents_.size() >= maxExtents) extents_.clear();
  extents_.emplace(std::move(key), Size{width, height});
  return {width, height};
}

void GdiDrawingTools::drawTextWithFont(const std::wstring& text, const std::wstring& face, std::int32_t height,
                                       std::int32_t, std::int32_t, std::int32_t weight, bool italic, bool underline,
                                       bool strikeOut, Rectangle rectangle) {
  drawTextLine(text, fontWith(face, height, weight, italic, underline, strikeOut), rectangle);
}

void GdiDrawingTools::drawText(const std::wstring& text, const std::wstring& face, std::int32_t size,
                               Rectangle rectangle) {
  drawTextLine(text, madeFont(face, size), rectangle);
}

Size GdiDrawingTools::getTextExtentWithFont(const std::wstring& text, const std::wstring& face, std::int32_t height,
                                            std::int32_t, std::int32_t, std::int32_t weight, bool italic,
                                            bool underline, bool strikeOut) {
  return measure(text, fontWith(face, height, weight, italic, underline, strikeOut));
}

Size GdiDrawingTools::getTextExtent(const std::wstring& text, const std::wstring& face, std::int32_t size) {
  return measure(text, madeFont(face, size));
}

void GdiDrawingTools::selectFont(const std::wstring& face, std::int32_t size) {
  selectedFont_ = madeFont(face, size);
  fontSelected_ = true;
}

void GdiDrawingTools::restoreFont() {
  fontSelected_ = false;
  selectedFont_ = wxNullFont;
}

wxFont GdiDrawingTools::madeFont(const std::wstring& face, std::int32_t size) {
  // A font is an unchangeable shared object, so one made for a face and size serves every
  // later call that asks for it.
  const std::string key = fontKey(face, size);
  auto found = fontsMade_.find(key);
  if (found == fontsMade_.end()) found = fontsMade_.emplace(key, createGdiFont(face, size)).first;
  return found->second;
}

wxFont GdiDrawingTools::cachedFont(const std::wstring& face, std::int32_t size) {
  const std::string key = fontKey(face, size);
  auto found = fontCache_.find(key);
  if (found == fontCache_.end()) found = fontCache_.emplace(key, createGdiFont(face, size)).first;
  return found->second;
}

void GdiDrawingTools::selectCachedFont(const std::wstring& face, std::int32_t size) {
  selectedFont_ = cachedFont(face, size);
  fontSelected_ = true;
}

void GdiDrawingTools::removeCachedFont(const std::wstring& face, std::int32_t size) {
  fontCache_.erase(fontKey(face, size));
}

void GdiDrawingTools::deselectCachedFont() { restoreFont(); }

void GdiDrawingTools::drawTextSelectedFont(const std::wstring& text, Rectangle rectangle) {
  drawTextLine(text, fontSelected_ ? selectedFont_ : wxNullFont, rectangle);
}

Size GdiDrawingTools::getTextSizeSelectedFont(const std::wstring& text) {
  return measure(text, fontSelected_ ? selectedFont_ : wxNullFont);
}

std::int32_t GdiDrawingTools::getTextWidthSelectedFont(const std::wstring& text) {
  return static_cast<std::int32_t>(getTextSizeSelectedFont(text).width);
}

}  // namespace qk
