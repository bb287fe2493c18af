#pragma once
// KestrixFormalProperties: the product's formal property set. addPropertyByName knows the
// ten product names first, then the file-system names, then the graph library's; this is
// how the cache reader rebuilds formal sets from their stored names.
#include <string>

#include "graph/FileSystemFormalProperties.h"

class KestrixFormalProperties : public filesy::FormalProperties {
 public:
  // Appends a clone of the named class's process-wide prototype (its default value).
  // Unknown names fail as the base class does ("Unknown property <name>").
  void addPropertyByName(const std::string& name) override;
};
