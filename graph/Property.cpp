/*
 * Supplies the fallbacks a property class inherits when it defines nothing of its own: text forms
 * that do nothing, a null placement table and an assign() that throws. The XML forms wrap the
 * object in a PropertyRef, which leads back to the virtual readText() and writeText().
 */
#include "graph/Property.h"

#include <cxxabi.h>
#include <tinyxml.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "graph/PropertyList.h"
#include "graph/SmallObjectPool.h"

namespace qk {

void Property::assign(const Property&) { throw std::logic_error("Unknown property"); }

const PlacedClass* Property::placedClass() const { return nullptr; }

void Property::writeText(std::ostream&) const {}

void Property::readText(std::istream&, char) {}

void Property::readXml(const TiXmlElement& element) { PropertyRef(this).readXml(element); }

void Property::writeXml(TiXmlElement& element) const { PropertyRef(const_cast<Property*>(this)).writeXml(element); }

const std::string& Property::name() const { return className(); }

const std::string& Property::className() {
  static const std::string name("Unknown property");
  return name;
}

const std::string& Property::valueTypeName() const {
  static const std::string none;
  return none;
}

const std::string& Property::typeName() const {
  static const std::string name = readableTypeName(typeid(Property));
  return name;
}

bool Property::isSystem() const { return false; }

void* Property::operator new(std::size_t size) { return SmallObjectPool::allocate(size); }

// Through the virtual destructor, size is that of the object's dynamic class, the same figure
// operator new gave the pool.
void Property::operator delete(void* block, std::size_t size) noexcept {
  SmallObjectPool::deallocate(block, size);
}

std::string readableTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, hence std::free; when it fails, the raw type name
  // is answered.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

}  // namespace qk
