/*
 * Gives the base polygon a closed outline around the origin.
 */
#include "diagram/DiskIconContour.h"

DiskIconContour::DiskIconContour() {
  points = {{-42, 1}, {3, 28}, {12, 28}, {41, 11}, {41, -4}, {-3, -34}, {-12, -34}, {-43, -17}, {-42, 1}};
  computeCoefficients();
}
