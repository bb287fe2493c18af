#pragma once
// Building blocks of the property classes: each concrete class names itself (Self) and
// its value class (Base) and gets its clone and its registered name from these templates.
// Self provides `static const std::string& className()`; every value class provides a
// public `copyValue(const ValueClass&)`.
#include <new>
#include <ostream>
#include <type_traits>
#include <string>
#include <typeinfo>
#include <utility>

#include "graph/Property.h"

namespace qk {

// The process-wide prototype of a class: built on first use, holding the class's initial
// value, never changed, alive until the process ends.
template <class P>
const P& prototypeOf() {
  static const P prototype;
  return prototype;
}

namespace placed {

// A complete object of class C in a slot; its qk::Property lies at its start (single
// inheritance), so that a slot's address is the property's.
template <class C>
struct Whole {
  static_assert(std::is_base_of_v<Property, C>);
  static const void* slotOf(const Property& value) { return static_cast<const C*>(&value); }
  static void copy(void* place, const void* source) { ::new (place) C(*static_cast<const C*>(source)); }
  static void destroy(void* place) noexcept { static_cast<C*>(place)->~C(); }
  static Property* object(void* place) { return static_cast<C*>(place); }
};

// Whether value part V exchanges values in place (swapValue), as parts that own a heap
// block do; the others are copied.
template <class V, class = void>
struct Swaps : std::false_type {};
template <class V>
struct Swaps<V, std::void_t<decltype(std::declval<V&>().swapValue(std::declval<V&>()))>> : std::true_type {};

// The value part V of class C in a slot. The text forms and assign() run on an object of
// C loaded with the value, whose value goes back to the slot afterwards (after a failed
// read too, since a read may keep what it parsed before the error). A part that swaps
// lends its value to the object and takes it back, so that no heap block is copied.
template <class C>
struct Part {
  using V = typename C::ValuePart;
  static const V& part(const void* value) { return *static_cast<const V*>(value); }
  static V& part(void* value) { return *static_cast<V*>(value); }

  static const void* slotOf(const Property& value) {
    return static_cast<const V*>(static_cast<const C*>(&value));
  }
  static void copy(void* place, const void* source) { ::new (place) V(part(source)); }
  static void destroy(void* place) noexcept { static_cast<V*>(place)->~V(); }
  static Property* object(void*) { return nullptr; }
  static Property* clone(const void* value) {
    C* object = new C();
    object->copyValue(part(value));
    return object;
  }
  static void writeText(const void* value, std::ostream& out) {
    C object;
    object.copyValue(part(value));
    object.writeText(out);
  }
  // Loads the object with the slot's value; giveBack() returns the object's value.
  static void lend(C& object, void* value) {
    if constexpr (Swaps<V>::value) static_cast<V&>(object).swapValue(part(value));
    else object.copyValue(part(value));
  }
  static void giveBack(C& object, void* value) noexcept {
    if constexpr (Swaps<V>::value) static_cast<V&>(object).swapValue(part(value));
    else part(value).copyValue(object);
  }
  static void readText(void* value, std::istream& in, char delimiter) {
    C object;
    lend(object, value);
    try {
      object.readText(in, delimiter);
    } catch (...) {
      giveBack(object, value);
      throw;
    }
    giveBack(object, value);
  }
  static void assign(void* value, const Property& source) {
    C object;
    lend(object, value);
    try {
      object.assign(source);
    } catch (...) {
      giveBack(object, value);
      throw;
    }
    giveBack(object, value);
  }
};

template <class C>
PlacedClass tableOf() {
  if constexpr (std::is_void_v<typename C::ValuePart>) {
    static_assert(alignof(C) <= 8, "a placed property keeps the block's alignment");
    using W = Whole<C>;
    const C& prototype = prototypeOf<C>();
    if (static_cast<const void*>(static_cast<const Property*>(&prototype)) != static_cast<const void*>(&prototype))
      return {&typeid(C), &prototype, 0, 0, true, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return {&typeid(C), &prototypeOf<C>(), sizeof(C), alignof(C), true, &W::slotOf, &W::copy, &W::destroy,
            &W::object, nullptr, nullptr, nullptr, nullptr};
  } else {
    using V = typename C::ValuePart;
    static_assert(alignof(V) <= 8, "a placed value keeps the block's alignment");
    using P = Part<C>;
    return {&typeid(C), &prototypeOf<C>(), sizeof(V), alignof(V), false, &P::slotOf, &P::copy, &P::destroy,
            &P::object, &P::clone, &P::writeText, &P::readText, &P::assign};
  }
}

}  // namespace placed

// The placedClass() of a concrete class C: a subclass that does not define its own answers
// null, so that it is never placed as a C; so does a whole class whose qk::Property does
// not lie at its start (its table's size is 0).
template <class C>
const PlacedClass* placedClassOf(const C& object) {
  static const PlacedClass table = placed::tableOf<C>();
  return typeid(object) == typeid(C) && table.size != 0 ? &table : nullptr;
}

// An object of class P holding a copy of a typed value (see qk::PropertyList::at), for the
// operations of the object: its text form, its name.
template <class P>
P objectOf(const Placed<P>& value) {
  if constexpr (std::is_void_v<typename P::ValuePart>) {
    return P(value);
  } else {
    P object;
    object.copyValue(value);
    return object;
  }
}

// clone() and name() of Self; assign() stays the value class's.
template <class Self, class Base>
class PropertyClass : public Base {
 public:
  using Base::Base;
  Property* clone() const override { return new Self(static_cast<const Self&>(*this)); }
  const PlacedClass* placedClass() const override { return placedClassOf(static_cast<const Self&>(*this)); }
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

}  // namespace qk

// Defines Class::className() returning the registered name Text, built once.
#define QK_PROPERTY_CLASS_NAME(Class, Text) \
  const std::string& Class::className() {   \
    static const std::string name(Text);    \
    return name;                            \
  }
