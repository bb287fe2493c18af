/*
 * Creates, ends, writes and reads one element's property values. create() picks the shared empty
 * set, a plain set, or one pool block for list and values together, and release() must work out
 * the same block size again from the list. Writing and reading follow list order, so the text form
 * depends on that order alone.
 */
#include "graph/ActualProperties.h"

#include <tinyxml.h>

#include <ostream>
#include <stdexcept>
#include <typeinfo>

#include "graph/PropertyText.h"
#include "graph/SmallObjectPool.h"

namespace qk {

// Never destroyed: elements may still end while static objects are torn down.
ActualProperties* ActualProperties::sharedEmpty() {
  static ActualProperties* const empty = new ActualProperties(FormalProperties());
  return empty;
}

ActualProperties::ActualProperties(const FormalProperties& formal) { properties.cloneFrom(formal.properties); }

// The values' room follows the list, the set's only member.
static_assert(sizeof(ActualProperties) == sizeof(PropertyList));

ActualProperties::Owned ActualProperties::create(const FormalProperties& formal) {
  if (formal.properties.empty()) return Owned(sharedEmpty());
  const std::size_t room = PropertyList::roomBytesFor(formal.properties);
  if (room == 0) return Owned(new ActualProperties(formal));
  void* block = SmallObjectPool::allocate(sizeof(ActualProperties) + room);
  // The global placement form is needed: the class's own operator new hides it.
  auto* values = ::new (block) ActualProperties();
  try {
    values->properties.cloneIntoRoom(formal.properties);
  } catch (...) {
    values->~ActualProperties();
    SmallObjectPool::deallocate(block, sizeof(ActualProperties) + room);
    throw;
  }
  return Owned(values);
}

void ActualProperties::release(ActualProperties* values) noexcept {
  if (values == nullptr || values == sharedEmpty()) return;
  // Taken before the destructor ends the list that knows its room. A plain delete would give the
  // pool sizeof(ActualProperties) alone, too little for a block with room.
  const std::size_t bytes = sizeof(ActualProperties) + values->properties.roomBytes();
  values->~ActualProperties();
  SmallObjectPool::deallocate(values, bytes);
}

std::ostream& ActualProperties::writeText(std::ostream& out) const {
  writeDecimal(out, static_cast<std::uint64_t>(properties.size()));
  for (const PropertyRef value : properties) {
    out.put(',');
    value->writeText(out);
  }
  return out.write(",#", 2);
}

void ActualProperties::writeXml(TiXmlElement& element) const {
  element.SetAttribute("PropertyCount", static_cast<int>(static_cast<std::uint32_t>(properties.size())));
  for (const PropertyRef value : properties) {
    auto* child = new TiXmlElement(value->name());
    // Linked before it is filled, so the element already owns the child if writing the value
    // throws.
    element.LinkEndChild(child);
    value->writeXml(*child);
  }
}

void ActualProperties::readValues(std::istream& in, std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    // Checked value by value: with two properties and a count of 3, both values are already
    // overwritten when this throws. A count below the size leaves the remaining values as they
    // were.
    if (i >= properties.size()) throw std::logic_error("Property does not exist");
    properties[static_cast<std::size_t>(i)]->readText(in, ',');
  }
  expectToken(in, "#", '\n');
}

void* ActualProperties::operator new(std::size_t size) { return SmallObjectPool::allocate(size); }

void ActualProperties::operator delete(void* block, std::size_t size) noexcept {
  SmallObjectPool::deallocate(block, size);
}

PropertyRef ActualProperties::find(const Property& sample) const {
  std::uint64_t index = indexOf(sample);
  if (index == noPropertyIndex) throw std::logic_error("Property does not exist");
  return properties[static_cast<std::size_t>(index)];
}

}  // namespace qk
