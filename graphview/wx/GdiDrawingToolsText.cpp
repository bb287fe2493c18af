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
  // Each replaced character leaves one space, so "a\r\nb" becomes "a  b". Measuring, pictures and
  // direct drawing all pass their text through here, which keeps the measured extent true to what
  // is drawn.
  wxString line(text);
  line.Replace("\r", " ");
  line.Replace("\n", " ");
  return line;
}

// Both font stores use this key, and removeCachedFont erases by it, so inserting and erasing have
// to build it the same way.
std::string fontKey(const std::wstring& face, std::int32_t size) {
  return std::string(wxString(face).utf8_str()) + std::to_string(size);
}

// A new font is made at each call and kept in no store. Its extents and pictures are still found
// again, because fontNumber goes by the font's description when its address is new.
wxFont fontWith(const std::wstring& face, std::int32_t height, std::int32_t weight, bool italic, bool underline,
                bool strikeOut) {
  // The sign of the height is dropped, so -13 and 13 both ask for 13 pixels. The zero width leaves
  // the character width to the toolkit.
  wxFontInfo info = height != 0 ? wxFontInfo(wxSize(0, std::abs(height))) : wxFontInfo();
  info.FaceName(wxString(face)).Italic(italic).Underlined(underline).Strikethrough(strikeOut);
  // A weight of zero or less keeps the default weight; a larger one is held to the toolkit's
  // range, so 1200 becomes 1000.
  if (weight > 0) info.Weight(std::clamp(weight, 1, 1000));
  return wxFont(info);
}

// Clips the context to a rectangle and restores its clipping afterwards.
class ScopedClip {
 public:
  ScopedClip(wxDC& dc, const wxRect& rect) : dc_(dc), context_(dc.GetGraphicsContext()) {
    if (context_ != nullptr) {
      // Saving the state first lets the destructor's PopState bring back a clip that was already
      // in force, such as one set for a partial repaint.
      context_->PushState();
      context_->Clip(rect.x, rect.y, rect.width, rect.height);
    } else {
      dc_.SetClippingRegion(rect);
    }
  }
  // A copy would undo the clip a second time when it is destroyed.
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

// All text drawing ends here. For the buffer it tries the memo's picture, then a kept or newly
// made label picture; the toolkit's own text drawing serves other contexts, empty extents and
// pictures that could not be made.
void GdiDrawingTools::drawTextLine(const std::wstring& text, const wxFont& font, Rectangle r, TextMemo* memo) {
  // Lines issued earlier have to lie under this text, and lines and pictures are not held
  // together.
  drawHeldLines();
  if (current_ == nullptr) return;
  wxDC& dc = *current_;
  // The corners may come in any order: (50, 20, 10, 5) becomes (10, 5, 50, 20), so the widths and
  // heights taken below are not negative.
  r = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  const RgbColor shown = blend(penColor_);
  const CairoTarget buffer = bufferTarget();
  const wxFont& used = font.IsOk() ? font : dc.GetFont();
  const std::uint32_t colour = static_cast<std::uint32_t>(shown.red) << 16 |
                               static_cast<std::uint32_t>(shown.green) << 8 | shown.blue;
  // The memo's extent while its font is the same, whatever the colour; its picture while
  // also no kept picture was let go and the colour and scale are the same.
  const bool sameFont = memo != nullptr && memo->font != nullptr && memo->font == used.GetRefData() &&
                        memo->fonts == fontTurns_;
  // The memo holds a bare pointer into labels_, so it may be followed only while the serial shows
  // that nothing was let go since it was stored.
  const bool remembered = sameFont && buffer && memo->kept != nullptr && memo->serial == memoSerial() &&
                          memo->colour == colour && memo->scale == buffer.scale;
  const Size extent = sameFont ? memo->extent : measure(text, font);
  // In a rectangle from 10 to 110, a text 60 wide starts at 30. One 140 wide starts at -10, so it
  // overhangs both sides equally and the clip cuts both ends.
  const int x = r.left + (r.right - r.left - static_cast<std::int32_t>(extent.width)) / 2;
  if (buffer && extent.width > 0 && extent.height > 0) {
    // The part of the text that can show, widened by one unit on each side: with the rectangle
    // from 10 to 110, a text at 30 that is 60 wide gives 29 to 91.
    const Rectangle drawn{std::max(x, r.left) - 1, r.top - 1,
                          std::min(x + static_cast<std::int32_t>(extent.width), r.right) + 1,
                          std::min(r.top + static_cast<std::int32_t>(extent.height), r.bottom) + 1};
    // Leaving here, before a picture is looked up or made, means a label outside the clip costs no
    // more than its measurement.
    if (clippedAway(drawn)) return;
    // Into the buffer, a label is drawn from its picture, laid out once: repaints show the
    // same labels again and again, and laying text out costs far more than copying it.
    const TextPicture* picture = remembered ? static_cast<const TextPicture*>(memo->kept)
                                            : labelPicture(text, used, shown, extent);
    const auto width = static_cast<std::int32_t>(extent.width), height = static_cast<std::int32_t>(extent.height);
    // The serial is read after labelPicture has run, since adding a picture can itself turn the
    // generations; a serial read earlier would make the new memo look stale at once.
    if (memo != nullptr && !remembered && picture != nullptr)
      *memo = {picture, used.GetRefData(), fontTurns_, memoSerial(), colour, buffer.scale, extent,
               picture->exactScale(width, height)};
    if (picture != nullptr) {
      ImagePixels* pixels = straightPixels();
      // A remembered picture known to land pixel for pixel is held without reading it: its
      // pixels are read where it is drawn.
      if (remembered && pixels != nullptr && holdPictures_ && pixels->pixels != nullptr &&
          memo->exactScale == pixels->scale) {
        picture->holdExact(*pixels, heldPictures_, x, r.top, width, height, r.left, r.top, r.right - r.left,
                           r.bottom - r.top);
        // Set although the picture is only held so far: it will be written straight into the
        // pixels, and settle has to hand those back to cairo.
        pixelsWritten_ = true;
        return;
      }
      // When the picture can be neither held nor written straight, the call gives false and the
      // label goes through cairo below.
      if (pixels != nullptr &&
          (holdPictures_ ? picture->holdFor(*pixels, heldPictures_, x, r.top, width, height, r.left, r.top,
                                            r.right - r.left, r.bottom - r.top)
                         : picture->drawInto(*pixels, x, r.top, width, height, r.left, r.top, r.right - r.left,
                                             r.bottom - r.top))) {
        pixelsWritten_ = true;
        return;
      }
      // This label goes into the buffer at once, so the pictures held before it have to be drawn
      // first to stay beneath it.
      drawHeldPictures();
      picture->draw(buffer, x, r.top, static_cast<double>(extent.width), static_cast<double>(extent.height), r.left,
                    r.top, r.right - r.left, r.bottom - r.top);
      return;
    }
  }
  drawHeldPictures();
  // Without a call to Set the changer leaves the context's own font in place, which is the font
  // measure used in that case too.
  wxDCFontChanger fontChanger(dc);
  if (font.IsOk()) fontChanger.Set(font);
  wxDCTextColourChanger colourChanger(dc, wxColour(shown.red, shown.green, shown.blue));
  wxDCTextBgModeChanger modeChanger(dc, wxBRUSHSTYLE_TRANSPARENT);
  ScopedClip clip(dc, wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
  dc.DrawText(oneLine(text), x, r.top);
}

// The colours sit in a deque because adding at the back and dropping at the front leave references
// to the other entries good, lastColour_ among them.
const CoverageColour& GdiDrawingTools::coverageColour(std::uint32_t colour) {
  if (lastColour_ != nullptr && lastColour_->colour == colour) return *lastColour_;
  const auto found = std::find_if(colours_.begin(), colours_.end(),
                                  [colour](const CoverageColour& kept) { return kept.colour == colour; });
  if (found != colours_.end()) return *(lastColour_ = &*found);
  // The colour made first goes first, even if it was used since. Should lastColour_ point to it,
  // the next statement replaces that pointer before it is read.
  if (colours_.size() >= maxColours) colours_.pop_front();
  return *(lastColour_ = &colours_.emplace_back(colour));
}

std::size_t GdiDrawingTools::TextKeyHash::operator()(const TextKey& key) const {
  std::size_t hash = std::hash<std::wstring>()(key.text);
  // Each step depends on the hash so far, so a font number and a colour that trade values
  // generally give different hashes.
  auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); };
  mix(key.font);
  mix(key.colour);
  mix(std::hash<double>()(key.scale));
  return hash;
}

// Looks the font up by the address of its shared data, which is quick, and only for a new address
// by its description, so separately made fonts of one description share their extents and
// pictures.
std::uint32_t GdiDrawingTools::fontNumber(const wxFont& font) {
  const void* shared = font.GetRefData();
  const auto found = fontNumbers_.find(shared);
  if (found != fontNumbers_.end()) return found->second.second;
  // The same font gives the same extents and pictures on every context of this display.
  const std::wstring description = font.GetNativeFontInfoDesc().ToStdWstring();
  const auto number =
      descriptionNumbers_.emplace(description, static_cast<std::uint32_t>(descriptionNumbers_.size())).first->second;
  // Only the addresses are forgotten. The numbers stay in descriptionNumbers_, so kept extents and
  // pictures are still found; memos compare addresses, and the raised count makes them stale.
  if (fontNumbers_.size() >= 256) {
    fontNumbers_.clear();
    ++fontTurns_;
  }
  fontNumbers_.emplace(shared, std::make_pair(font, number));
  return number;
}

const TextPicture* GdiDrawingTools::labelPicture(const std::wstring& text, const wxFont& font, RgbColor colour,
                                                  Size extent) {
  // probe_ is shared with measure, so all four of its fields are set before a look-up.
  probe_.font = fontNumber(font);
  probe_.colour = static_cast<std::uint32_t>(colour.red) << 16 | static_cast<std::uint32_t>(colour.green) << 8 |
                  colour.blue;
  probe_.scale = bufferCairo_.scale;
  probe_.text.assign(text);
  if (std::unique_ptr<TextPicture>* found = labels_.find(probe_)) return found->get();
  const std::uint32_t key = probe_.colour;
  const wxColour shown(colour.red, colour.green, colour.blue);
  const double scale = bufferCairo_.scale;
  // Rounded up so that a partly covered last column is kept: an extent of 33 at scale 1.25 is
  // 41.25 and gives 42 pixels.
  const int width = static_cast<int>(std::ceil(static_cast<double>(extent.width) * scale));
  const int height = static_cast<int>(std::ceil(static_cast<double>(extent.height) * scale));
  // A selection fades most of a diagram's labels into new colours: each text is drawn once, in
  // white, and each colour is its coverage tinted, which takes a fraction of the drawing. Text
  // with colour glyphs has no coverage and is drawn in each colour.
  probe_.colour = 0;
  // With the colour at zero, one coverage entry serves the text in every colour.
  std::unique_ptr<Coverage>* coverage = coverages_.find(probe_);
  // A null result means the coverage was not tried or was let go; a found entry holding null means
  // the text has none, which is remembered so it is not tried again.
  if (coverage == nullptr) {
    std::unique_ptr<Coverage> made = TextPicture(oneLine(text), font, *wxWHITE, width, height, scale).coverage();
    const std::size_t bytes =
        (made != nullptr ? made->bytes() : 0) + sizeof(Coverage) + sizeof(TextKey) + text.size() * sizeof(wchar_t) + 64;
    // The pointer stays good for the rest of the call, since nothing below adds to coverages_.
    coverage = &coverages_.add(probe_, std::move(made), bytes);
  }
  // The real colour has to be back in the key before the picture is stored under it.
  probe_.colour = key;
  auto picture = *coverage != nullptr ? std::make_unique<TextPicture>(**coverage, coverageColour(key))
                                      : std::make_unique<TextPicture>(oneLine(text), font, shown, width, height, scale);
  // A failed picture is not kept, so the next draw tries again, and the caller falls back to
  // drawing the text directly.
  if (!picture->ok()) return nullptr;
  const std::size_t bytes = picture->bytes() + sizeof(TextPicture) + sizeof(TextKey) + text.size() * sizeof(wchar_t) + 64;
  // labels_ owns the picture. It lies behind a unique_ptr, so its address survives a move between
  // generations and ends only when a turn lets it go.
  return labels_.add(probe_, std::move(picture), bytes).get();
}

Size GdiDrawingTools::measure(const std::wstring& text, const wxFont& font) {
  if (current_ == nullptr) return {};
  // Labels are measured and then drawn centred, at every repaint: each (font, text) is
  // measured once.
  probe_.font = fontNumber(font.IsOk() ? font : current_->GetFont());
  // Extents depend on neither colour nor scale. Values left in probe_ by labelPicture would make
  // the look-up miss.
  probe_.colour = 0;
  probe_.scale = 0;
  probe_.text.assign(text);
  if (const Size* found = extents_.find(probe_)) return *found;
  wxCoord width = 0, height = 0;
  // A null font pointer measures in the context's current font, the same one numbered for the key
  // above.
  current_->GetTextExtent(oneLine(text), &width, &height, nullptr, nullptr, font.IsOk() ? &font : nullptr);
  // Each extent weighs 1 and a generation holds half of the limit, so the 300001st entry since the
  // last turn starts a new one.
  return extents_.add(probe_, Size{width, height}, 1);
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

// No context needs changing, because a font is applied only while a text is drawn. The stores keep
// their fonts, and later texts use the context's own font.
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
  // Views ask for the same font element after element: that one is found without a key.
  if (lastCached_.font.IsOk() && lastCached_.size == size && lastCached_.face == face) return lastCached_.font;
  const std::string key = fontKey(face, size);
  auto found = fontCache_.find(key);
  if (found == fontCache_.end()) found = fontCache_.emplace(key, createGdiFont(face, size)).first;
  // The entry holds its own reference to the font, so it does not depend on the map's element
  // staying in place.
  lastCached_ = {face, size, found->second};
  return found->second;
}

void GdiDrawingTools::selectCachedFont(const std::wstring& face, std::int32_t size) {
  selectedFont_ = cachedFont(face, size);
  fontSelected_ = true;
}

void GdiDrawingTools::removeCachedFont(const std::wstring& face, std::int32_t size) {
  fontCache_.erase(fontKey(face, size));
  // Without this, cachedFont would go on answering with the removed font. A font still selected
  // keeps working, since selectedFont_ holds its own reference.
  lastCached_ = {};
}

// Both ways of selecting share one selection, so undoing it is the same; the font stays in
// fontCache_.
void GdiDrawingTools::deselectCachedFont() { restoreFont(); }

void GdiDrawingTools::drawTextSelectedFont(const std::wstring& text, Rectangle rectangle) {
  drawTextLine(text, fontSelected_ ? selectedFont_ : wxNullFont, rectangle);
}

// drawTextLine compares the memo's font, colour and scale but not its text, so a memo has to be
// used with one text only; with another it would give the old extent and picture.
void GdiDrawingTools::drawKeptTextSelectedFont(const std::wstring& text, Rectangle rectangle, TextMemo& memo) {
  drawTextLine(text, fontSelected_ ? selectedFont_ : wxNullFont, rectangle, &memo);
}

// Uses the same kept extents as the drawing, so a layout built on this size agrees with where the
// text is centred.
Size GdiDrawingTools::getTextSizeSelectedFont(const std::wstring& text) {
  return measure(text, fontSelected_ ? selectedFont_ : wxNullFont);
}

std::int32_t GdiDrawingTools::getTextWidthSelectedFont(const std::wstring& text) {
  return static_cast<std::int32_t>(getTextSizeSelectedFont(text).width);
}

}  // namespace qk
