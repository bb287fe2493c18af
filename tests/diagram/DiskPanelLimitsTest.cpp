/*
 * Checks how a disk panel gets its starting depth, width and threshold, and which picture its
 * arrange button shows. The limits begin with the settings' defaults, and a value stored in the
 * disk graph replaces its default only when it is in range. Both functions find the graph's values
 * through the schema's index table, where an entry may be unset: the limits then fall back to the
 * defaults, while the picture lookup throws.
 */
#include "diagram/DiskPanelLimits.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "disk/GlobalData.h"
#include "disk/ProductProperties.h"
#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/GraphFactory.h"
#include "graph/Space.h"

namespace {

// A store with the product's properties and one disk graph.
class PanelLimits : public ::testing::Test {
 protected:
  // The properties are registered before the graph is created, since the tests reach its values
  // through the registered indexes.
  void SetUp() override {
    data_.createFormalSets();
    data_.registerProperties();
    graph_ = data_.spaceStore().space->graphFactory().createGraph();
  }
  template <class P>
  void set(PropertySchema::PropertyIndexEntry entry, int value) {
    // Writes through the same index table that the tested functions read, so it needs the entry to
    // be set.
    graph_->graphProperties()->at<P>(data_.schema().propertyIndex[entry]).set(value);
  }
  GlobalData data_;
  qk::Graph* graph_ = nullptr;
  Settings::DiskPaneSettings settings_;  // defaults 2, 5, 100
};

TEST_F(PanelLimits, GraphValuesReplaceTheDefaultsOnlyWithinTheirRanges) {
  struct Case {
    int depth, width, threshold;
    DiskPanelLimits expected;
  };
  const Case cases[] = {
      {0, 0, 0, {2, 5, 0}},          // depth and width 0 keep the defaults; threshold 0 is taken
      {-1, -3, -1, {2, 5, 100}},     // negative values keep every default
      {8, 1, 250, {8, 1, 250}},
  };
  for (const Case& c : cases) {
    set<SubgraphDepth>(PropertySchema::graphSubgraphDepth, c.depth);
    set<NumberOfSiblings>(PropertySchema::graphNumberOfSiblings, c.width);
    set<ThresholdMB>(PropertySchema::graphThresholdMB, c.threshold);
    const DiskPanelLimits limits = initialDiskPanelLimits(settings_, data_, *graph_);
    EXPECT_EQ(limits.depth, c.expected.depth) << c.depth;
    EXPECT_EQ(limits.width, c.expected.width) << c.width;
    EXPECT_EQ(limits.thresholdMB, c.expected.thresholdMB) << c.threshold;
  }
  // A set without the entries keeps the defaults.
  data_.schema().propertyIndex[PropertySchema::graphSubgraphDepth] = PropertySchema::unsetIndex;
  data_.schema().propertyIndex[PropertySchema::graphThresholdMB] = PropertySchema::unsetIndex;
  // The graph still holds 8 and 250 from the last row, so 2 and 100 show that the stored values
  // are no longer reached.
  EXPECT_EQ(initialDiskPanelLimits(settings_, data_, *graph_).depth, 2);
  EXPECT_EQ(initialDiskPanelLimits(settings_, data_, *graph_).thresholdMB, 100);
}

TEST_F(PanelLimits, ArrangeImageFollowsTheLayoutAndNeedsItsSlot) {
  // Only 1 and 3 have pictures of their own; every other number tried, even 7, falls back to the
  // radial one.
  const std::pair<int, const char*> cases[] = {
      {1, "qk_Layout_Tree"}, {3, "qk_Layout_ForceDirected"}, {0, "qk_Layout_Radial"}, {2, "qk_Layout_Radial"},
      {7, "qk_Layout_Radial"}};
  for (const auto& [layout, artId] : cases) {
    set<LayoutIndex>(PropertySchema::graphLayoutIndex, layout);
    EXPECT_EQ(arrangeArtId(data_, *graph_), artId) << layout;
  }
  data_.schema().propertyIndex[PropertySchema::graphLayoutIndex] = PropertySchema::unsetIndex;
  try {
    arrangeArtId(data_, *graph_);
    // Reached only if the call above returns without throwing.
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Cannot find LayoutIndex property in the list of graph properties");
  }
}

}  // namespace
