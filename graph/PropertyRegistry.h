#pragma once
// PropertyRegistry: an application's catalogue of the property classes it uses, one
// prototype per class, found by the class's registered name. An application derives its
// registry and registers its prototypes in the derived constructor; prototypes hold the
// values new elements start with.
#include <string>
#include <vector>

#include "graph/Property.h"

class PropertyRegistry {
 public:
  PropertyRegistry() = default;
  PropertyRegistry(const PropertyRegistry&) = delete;
  PropertyRegistry& operator=(const PropertyRegistry&) = delete;
  // Deletes every registered prototype.
  virtual ~PropertyRegistry();

  // The first registered prototype whose name() equals `name` exactly (case-sensitive).
  // The registry keeps ownership; callers clone it. Throws std::runtime_error
  // "Property is not registered" when none matches.
  qk::Property* find(const std::string& name) const;

 protected:
  // Appends a prototype, which the registry then owns (also when appending fails).
  void registerProperty(qk::Property* prototype);

  // The prototypes in registration order, the order find() searches.
  std::vector<qk::Property*> properties;
};
