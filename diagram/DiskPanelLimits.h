#pragma once
// The limits a drive's page starts with, and the image of its "Arrange" tool, both read from
// the graph-level values stored with the drive's disk graph.
#include <wx/string.h>

#include "disk/Settings.h"

class GlobalData;
namespace qk {
class Graph;
}

struct DiskPanelLimits {
  int depth;
  int width;
  int thresholdMB;
};

// The settings' defaults, replaced by the graph's SubgraphDepth and NumberOfSiblings when at
// least 1 and by its ThresholdMB when at least 0; a value the graph's set lacks keeps the
// default.
DiskPanelLimits initialDiskPanelLimits(const Settings::DiskPaneSettings& settings, const GlobalData& data,
                                       const qk::Graph& graph);

// The art id of the graph's layout: "qk_Layout_Tree" for LayoutIndex 1, "qk_Layout_ForceDirected"
// for 3, "qk_Layout_Radial" otherwise. Throws std::runtime_error when the graph-level set has
// no LayoutIndex.
wxString arrangeArtId(const GlobalData& data, const qk::Graph& graph);
