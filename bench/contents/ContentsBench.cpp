// The contents pane on generated data: listing one folder of many files (read from disk,
// compared with the graph, sorted by size; and the same folder's read alone, for reference),
// sorting it by name, and listing many selected folders at once. Runs under an X display (the pane is a window):
//   contents_bench --files N --folders M
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "bench/support/BenchHost.h"
#include "disk/DriveRecord.h"
#include "disk/FolderScan.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/Settings.h"
#include "graph/ActualProperties.h"
#include "graph/EdgeFactory.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"
#include "graph/VertexFactory.h"
#include "panes/ContentsPane.h"
#include "panes/ListServices.h"
#include "platform/base/FileDescriptor.h"


// Builds one folder of sized files on disk below a temporary root that serves as drive C, and a
// disk graph with that folder plus many that exist only in the graph. A ContentsPane in a frame
// that is never shown then lists and sorts them through direct calls, each timed by secondsOf,
// with no event loop running. The graph, its incidence lists and the listServices() hooks are set
// up before the pane's first call.
int main(int argc, char** argv) {
  int files = 20000, folders = 10000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--files") == 0) files = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--folders") == 0) folders = std::atoi(argv[i + 1]);
  }
  char pattern[] = "/tmp/kestrix-contents-bench-XXXXXX";
  const std::string root = mkdtemp(pattern);
  setenv("KESTRIX_DRIVES", ("C=" + root).c_str(), 1);
  std::filesystem::create_directories(root + "/many");
  for (int i = 0; i < files; ++i) {
    // 7919 is prime, so unless files is a multiple of it every name comes up once, but out of
    // order: with 20000 files the first are file0, file7919, file15838, file3757.
    const std::string name = root + "/many/file" + std::to_string((i * 7919) % files) + ".dat";
    const FileDescriptor fd(::open(name.c_str(), O_CREAT | O_WRONLY, 0600));
    // ftruncate sets the length without writing data; i = 1000 gives 131000 % 100000 = 31000
    // bytes.
    if (fd && ::ftruncate(fd.get(), (i * 131) % 100000) != 0) std::perror("ftruncate");
  }
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 2;
  {
    // The block makes host, data and record end before wxEntryCleanup shuts the toolkit down.
    BenchHost host;
    GlobalData data;
    host.attach(data);
    DriveRecord record;
    record.root = L"C:\\";
    record.store = &data;
    data.scans().createDiskGraph(record);
    const auto nameIndex = data.schema().propertyIndex[PropertySchema::vertexName];
    auto child = [&](qk::Vertex* parent, const std::wstring& name) {
      qk::Vertex* vertex = data.spaceStore().space->vertexFactory().createVertex();
      record.graph->addVertex(vertex);
      record.graph->addEdge(data.spaceStore().space->edgeFactory().createEdge(parent, vertex));
      vertex->ownProperties()->at<qk::Name>(nameIndex).set(name);
      return vertex;
    };
    qk::Vertex* many = child(record.rootVertex, L"many");
    std::vector<qk::Vertex*> selected;
    for (int i = 0; i < folders; ++i) selected.push_back(child(record.rootVertex, L"folder" + std::to_wstring(i)));
    // Run once after the last edge is added, so that the lists cover every folder made by child().
    record.graph->updateIncidenceLists(true);
    listServices().host = &host;
    // The graph argument is ignored because there is only one drive. The record is captured by
    // reference, so the pane must not outlive this block.
    listServices().findDriveRecord = [&record](qk::Graph*) { return &record; };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "contents bench");
    auto* pane = new ContentsPane(frame);
    pane->diskGraph = record.graph;
    pane->rootVertex = record.rootVertex;
    pane->shownFolder = many;
    std::printf("DisplayFileList of %d files: %.3f s\n", files, secondsOf([&] { pane->DisplayFileList(); }));
    // Reads the folder a second time, after the pane did, so the system may already have its
    // entries cached.
    FolderScan scan;
    scan.setup(L"C:\\many", std::wstring(), FolderScan::listFilesAndFolders, true);
    std::printf("  of which the folder read alone: %.3f s\n", secondsOf([&] { scan.run(); }));
    pane->contentsSortColumn = 0;
    std::printf("sort by name: %.3f s\n", secondsOf([&] { pane->sortRows(); }));
    std::printf("DisplayGroup of %d folders: %.3f s\n", folders, secondsOf([&] { pane->DisplayGroup(selected); }));
    // Destroy only queues a top-level window for deletion; with no event loop,
    // ProcessPendingEvents has to carry it out while the objects the pane uses still exist.
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  wxEntryCleanup();
  std::filesystem::remove_all(root);
  return 0;
}
