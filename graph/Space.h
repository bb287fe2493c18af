#pragma once
// qk::Space: the complete graph data set: the three element factories, and through them
// every vertex, edge and stored graph, over the five formal property sets that describe
// them (vertex, edge, graph, graph-vertex, graph-edge). The sets are not owned: their
// owner creates them before the space and deletes them after it.
//
// The factories are built in the order vertex, edge, graph and destroyed in the reverse
// order. Their mutexes guard their registries; whoever holds more than one takes them in
// the order graph, vertex, edge.
//
// File forms: SpaceText (the cache file's format) and SpaceXml. The text form is the
// version line "Brelvox1.0.0", the five formal sets, the version line again, then the
// sections "VertexFactory", "EdgeFactory" and "GraphFactory", and, with a view, the view
// sections. Files are written with CR LF line ends; readers accept CR LF or LF.
//
// Loads are all or nothing: a load that fails throws and leaves the formal sets, the
// elements and the graphs exactly as they were before it (the view's own state excepted);
// a load that succeeds replaces all of them, the formal sets included. Comparing the
// loaded sets with the program's is the caller's business.
#include <iosfwd>
#include <string>

#include "graph/EdgeFactory.h"
#include "graph/GraphFactory.h"
#include "graph/SpaceFormatError.h"
#include "graph/SpaceProgress.h"
#include "graph/SpaceView.h"
#include "graph/VertexFactory.h"

namespace qk {

class FormalProperties;

// The first line of a space file, and the part of it that readers compare.
constexpr const char* spaceVersionLine = "Brelvox1.0.0";
constexpr const char* spaceMakerWord = "Brelvox";

// How the text form's factory sections are written; process-wide, read when a write begins.
struct SpaceTextWriting {
  // Threads, the writing one included; 0: the processors the process may use.
  unsigned threads = 0;
};
extern SpaceTextWriting spaceTextWriting;
// The thread count spaceTextWriting asks for (at least 1).
unsigned spaceTextWriterThreads();

class Space {
 public:
  Space(FormalProperties* vertexFormal, FormalProperties* edgeFormal, FormalProperties* graphFormal,
        FormalProperties* graphVertexFormal, FormalProperties* graphEdgeFormal);
  Space(const Space&) = delete;
  Space& operator=(const Space&) = delete;
  virtual ~Space();

  // Writes SpaceText at the stream's position with "\n" line ends; the factory sections are
  // produced in pieces on spaceTextWriterThreads() threads and written out in order as they
  // are made, a few pieces held at a time. Neither flushes nor tests the stream. A failed
  // piece's exception passes after every thread has ended (the text before it is written).
  virtual void writeText(std::ostream& out, SpaceView* view = nullptr);
  // Writes the file (created or truncated) with CR LF line ends. Throws std::runtime_error
  // "qk::Space error: Failed to open output file <path> for writing" when it cannot be
  // opened, and "qk::Space error: Failed to write output file <path>" when writing or
  // closing fails (the file is then incomplete). The narrow path is a host path; the wide
  // path is a Windows-form path, translated before the file is opened and named in UTF-8.
  virtual void save(const std::string& path, SpaceView* view = nullptr);
  virtual void save(const std::wstring& path, SpaceView* view = nullptr);
  // Reads SpaceText from the beginning of a seekable stream and reports progress. Format
  // faults throw qk::SpaceFormatError (a std::runtime_error naming the line); the space is
  // then unchanged. With forestsRequired(), a graph that is not a forest is a fault.
  virtual void readText(std::istream& in, SpaceView* view = nullptr);
  // Opens the file and reads it; "qk::Space error: Failed to open input file <path> for
  // reading" when it cannot be opened, followed by why when it is there (InputFile). Paths as
  // for save.
  virtual void load(const std::string& path, SpaceView* view = nullptr);
  virtual void load(const std::wstring& path, SpaceView* view = nullptr);
  // The XML form (declaration, the "brelvox" processing instruction, a comment, the root
  // "Space"). saveXml throws as save does; loadXml throws std::runtime_error
  // "Error loading xml file <path>. <reason>" and leaves the space unchanged.
  virtual void saveXml(const std::string& path, SpaceView* view = nullptr);
  virtual void loadXml(const std::string& path, SpaceView* view = nullptr);
  // Deletes every vertex and edge that belongs to no stored graph and renumbers the rest
  // densely in creation order; holds the graph, vertex and edge factories' mutexes, in that
  // order. When anything was deleted, every stored graph's incidence lists are marked dirty.
  virtual void compact();

  // When set, a load fails unless every graph it reads is empty or a forest as
  // qk::Graph::isForest decides (every weakly connected part one tree of directed edges,
  // parent to child; the graph-level properties must hold a traversal flag).
  void setForestsRequired(bool required) { forestsRequired_ = required; }
  bool forestsRequired() const { return forestsRequired_; }

  VertexFactory& vertexFactory() { return vertexFactory_; }
  EdgeFactory& edgeFactory() { return edgeFactory_; }
  GraphFactory& graphFactory() { return graphFactory_; }

  FormalProperties* vertexFormalProperties() const { return vertexFormal_; }
  FormalProperties* edgeFormalProperties() const { return edgeFormal_; }
  FormalProperties* graphFormalProperties() const { return graphFormal_; }
  FormalProperties* graphVertexFormalProperties() const { return graphVertexFormal_; }
  FormalProperties* graphEdgeFormalProperties() const { return graphEdgeFormal_; }

 private:
  VertexFactory vertexFactory_;
  EdgeFactory edgeFactory_;
  GraphFactory graphFactory_;
  FormalProperties* vertexFormal_;
  FormalProperties* edgeFormal_;
  FormalProperties* graphFormal_;
  FormalProperties* graphVertexFormal_;
  FormalProperties* graphEdgeFormal_;
  bool forestsRequired_ = false;
};

}  // namespace qk
