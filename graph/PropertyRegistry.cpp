/*
 * Keeps owned prototypes as raw pointers in a vector, searched linearly by name.
 */
#include "graph/PropertyRegistry.h"

#include <memory>
#include <stdexcept>

PropertyRegistry::~PropertyRegistry() {
  for (qk::Property* prototype : properties) delete prototype;
}

qk::Property* PropertyRegistry::find(const std::string& name) const {
  for (qk::Property* prototype : properties)
    if (prototype->name() == name) return prototype;
  throw std::runtime_error("Property is not registered");
}

void PropertyRegistry::registerProperty(qk::Property* prototype) {
  // Frees the prototype if push_back throws; release() follows only once the vector holds it.
  std::unique_ptr<qk::Property> owned(prototype);
  properties.push_back(owned.get());
  owned.release();
}
