/*
 * Pairs a wxBitmap with the memory context it is selected into; create, release, select and the
 * destructor all go through deselect first, so the bitmap is never replaced or dropped while a
 * context still holds it.
 */
#include "graphview/wx/GdiBitmap.h"

namespace qk {

GdiBitmap::~GdiBitmap() { deselect(); }

bool GdiBitmap::load(std::int32_t) { return false; }

bool GdiBitmap::create(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return false;
  // Runs only once the size is accepted, so a refused size leaves the old bitmap and its context
  // untouched.
  deselect();
  bitmap_ = wxBitmap(width, height, 1);
  return bitmap_.IsOk();
}

void GdiBitmap::release() {
  deselect();
  bitmap_ = wxNullBitmap;
}

std::int32_t GdiBitmap::getWidth() const { return bitmap_.IsOk() ? bitmap_.GetWidth() : 0; }

std::int32_t GdiBitmap::getHeight() const { return bitmap_.IsOk() ? bitmap_.GetHeight() : 0; }

void GdiBitmap::select(wxDC* compatible) {
  deselect();
  if (!bitmap_.IsOk()) return;
  context_ = compatible != nullptr ? std::make_unique<wxMemoryDC>(compatible) : std::make_unique<wxMemoryDC>();
  context_->SelectObject(bitmap_);
}

void GdiBitmap::deselect() {
  if (context_ == nullptr) return;
  context_->SelectObject(wxNullBitmap);
  context_.reset();
}

}  // namespace qk
