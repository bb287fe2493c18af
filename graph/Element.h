#pragma once
// qk::Element: the common base of vertices and edges. It has no operations of its own
// beyond a virtual destructor, so a container can hold vertices and edges together and
// tell them apart with a run-time type test.
namespace qk {

class Element {
 public:
  virtual ~Element() = default;

 protected:
  Element() = default;
  Element(const Element&) = default;
  Element& operator=(const Element&) = default;
};

}  // namespace qk
