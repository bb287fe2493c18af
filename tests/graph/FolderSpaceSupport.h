#pragma once
// A space shaped like the program's disk store, built only from the graph library's and
// filesy's properties: folders carry name, attributes, times, sizes, file count, the two
// up-to-date flags, a hidden flag, a priority, the in-memory full path and a reference size
// and time; graphs carry a disk's name, label, sizes, file system, description, serial and
// view state; members carry the scratch values of the layouts and searches.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/FileSystemFormalProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"

namespace qk::test {

struct FolderSpace {
  FolderSpace() {
    using namespace filesy;
    using namespace PropertyTemplate;
    for (const Property* p : std::initializer_list<const Property*>{
             &prototypeOf<Name>(), &prototypeOf<AttributeFlags>(), &prototypeOf<CreationTime>(),
             &prototypeOf<ModificationTime>(), &prototypeOf<Size>(), &prototypeOf<SubtreeSize>(),
             &prototypeOf<FileCount>(), &prototypeOf<UpToDate>(), &prototypeOf<UpToDate>(), &prototypeOf<Bool>(),
             &prototypeOf<Int>(), &prototypeOf<FullPath>(), &prototypeOf<UInt64>(),
             &prototypeOf<AccessTime>()})
      vertexFormal.addProperty(*p);
    for (const Property* p : std::initializer_list<const Property*>{
             &prototypeOf<Name>(), &prototypeOf<DiskLabel>(), &prototypeOf<DiskCapacity>(),
             &prototypeOf<DiskFreeSpace>(), &prototypeOf<FileSystemType>(), &prototypeOf<String>(),
             &prototypeOf<UInt>(), &prototypeOf<Int>(), &prototypeOf<Real>()})
      graphFormal.addProperty(*p);
    for (const Property* p : std::initializer_list<const Property*>{&prototypeOf<_I1>(), &prototypeOf<_I2>(),
                                                                     &prototypeOf<_R1>(), &prototypeOf<_R2>(),
                                                                     &prototypeOf<_V1>(), &prototypeOf<_V1>()})
      graphVertexFormal.addProperty(*p);
    space = std::make_unique<Space>(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);
  }

  // A folder with values derived from `n`, so that every folder differs.
  Vertex* folder(std::uint64_t n) {
    Vertex* vertex = space->vertexFactory().createVertex();
    ActualProperties& values = *vertex->ownProperties();
    values.at<Name>(0).set(L"folder " + std::to_wstring(n));
    values.at<filesy::AttributeFlags>(1).value = static_cast<unsigned>(0x10 | (n & 3));
    values.at<filesy::CreationTime>(2).value = {static_cast<DWORD>(n * 7), 30000000u};
    values.at<filesy::ModificationTime>(3).value = {static_cast<DWORD>(n * 11), 30000001u};
    values.at<filesy::Size>(4).value = n * 4096;
    values.at<filesy::SubtreeSize>(5).value = n * 8192 + 1;
    values.at<filesy::FileCount>(6).value = static_cast<int>(n % 1000);
    values.at<filesy::UpToDate>(7).value = (n & 1) != 0;
    values.at<filesy::UpToDate>(8).value = (n & 2) != 0;
    values.at<PropertyTemplate::Bool>(9).value = n % 5 == 0;
    values.at<PropertyTemplate::Int>(10).value = -static_cast<int>(n % 17);
    values.at<PropertyTemplate::UInt64>(12).value = n * 3;
    values.at<filesy::AccessTime>(13).value = {static_cast<DWORD>(n), 29000000u};
    return vertex;
  }

  // A random-looking tree of `count` folders (folder i hangs below one made before it),
  // added to a new graph whose members carry scratch values.
  Graph* folderTree(std::uint64_t count) {
    Graph* graph = space->graphFactory().createGraph();
    std::vector<Vertex*> folders;
    folders.reserve(count);
    std::uint64_t state = 12345;
    for (std::uint64_t i = 0; i < count; ++i) {
      folders.push_back(folder(i));
      if (i == 0) {
        graph->addVertex(folders[0]);
        continue;
      }
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      Vertex* parent = folders[static_cast<std::size_t>((state >> 33) % i)];
      graph->addEdge(space->edgeFactory().createEdge(parent, folders.back()));
    }
    for (Vertex* vertex : folders) {
      ActualProperties& member = *graph->vertexProperties(vertex);
      member.at<_I1>(0).value = static_cast<int>(vertex->id() % 100);
      member.at<_R1>(2).value = static_cast<double>(vertex->id()) / 4;
    }
    return graph;
  }

  filesy::FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal;
  std::unique_ptr<Space> space;
};

// Everything a space holds, as text that does not depend on the order of the graph list
// or of the members: the five formal sets, every vertex and edge record in registry order,
// then per graph (by identifier) its block's lines sorted.
inline std::string describeSpace(Space& space) {
  std::ostringstream out;
  for (const FormalProperties* set :
       {space.vertexFormalProperties(), space.edgeFormalProperties(), space.graphFormalProperties(),
        space.graphVertexFormalProperties(), space.graphEdgeFormalProperties()}) {
    set->writeText(out);
    out << '\n';
  }
  for (const Vertex* vertex : space.vertexFactory().registry()) {
    vertex->writeText(out);
    out << '\n';
  }
  for (const Edge* edge : space.edgeFactory().registry()) {
    edge->writeText(out);
    out << '\n';
  }
  std::vector<Graph*> graphs(space.graphFactory().graphs().begin(), space.graphFactory().graphs().end());
  std::sort(graphs.begin(), graphs.end(), [](const Graph* a, const Graph* b) { return a->id() < b->id(); });
  for (const Graph* graph : graphs) {
    std::ostringstream block;
    graph->writeGraphText(block);
    std::istringstream lines(block.str());
    std::vector<std::string> sorted;
    for (std::string line; std::getline(lines, line);) sorted.push_back(line);
    std::sort(sorted.begin(), sorted.end());
    out << "graph " << graph->id() << '\n';
    for (const std::string& line : sorted) out << line << '\n';
  }
  return out.str();
}

inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace qk::test
