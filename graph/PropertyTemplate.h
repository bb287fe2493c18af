#pragma once
// The generic value classes of the graph library: numbers, flags, pointers and the
// atomic flag. Every named property derives from one of them and keeps its text form.
#include <atomic>
#include <cstdint>
#include <string>

#include "graph/Property.h"
#include "graph/PropertyClass.h"

namespace qk::PropertyTemplate {

// The value part of Primitive<T>: what a block of values holds for it.
template <class T>
struct PrimitiveValue {
  T get() const { return value; }
  void set(T newValue) { value = newValue; }
  void copyValue(const PrimitiveValue& source) { value = source.value; }

  T value{};
};

// One value of type T (zero, false or null when built). Concrete for char, unsigned int,
// int64_t and uint64_t; only a base for int, bool, double and void*. Its assign() takes
// the value of any Primitive<T> (so a Bool takes the value of any flag property).
template <class T>
class Primitive : public Property, public PrimitiveValue<T> {
 public:
  using ValueType = T;
  using ValuePart = PrimitiveValue<T>;

  Primitive() = default;
  explicit Primitive(T initial) { this->value = initial; }

  Property* clone() const override { return new Primitive(*this); }
  const PlacedClass* placedClass() const override { return placedClassOf(*this); }
  void assign(const Property& source) override {
    const auto* typed = dynamic_cast<const Primitive*>(&source);
    if (typed != nullptr && typed != this) this->value = typed->value;
  }
  void writeText(std::ostream& out) const override;
  void readText(std::istream& in, char delimiter) override;
  const std::string& name() const override { return className(); }
  const std::string& valueTypeName() const override { return valueType(); }
  const std::string& typeName() const override;

  // "Primitive(" + the value type's name + ")".
  static const std::string& className();
  // "int", "unsigned int", "unsigned __int64", "__int64", "bool", "char", "double",
  // or the run-time name of an untyped pointer.
  static const std::string& valueType();
};

extern template class Primitive<char>;
extern template class Primitive<int>;
extern template class Primitive<unsigned int>;
extern template class Primitive<std::int64_t>;
extern template class Primitive<std::uint64_t>;
extern template class Primitive<double>;
extern template class Primitive<bool>;
extern template class Primitive<void*>;

class Int : public PropertyClass<Int, Primitive<int>> {
 public:
  using PropertyClass::PropertyClass;
  static const std::string& className();
};

class UInt : public PropertyClass<UInt, Primitive<unsigned int>> {
 public:
  using PropertyClass::PropertyClass;
  static const std::string& className();
};

class UInt64 : public PropertyClass<UInt64, Primitive<std::uint64_t>> {
 public:
  using PropertyClass::PropertyClass;
  static const std::string& className();
};

// Written in the stream's general notation with six significant digits (50, 0.333333,
// 1.23457e+06).
class Real : public PropertyClass<Real, Primitive<double>> {
 public:
  using PropertyClass::PropertyClass;
  static const std::string& className();
};

class Bool : public PropertyClass<Bool, Primitive<bool>> {
 public:
  using PropertyClass::PropertyClass;
  static const std::string& className();
};

// An untyped pointer, not owned; written as 16 upper-case hexadecimal digits.
class Pointer : public PropertyClass<Pointer, Primitive<void*>> {
 public:
  using PropertyClass::PropertyClass;
  static const std::string& className();
};

template <class T>
class Atomic;

// The value part of Atomic<bool>: a flag that several threads may read and write at once:
// writes are sequentially consistent exchanges, reads atomic loads.
struct AtomicBoolValue {
  AtomicBoolValue() = default;
  explicit AtomicBoolValue(bool initial) : value(initial) {}
  AtomicBoolValue(const AtomicBoolValue& source) : value(source.value.load()) {}
  AtomicBoolValue& operator=(const AtomicBoolValue&) = delete;

  bool get() const { return value.load(); }
  void set(bool newValue) { value.exchange(newValue); }
  void copyValue(const AtomicBoolValue& source) { value.exchange(source.value.load()); }

  std::atomic<bool> value{false};
};

template <>
class Atomic<bool> : public Property, public AtomicBoolValue {
 public:
  using ValuePart = AtomicBoolValue;

  Atomic() = default;
  explicit Atomic(bool initial) : AtomicBoolValue(initial) {}
  Atomic(const Atomic& source) = default;

  Property* clone() const override { return new Atomic(*this); }
  const PlacedClass* placedClass() const override { return placedClassOf(*this); }
  void assign(const Property& source) override;
  void writeText(std::ostream& out) const override;
  void readText(std::istream& in, char delimiter) override;
  const std::string& name() const override { return className(); }
  const std::string& valueTypeName() const override;
  const std::string& typeName() const override;

  static const std::string& className();
};

class AtomicBool : public PropertyClass<AtomicBool, Atomic<bool>> {
 public:
  using PropertyClass::PropertyClass;
  static const std::string& className();
};

}  // namespace qk::PropertyTemplate

namespace qk {

// Abstract base of the byte-count properties (filesy::Size ...); keeps the UInt64 name
// and text form.
class SizeInBytes : public PropertyTemplate::UInt64 {
 public:
  Property* clone() const override = 0;
  void assign(const Property& source) override;

 protected:
  SizeInBytes() = default;
  SizeInBytes(const SizeInBytes&) = default;
};

}  // namespace qk
