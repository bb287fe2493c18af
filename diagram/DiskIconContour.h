#pragma once
// DiskIconContour: the outline of the disk root's icon (an isometric disk drawn 88 pixels
// wide), so that edges end where the drawn shape does.
#include <cstdint>

#include "graphview/PolygonContour.h"

class DiskIconContour : public qk::PolygonContour {
 public:
  DiskIconContour();
  std::int32_t size() const { return size_; }

 private:
  std::int32_t size_ = 88;
};
