#pragma once
// Building blocks of the property classes: each concrete class names itself (Self) and
// its value class (Base) and gets its clone and its registered name from these templates.
// Self provides `static const std::string& className()`; every value class provides a
// public `copyValue(const ValueClass&)`.
#include <new>
#include <string>
#include <typeinfo>

#include "graph/Property.h"

namespace qk {

// The placedSize() and cloneInto() of a concrete class C: a subclass that does not define
// its own answers 0, so that it is never placed as a C.
template <class C>
std::size_t placedSizeOf(const C& object) {
  static_assert(alignof(C) <= 8 && sizeof(C) % 8 == 0, "a placed property keeps the block's alignment");
  return typeid(object) == typeid(C) ? sizeof(C) : 0;
}

template <class C>
Property* cloneInto(const C& object, void* place) {
  return ::new (place) C(object);
}

// clone() and name() of Self; assign() stays the value class's.
template <class Self, class Base>
class PropertyClass : public Base {
 public:
  using Base::Base;
  Property* clone() const override { return new Self(static_cast<const Self&>(*this)); }
  std::size_t placedSize() const override { return placedSizeOf(static_cast<const Self&>(*this)); }
  Property* cloneInto(void* place) const override { return qk::cloneInto(static_cast<const Self&>(*this), place); }
  const std::string& name() const override { return Self::className(); }
};

// A named property: its assign() takes values only from Self and its subclasses
// (a qk::X never takes the value of a qk::Y).
template <class Self, class Base>
class NamedProperty : public PropertyClass<Self, Base> {
 public:
  using PropertyClass<Self, Base>::PropertyClass;
  void assign(const Property& source) override {
    const auto* typed = dynamic_cast<const Self*>(&source);
    if (typed != nullptr && typed != this) static_cast<Self*>(this)->copyValue(*typed);
  }
};

// The process-wide prototype of a class: built on first use, holding the class's initial
// value, never changed, alive until the process ends.
template <class P>
const P& prototypeOf() {
  static const P prototype;
  return prototype;
}

}  // namespace qk

// Defines Class::className() returning the registered name Text, built once.
#define QK_PROPERTY_CLASS_NAME(Class, Text) \
  const std::string& Class::className() {   \
    static const std::string name(Text);    \
    return name;                            \
  }
