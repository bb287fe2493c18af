#pragma once
// filesy::FormalProperties: a formal set whose addPropertyByName also knows the thirteen
// file-system names ("AttributeFlags" ... "FullPath") before the graph library's.
#include <string>

#include "graph/FormalProperties.h"

namespace filesy {

class FormalProperties : public qk::FormalProperties {
 public:
  void addPropertyByName(const std::string& name) override;
};

}  // namespace filesy
