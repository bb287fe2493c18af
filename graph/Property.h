#pragma once
// qk::Property: one typed value of a vertex, an edge or a graph.
//
// A property's class fixes its value type, its registered name and its text form; the
// object holds only its value. Property sets find a property by its exact class, never by
// its name: names serve declarations, the registry and the stored formats.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <typeinfo>

class TiXmlElement;

namespace qk {

class Property {
 public:
  virtual ~Property() = default;
  Property& operator=(const Property&) = delete;

  // A new object of the same class holding the same value; the caller owns it.
  virtual Property* clone() const = 0;
  // The bytes a copy takes when placed in a block of values (a multiple of 8); 0 when the
  // object's class cannot be placed, so that only clone() copies it. The base answers 0.
  virtual std::size_t placedSize() const;
  // Builds a copy in placedSize() bytes at `place` (aligned to 8) and answers it; the owner
  // of the block ends it with its destructor, never with delete. The base throws
  // std::logic_error "Unknown property".
  virtual Property* cloneInto(void* place) const;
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

// The readable (demangled) name of a run-time type.
std::string readableTypeName(const std::type_info& type);

}  // namespace qk
