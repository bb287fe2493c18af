#pragma once
// filesy::SubtreeSizeCalculator: recomputes, for every folder reached from a root along
// edge direction (parent folder to subfolder), the bytes stored below it
// (filesy::SubtreeSize: the sum over its subfolders of their filesy::Size plus their
// filesy::SubtreeSize, its own files not counted), and sets whether the sizes below every
// folder it reaches are current (the second filesy::UpToDate): they are when every folder
// below it has been read (its first filesy::UpToDate set), so a folder left unread keeps
// the sums of all its ancestors marked incomplete. Vertices the walk does not reach are
// not touched; the first filesy::UpToDate is only read.
//
//   filesy::SubtreeSizeCalculator(graph, root).run();
//
// The run writes plain values of many vertices: the caller holds the lock that guards the
// graph (the diagram's mutex). The second flag is written atomically, as other threads
// write these flags too.
#include <cstdint>
#include <vector>

#include "graph/Visitor.h"

namespace filesy {

class SubtreeSizeCalculator : public qk::Visitor {
 public:
  // Looks the indices up in the root's own values. The vertices' formal set must hold
  // filesy::Size, filesy::SubtreeSize and two neighbouring filesy::UpToDate; otherwise
  // std::logic_error "Property does not exist" (also for a root without own values).
  SubtreeSizeCalculator(qk::Graph* graph, qk::Vertex* root);

  void visitGraph(qk::Graph* graph) override;
  // Computes the edge's target's subtree, then adds the target's sizes to the edge's
  // first vertex, whose sizes stay current only when the target was read and its own are.
  void visitEdge(qk::Edge* edge) override;
  // Zeroes the vertex's subtree size and computes it from its subtree, current unless a
  // folder below was not read.
  void visitVertex(qk::Vertex* vertex) override;
  // Rebuilds the graph's incidence lists and lets the root accept the calculator. The
  // walk keeps its path on the heap, so any folder depth is safe. True when the part
  // below the root was walked whole; false when the walk followed more edges than the
  // graph has (a cycle below the root, so the graph is no folder tree) and stopped: the
  // sizes written are then meaningless. A root that is not a member throws
  // std::runtime_error "Vertex not found".
  virtual bool run();

 private:
  // One edge of the walk: `leaving` once the target's subtree is done.
  struct Step {
    qk::Edge* edge;
    bool leaving;
  };
  // Zeroes the vertex's sum, marks it current until a subfolder says otherwise, and stacks
  // its out-edges, the first on top.
  void enter(qk::Vertex* vertex);
  // Works off the stacked steps.
  void walk();
  // Gives a new walk its budget.
  void startWalk();

  qk::Graph* graph_;
  qk::Vertex* root_;
  std::uint64_t sizeIndex_;
  std::uint64_t subtreeSizeIndex_;
  std::uint64_t listingCurrentIndex_;
  std::uint64_t sizesCurrentIndex_;

  std::vector<Step> pending_;
  std::vector<qk::Edge*> outEdges_;
  bool collecting_ = false;
  // Edges the walk may still enter; a tree needs at most one entry per edge.
  std::uint64_t budget_ = 0;
  bool exhausted_ = false;
};

}  // namespace filesy
