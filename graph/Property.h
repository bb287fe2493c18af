#pragma once
// qk::Property: one typed value of a vertex, an edge or a graph.
//
// A property's class fixes its value type, its registered name and its text form; the
// object holds only its value. Property sets find a property by its exact class, never by
// its name: names serve declarations, the registry and the stored formats.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <typeinfo>

class TiXmlElement;

namespace qk {

class Property;

// How a list places the values of one exact property class in its block of values
// (qk::PropertyList). A class with a value part (a plain struct holding its value, such as
// PrimitiveValue<T>) is placed as that part alone, without the object's table pointer; the
// others are placed as complete objects. One table per class, alive until the process ends.
struct PlacedClass {
  const std::type_info* type;
  // The class's prototype: its names, and class tests (dynamic_cast) for value parts.
  const Property* prototype;
  std::size_t size;
  std::size_t alignment;
  // True when a slot holds a complete object, false when it holds the value part only.
  bool whole;
  // The slot of a value of this class: the object itself, or its value part.
  const void* (*slotOf)(const Property& value);
  // Builds a copy of the slot `source` at `place`; the list ends it with destroy().
  void (*copy)(void* place, const void* source);
  void (*destroy)(void* place) noexcept;
  // The complete object of a whole slot (for value-part slots: null).
  Property* (*object)(void* place);
  // Value-part slots only: a new object holding the value; the text forms and assign(),
  // carried out by an object of the class, so every override keeps its meaning.
  Property* (*clone)(const void* value);
  void (*writeText)(const void* value, std::ostream& out);
  void (*readText)(void* value, std::istream& in, char delimiter);
  void (*assign)(void* value, const Property& source);
};

class Property {
 public:
  // The plain part that holds a value of the class, placed in blocks without the object
  // (PropertyList); void for classes placed as complete objects.
  using ValuePart = void;

  virtual ~Property() = default;
  Property& operator=(const Property&) = delete;

  // A new object of the same class holding the same value; the caller owns it.
  virtual Property* clone() const = 0;
  // How a block of values holds this object's exact class; null when the class cannot be
  // placed, so that only clone() copies it. The base answers null.
  virtual const PlacedClass* placedClass() const;
  // Copies the source's value when the source belongs to this class's accepting class
  // (or a subclass of it); any other source, and the object itself, leave the value as
  // it is. The base class throws std::logic_error "Unknown property".
  virtual void assign(const Property& source);
  // Writes the value's text: no delimiter, no line end. The base writes nothing.
  virtual void writeText(std::ostream& out) const;
  // Consumes one field up to the delimiter and parses it into the value; a malformed
  // field throws std::runtime_error and leaves the value as it was. The base reads nothing.
  virtual void readText(std::istream& in, char delimiter);
  // Reads the element's first child with readText when it is a text node; otherwise
  // (no child, or another kind of first child) leaves the value unchanged.
  void readXml(const TiXmlElement& element);
  // Appends one text child holding exactly what writeText writes.
  void writeXml(TiXmlElement& element) const;
  // The class's registered name ("Unknown property" for the base).
  virtual const std::string& name() const;
  // The value type's name ("int", "unsigned __int64" ...); empty where there is none.
  virtual const std::string& valueTypeName() const;
  // The run-time type name of the value's generic class.
  virtual const std::string& typeName() const;
  // True only for the scratch properties of the layouts and searches (_I1, _R1, _V1 ...).
  virtual bool isSystem() const;

  static const std::string& className();

  // Property objects come from the small-object pool.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

 protected:
  Property() = default;
  Property(const Property&) = default;
};

// What a typed look-up in a set of values answers for class P: its value part, or the
// object where the class has none.
template <class P>
using Placed = std::conditional_t<std::is_void_v<typename P::ValuePart>, P, typename P::ValuePart>;

// The readable (demangled) name of a run-time type.
std::string readableTypeName(const std::type_info& type);

}  // namespace qk
