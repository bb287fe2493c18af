#pragma once
// qk::View: the common base of vertex and edge views. A view is a shared drawing object:
// one object draws every element with the same look. Views are created, registered and
// owned by the view factories; holders only count their uses.
#include <atomic>
#include <cstdint>
#include <typeinfo>

namespace qk {

class Contour;

// What a view keeps for one element from paint to paint (its geometry, its label texts and
// their extents), so a paint does not work it out again. The view makes it, checks that it
// still fits the element before each use and makes it again when not; the draw index holds it
// and drops it when it is built again.
struct ViewLayout {
  virtual ~ViewLayout() = default;
};

// The kept layout as the view's own final class L, or null when it is another view's (or
// none): the class is compared, not searched, at every paint.
template <class L>
L* keptLayoutAs(ViewLayout* layout) {
  return layout != nullptr && typeid(*layout) == typeid(L) ? static_cast<L*>(layout) : nullptr;
}

class View {
 public:
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  // Deletes the contour.
  virtual ~View();

  // Adds one use.
  virtual void addRef();
  // Removes one use and returns the new count. Never deletes the view (the factory owns
  // it). At count 0 it throws std::logic_error "Logic error in qk::View::release() :
  // attempt to release free object" and the count stays 0.
  virtual std::int64_t release();

  std::int64_t useCount() const { return useCount_.load(); }
  // The view's position in its factory's registry.
  std::int32_t registryIndex() const { return registryIndex_; }
  void setRegistryIndex(std::int32_t index) { registryIndex_ = index; }

  // The outline at which edges end; may be null. The view owns it.
  Contour* contour() const { return contour_; }
  // Deletes the previous contour and takes ownership of the new one.
  void setContour(Contour* contour);

 protected:
  View() = default;

 private:
  Contour* contour_ = nullptr;
  std::atomic<std::int64_t> useCount_{0};
  std::int32_t registryIndex_ = 0;
};

}  // namespace qk
