/*
 * Walks one drive's vertices once and lowers their priorities in place.
 */
#include "disk/PriorityNormalization.h"

#include "disk/GlobalData.h"
#include "disk/ProductProperties.h"
#include "graph/ActualProperties.h"
#include "graph/Graph.h"

void DriveGraphPriorityNormalization::run() {
  if (record_ == nullptr || record_->graph == nullptr) return;
  const std::uint64_t index = store_->schema().propertyIndex[PropertySchema::vertexPriority];
  for (const auto& member : record_->graph->vertexMap()) {
    auto& priority = member.first->ownProperties()->at<Priority>(index);
    // Each run takes one step: 12 becomes 2, and the next run makes it -8.
    if (priority.get() > 1) priority.set(priority.get() - 10);
  }
}
