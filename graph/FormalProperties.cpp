/*
 * Holds an ordered set of property prototypes and reads and writes it as text or XML. Both readers
 * take a count and then names, and pass each name to addPropertyByName, which is virtual, so a
 * subclass can recognise further names. A name is matched against a table of prototypes, and the
 * set receives a clone of the match. Readers append to what is already there, and properties added
 * before an error stay.
 */
#include "graph/FormalProperties.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <typeinfo>

#include "graph/NamedProperties.h"
#include "graph/PropertyText.h"
#include "graph/SmallObjectPool.h"

namespace qk {
namespace {

using namespace PropertyTemplate;

const PrototypeEntry libraryNames[] = {
    prototypeEntry<Int>(),    prototypeEntry<Real>(),     prototypeEntry<Bool>(),
    prototypeEntry<String>(), prototypeEntry<Pointer>(),  prototypeEntry<UInt>(),
    prototypeEntry<UInt64>(), prototypeEntry<Visited>(),  prototypeEntry<Color>(),
    prototypeEntry<Name>(),   prototypeEntry<Weight>(),   prototypeEntry<X>(),
    prototypeEntry<Y>(),      prototypeEntry<Z>(),        prototypeEntry<Selected>(),
    prototypeEntry<Primitive<std::int64_t>>(),            prototypeEntry<Primitive<std::uint64_t>>(),
    prototypeEntry<_I1>(),    prototypeEntry<_I2>(),      prototypeEntry<_I3>(),
    prototypeEntry<_R1>(),    prototypeEntry<_R2>(),      prototypeEntry<_R3>(),
    prototypeEntry<_V1>(),    prototypeEntry<Fading>(),   prototypeEntry<Unfaded>(),
};

// `from` must not exceed the text's length, or compare throws std::out_of_range. A text too short
// for the prefix simply does not match.
bool startsWith(const std::string& text, std::size_t from, const char* prefix) {
  return text.compare(from, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The generic classes named "Primitive(...)", decided by the text after the prefix.
const PrototypeEntry* genericPrimitive(const std::string& name) {
  static const PrototypeEntry generics[] = {
      prototypeEntry<Primitive<char>>(), prototypeEntry<Primitive<unsigned int>>(),
      prototypeEntry<Primitive<std::int64_t>>(), prototypeEntry<Primitive<std::uint64_t>>()};
  // Runs parallel to `generics`: the index of the matching text selects the prototype, so both
  // arrays must keep the same order. Only the beginning is compared, so whatever follows the value
  // type is ignored.
  static const char* const valueTypes[] = {"char", "unsigned int", "__int64", "unsigned __int64"};
  constexpr std::size_t prefixLength = 10;  // "Primitive("
  for (std::size_t i = 0; i < 4; ++i)
    if (startsWith(name, prefixLength, valueTypes[i])) return &generics[i];
  return nullptr;
}

}  // namespace

std::uint64_t FormalProperties::count() const { return properties.size(); }

// Compares exact run-time types, so a subclass of the sample's class does not match. When a class
// occurs more than once, the first position is returned.
std::uint64_t indexOfExactClass(const PropertyList& list, const Property& sample) {
  const std::type_info& wanted = typeid(sample);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].type() == wanted) return i;
  return noPropertyIndex;
}

std::uint64_t FormalProperties::indexOf(const Property& sample) const { return indexOfExactClass(properties, sample); }

void FormalProperties::clear() { properties.clear(); }

void FormalProperties::readText(std::istream& in) {
  std::uint64_t count = readCount(in, "Failed to read formal properties count");
  for (std::uint64_t i = 0; i < count; ++i) {
    // For `2,"Size","FullPath",#` the loop starts each round at a quote, reads the name up to the
    // closing quote, and then skips past the comma. After the second round only the "#" is left.
    in.ignore(1);  // the opening double quote
    std::string name = readField(in, tokenFieldSize, '"');
    readField(in, valueFieldSize, ',');
    addPropertyByName(name);
  }
  expectToken(in, "#", '\n');
}

void FormalProperties::readXml(const TiXmlElement& element) {
  const char* countText = element.Attribute("Count");
  // A missing "Count" leaves the set as it was; so does one that is not a number, since strtol
  // then gives 0.
  if (countText == nullptr) return;
  long count = std::strtol(countText, nullptr, 10);
  const TiXmlElement* child = element.FirstChildElement();
  // The count decides how many children are read, and further ones are ignored. Stepping to the
  // sibling is valid because the body throws on a null child before the step runs; after the last
  // round `child` may be null, but the loop ends there.
  for (long i = 0; i < count; ++i, child = child->NextSiblingElement()) {
    if (child == nullptr) throw std::runtime_error("Error reading formal properties");
    addPropertyByName(child->ValueStr());
  }
}

std::ostream& FormalProperties::writeText(std::ostream& out) const {
  out << properties.size();
  for (const PropertyRef property : properties) out << ",\"" << property->name() << '"';
  return out << ",#";
}

void FormalProperties::writeXml(TiXmlElement& element) const {
  element.SetAttribute("Count", static_cast<int>(static_cast<std::uint32_t>(properties.size())));
  for (const PropertyRef property : properties) element.LinkEndChild(new TiXmlElement(property->name()));
}

void FormalProperties::addPropertyByName(const std::string& name) {
  if (addPrototypeByName(name, libraryNames, std::size(libraryNames))) return;
  if (startsWith(name, 0, "Primitive(")) {
    // A "Primitive(" name with an unlisted value type adds nothing and returns quietly, whereas
    // other unknown names throw.
    if (const PrototypeEntry* generic = genericPrimitive(name)) addProperty(generic->prototype());
    return;
  }
  throw std::runtime_error("Unknown property " + name);
}

void FormalProperties::addProperty(const Property& prototype) {
  // The set stores its own clone, so the prototype remains its owner's. The unique_ptr lets go
  // only after push_back, so a failed append does not leak the clone.
  std::unique_ptr<Property> copy(prototype.clone());
  properties.push_back(copy.get());
  copy.release();
}

bool FormalProperties::addPrototypeByName(const std::string& name, const PrototypeEntry* table,
                                          std::size_t size) {
  // The whole name must be equal, case included, and the first matching entry wins. On a miss the
  // set is untouched, which lets a caller try another table.
  for (std::size_t i = 0; i < size; ++i) {
    if (table[i].name() == name) {
      addProperty(table[i].prototype());
      return true;
    }
  }
  return false;
}

void* FormalProperties::operator new(std::size_t size) { return SmallObjectPool::allocate(size); }

void FormalProperties::operator delete(void* block, std::size_t size) noexcept {
  SmallObjectPool::deallocate(block, size);
}

}  // namespace qk
