// The diagram on a generated disk graph: the build of the shown subgraph (with its views and
// first layout), a radial layout of the result, and marking the whole drive for rescanning.
// Runs under an X display (the canvas is a window):
//   diagram_bench --folders N --depth D --width W
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "bench/support/BenchHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/Settings.h"
#include "graph/ActualProperties.h"
#include "graph/EdgeFactory.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graph/Subgraph.h"
#include "graph/SubtreeSizeCalculator.h"
#include "graph/VertexFactory.h"

namespace {

// A tree of `folders` folders below the root, each folder getting up to 30 children in
// breadth-first order, each with a random own size up to 1 GB.
void generate(GlobalData& data, DriveRecord& record, int folders) {
  std::mt19937_64 random(7);
  const auto sizeIndex = data.propertyIndex[GlobalData::vertexSize];
  std::vector<qk::Vertex*> parents{record.rootVertex};
  std::size_t next = 0;
  int children = 0;
  for (int i = 0; i < folders; ++i) {
    qk::Vertex* child = data.space->vertexFactory().createVertex();
    record.graph->addVertex(child);
    record.graph->addEdge(data.space->edgeFactory().createEdge(parents[next], child));
    child->ownProperties()->at<filesy::Size>(sizeIndex).set(random() % (1ull << 30));
    parents.push_back(child);
    if (++children == 30) {
      children = 0;
      ++next;
    }
  }
  record.graph->updateIncidenceLists(true);
  filesy::SubtreeSizeCalculator(record.graph, record.rootVertex).run();
}

}  // namespace

int main(int argc, char** argv) {
  int folders = 1000000, depth = 3, width = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--folders") == 0) folders = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--depth") == 0) depth = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--width") == 0) width = std::atoi(argv[i + 1]);
  }
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 2;
  {
    BenchHost host;
    GlobalData data;
    host.data = &data;
    data.settings = &host.settings_;
    for (KestrixFormalProperties** set :
         {&data.vertexProperties, &data.edgeProperties, &data.graphProperties, &data.graphVertexProperties,
          &data.graphEdgeProperties, &data.vertexViewProperties, &data.edgeViewProperties})
      *set = new KestrixFormalProperties;
    data.registerProperties();
    DriveRecord record;
    record.root = L"C:\\";
    data.createDiskGraph(record);
    generate(data, record, folders);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "diagram bench");
    {
      DiskGraphView view(host, &record, depth, width, 0, frame);
      const double build = secondsOf([&] { view.buildSubgraph(-1, -1, -1); });
      std::printf("build: %llu shown, %.3f s\n", static_cast<unsigned long long>(view.subgraph()->order()), build);
      std::printf("arrange radial: %.3f s\n", secondsOf([&] { view.radialLayout(); }));
      std::printf("mark root: %.3f s\n", secondsOf([&] { view.markNotUpToDate(record.rootVertex, false); }));
    }
    frame->Destroy();
  }
  wxEntryCleanup();
  return 0;
}
