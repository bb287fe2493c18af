/*
 * Counts a view's uses atomically and manages the one contour it owns.
 */
#include "graphview/View.h"

#include <stdexcept>

#include "graphview/Contour.h"

namespace qk {

View::~View() { delete contour_; }

void View::addRef() { useCount_.fetch_add(1); }

std::int64_t View::release() {
  // A failed exchange reloads count, so the zero test sees the fresh value.
  std::int64_t count = useCount_.load();
  do {
    if (count == 0) throw std::logic_error("Logic error in qk::View::release() : attempt to release free object");
  } while (!useCount_.compare_exchange_weak(count, count - 1));
  return count - 1;
}

void View::setContour(Contour* contour) {
  // Setting the same contour again must not delete it.
  if (contour == contour_) return;
  delete contour_;
  contour_ = contour;
}

}  // namespace qk
