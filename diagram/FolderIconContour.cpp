/*
 * Scales a fixed table of fractions to the icon size, closes the ring and then calls the base
 * class to compute its coefficients.
 */
#include "diagram/FolderIconContour.h"

namespace {
// The folder's outline as fractions of the icon size.
constexpr double folderOutline[][2] = {{-0.495, -0.11},   {-0.495, 0.045},  {-0.125, 0.39},  {-0.03, 0.385},
                                 {0.48, 0.035},     {0.485, -0.0625}, {0.1458, -0.3333}, {0.042, -0.3333},
                                 {-0.27, -0.187},   {-0.37, -0.1875}, {-0.495, -0.105}};
}  // namespace

FolderIconContour::FolderIconContour(std::int32_t size) : size_(size) {
  // The casts cut toward zero: at size 48 the first point, -23.76 and -5.28, becomes -23 and -5.
  for (const auto& factor : folderOutline)
    points.push_back({static_cast<std::int32_t>(size * factor[0]), static_cast<std::int32_t>(size * factor[1])});
  points.push_back(points.front());
  computeCoefficients();
}
