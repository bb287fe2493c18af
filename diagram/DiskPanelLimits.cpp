/*
 * Each value is looked up in the same two steps: the schema turns a property entry into an index,
 * and the graph's own value set is read at that index, with nullopt standing for a value that is
 * not there.
 */
#include "diagram/DiskPanelLimits.h"

#include <optional>
#include <stdexcept>

#include "disk/GlobalData.h"
#include "disk/ProductProperties.h"
#include "graph/ActualProperties.h"
#include "graph/Graph.h"

namespace {

// The graph's value at the entry of the index table, or nothing when the set lacks it.
template <class P>
std::optional<int> graphValue(const GlobalData& data, const qk::Graph& graph,
                              PropertySchema::PropertyIndexEntry entry) {
  const std::uint64_t index = data.schema().propertyIndex[entry];
  const qk::ActualProperties* values = graph.graphProperties();
  // The index comes from the schema, not from this graph, so it is checked against the set's
  // length before the read: a set of 4 values has nothing at index 4.
  if (values == nullptr || index == PropertySchema::unsetIndex || index >= values->count()) return std::nullopt;
  return values->at<P>(index).get();
}

}  // namespace

DiskPanelLimits initialDiskPanelLimits(const Settings::DiskPaneSettings& settings, const GlobalData& data,
                                       const qk::Graph& graph) {
  DiskPanelLimits limits{settings.DefaultDepth, settings.DefaultNumberOfSiblings, settings.DefaultSizeThresholdMB};
  // With a default of 3, a stored 5 gives 5, while a stored 0 leaves 3.
  if (auto depth = graphValue<SubgraphDepth>(data, graph, PropertySchema::graphSubgraphDepth); depth && *depth >= 1)
    limits.depth = *depth;
  if (auto width = graphValue<NumberOfSiblings>(data, graph, PropertySchema::graphNumberOfSiblings);
      width && *width >= 1)
    limits.width = *width;
  // Zero counts as a real threshold here, unlike depth and width: a stored 0 replaces a default of
  // 100, and -1 does not.
  if (auto size = graphValue<ThresholdMB>(data, graph, PropertySchema::graphThresholdMB); size && *size >= 0)
    limits.thresholdMB = *size;
  return limits;
}

wxString arrangeArtId(const GlobalData& data, const qk::Graph& graph) {
  const std::optional<int> layout = graphValue<LayoutIndex>(data, graph, PropertySchema::graphLayoutIndex);
  if (!layout) throw std::runtime_error("Cannot find LayoutIndex property in the list of graph properties");
  if (*layout == 1) return "qk_Layout_Tree";
  if (*layout == 3) return "qk_Layout_ForceDirected";
  // A layout number without a case of its own, such as 0 or 2, ends here.
  return "qk_Layout_Radial";
}
