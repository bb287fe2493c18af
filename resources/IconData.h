#pragma once
// The embedded icon resources: SVG texts named by their resource name in upper case.
#include <cstddef>

struct IconResource {
  const char* name;  // "QK_PRINT"
  const char* svg;
};

extern const IconResource kIconResources[];
extern const std::size_t kIconResourceCount;
