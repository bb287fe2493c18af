/*
 * Each ordering is one strict comparison of keys read at the call, so equal keys answer false both
 * ways and std::sort may leave them in either order.
 */
#include "disk/FolderOrdering.h"

#include "disk/DiskPaths.h"
#include "disk/ProductProperties.h"
#include "graph/ActualProperties.h"
#include "graph/Vertex.h"

namespace {

int priorityOf(const qk::Vertex* vertex) {
  if (vertex == nullptr || vertex->ownProperties() == nullptr) return 0;
  const qk::ActualProperties& values = *vertex->ownProperties();
  // An index not below count() means the property is absent; such a vertex ranks level with an
  // explicit 0, so behind priority 1.
  const std::uint64_t index = values.indexOf(Priority());
  return index < values.count() ? values.at<Priority>(index).get() : 0;
}

}  // namespace

bool compareByName(const qk::Vertex* first, const qk::Vertex* second) { return folderName(first) < folderName(second); }

bool compareByPriorityDescending(const qk::Vertex* first, const qk::Vertex* second) {
  return priorityOf(first) > priorityOf(second);
}

bool compareByValueDescending(const ChildRecord& first, const ChildRecord& second) { return first.size > second.size; }

bool compareByText(const TextRecord& first, const TextRecord& second) { return first.text < second.text; }
