#pragma once
// qk::FormalProperties: the ordered list of prototypes that declares which properties an
// element of one kind has. A property's position is its index in every actual set built
// from the list; callers look it up once with indexOf and keep it.
//
// Text form (FormalPropertyListText): the count, then ,"<name>" per property, then ,#
// (no line end): 3,"Name","X","Y",#
// XML form: attribute "Count" and one empty child element per property, named by it.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "graph/Property.h"
#include "graph/PropertyClass.h"
#include "graph/PropertyList.h"
#include "graph/SmallObjectPool.h"

class TiXmlElement;

namespace qk {

// indexOf's answer when the set has no property of the wanted class (2^32 - 1).
constexpr std::uint64_t noPropertyIndex = 4294967295u;

// One entry of a name table of addPropertyByName: a class's registered name and its
// process-wide prototype.
struct PrototypeEntry {
  const std::string& (*name)();
  const Property& (*prototype)();
};

template <class P>
constexpr PrototypeEntry prototypeEntry() {
  return {&P::className, [] () -> const Property& { return prototypeOf<P>(); }};
}

// The position of the first entry whose class is exactly the sample's class (a subclass
// does not match); noPropertyIndex when there is none. The sample's value is ignored.
std::uint64_t indexOfExactClass(const PropertyList& list, const Property& sample);

class FormalProperties {
 public:
  FormalProperties() = default;
  FormalProperties(const FormalProperties&) = delete;
  FormalProperties& operator=(const FormalProperties&) = delete;
  virtual ~FormalProperties() = default;

  virtual std::uint64_t count() const;
  // Position of the first property whose class is exactly the sample's class (a subclass
  // does not match); noPropertyIndex when there is none. The sample's value is ignored.
  virtual std::uint64_t indexOf(const Property& sample) const;
  virtual void clear();
  // Appends the properties named in a FormalPropertyListText; errors: "Failed to read
  // formal properties count", those of addPropertyByName, and a missing "#" at the line
  // end. Entries read before an error stay appended.
  virtual void readText(std::istream& in);
  // Appends the properties named by the element's child elements ("Count" of them).
  virtual void readXml(const TiXmlElement& element);
  virtual std::ostream& writeText(std::ostream& out) const;
  virtual void writeXml(TiXmlElement& element) const;
  // Appends a clone of the prototype of the class registered under `name`. A name that
  // begins with "Primitive(" but names no known generic class appends nothing; any other
  // unknown name throws std::runtime_error "Unknown property <name>". Subclasses test
  // their own names first and hand the rest to their base class.
  virtual void addPropertyByName(const std::string& name);

  // Appends a clone of the prototype; the caller keeps the prototype.
  void addProperty(const Property& prototype);

  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  // The list, in order; owned by the set.
  PropertyList properties;

 protected:
  // Appends a clone of the prototype of the first entry whose name equals `name`; false
  // when none does.
  bool addPrototypeByName(const std::string& name, const PrototypeEntry* table, std::size_t size);
};

}  // namespace qk
