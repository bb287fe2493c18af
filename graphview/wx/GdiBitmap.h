#pragma once
// qk::GdiBitmap: a bitmap of the toolkit back end, a wxBitmap that the drawing tools copy from
// through a memory context of its own (selectBitmap gives it one, deselectBitmap takes it
// away). The program has no bitmap resources, so a load by identifier finds nothing.
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "graphview/Bitmap.h"

namespace qk {

class GdiBitmap : public Bitmap {
 public:
  GdiBitmap() = default;
  // Takes the bitmap out of its context before the context and the bitmap go.
  ~GdiBitmap() override;

  // Always false: identifiers name no bitmap here.
  bool load(std::int32_t id) override;
  // A 1-bit bitmap of the size, replacing the one held; false for an empty size.
  bool create(std::int32_t width, std::int32_t height) override;
  void release() override;
  std::int32_t getWidth() const override;
  std::int32_t getHeight() const override;

  wxBitmap& bitmap() { return bitmap_; }
  // The bitmap's own memory context while it is selected, else null.
  wxMemoryDC* context() const { return context_.get(); }
  // Gives the bitmap a memory context compatible with `compatible` (may be null) and selects
  // it there; an earlier context goes first. Nothing without a bitmap.
  void select(wxDC* compatible);
  // Takes the bitmap out of its context and deletes the context.
  void deselect();

 private:
  wxBitmap bitmap_;
  std::unique_ptr<wxMemoryDC> context_;
};

}  // namespace qk
