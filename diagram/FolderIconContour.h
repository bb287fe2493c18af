#pragma once
// FolderIconContour: the outline of a folder icon of the given size in pixels, as offsets
// from its centre (y down), closed by repeating the first point. A view that changes size
// receives a new contour; nothing is recomputed.
#include <cstdint>

#include "graphview/PolygonContour.h"

class FolderIconContour : public qk::PolygonContour {
 public:
  explicit FolderIconContour(std::int32_t size);
  std::int32_t size() const { return size_; }

 private:
  std::int32_t size_;
};
