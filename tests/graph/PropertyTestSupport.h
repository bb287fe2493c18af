#pragma once
// Small helpers of the property tests: text of a value, reading one field, a fresh value
// of a class named as the stored formats name it.
#include <memory>
#include <sstream>
#include <string>

#include "graph/FileSystemFormalProperties.h"
#include "graph/Property.h"

namespace qk::test {

inline std::string textOf(const Property& property) {
  std::ostringstream out;
  property.writeText(out);
  return out.str();
}

template <class Set>
std::string setText(const Set& set) {
  std::ostringstream out;
  set.writeText(out);
  return out.str();
}

// A new value of the class registered under `name` (file-system and library names).
inline std::unique_ptr<Property> makeProperty(const std::string& name) {
  filesy::FormalProperties formal;
  formal.addPropertyByName(name);
  return std::unique_ptr<Property>(formal.properties.back()->clone());
}

}  // namespace qk::test
