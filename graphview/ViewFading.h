#pragma once
// qk::ViewFading: the automatic fading of one graph view: its settings, the full pass that
// gives every element a Fading value by its distance from the selection, and the extension
// of the last pass to the elements a synchronisation added when no other value can change.
// Owned by its qk::GraphView; it reads the entries, selection and indices through its owner.
//
// Concurrency: no lock; callers rebuild the graph's incidence lists first.
#include <cstdint>
#include <vector>

#include "graph/NamedProperties.h"
#include "graphview/FadingLevels.h"
#include "graphview/ViewEntry.h"

namespace qk {

class GraphView;

class ViewFading {
 public:
  using EntryList = std::vector<ViewEntry*>;

  explicit ViewFading(GraphView& view) : view_(view) {}
  ViewFading(const ViewFading&) = delete;
  ViewFading& operator=(const ViewFading&) = delete;

  // Recomputes every Fading value from the selection: 0 for selected elements and edges
  // between two selected vertices; with fadingLevels n > 0 the others by their distance
  // (a breadth-first pass, fadingMaximum from level n on, fadingMaximum + 1 out of
  // reach); with 0 levels fadingMaximum; all 0 without a selection. A formal set without
  // Fading is skipped.
  void applyFading();
  // Gives the new entries of a synchronisation the values a full pass would give them,
  // when the pass starts as the last one did and no other value can change; else false
  // (nothing set). dropped: whether any entry went.
  bool reapplyFading(const EntryList& vertices, const EntryList& edges, bool dropped);
  // The next pass starts from scratch (the entries changed without one).
  void forgetPass() { pass_.valid = false; }

  // Automatic fading: off (isFadingOff), 0 for selected against unselected, n > 0 levels.
  std::uint64_t fadingLevels = fadingOff;
  float fadingStep = 0.0f;
  // Fading value of the farthest elements.
  std::int32_t fadingMaximum = 100;

 private:
  // What the last pass started from.
  struct Pass {
    bool valid = false;
    std::uint64_t levels = 0;
    std::int32_t maximum = 0;
    std::uint64_t vertexIndex = 0, edgeIndex = 0;
    std::vector<const Element*> selectedVertices, selectedEdges;
  };
  // Whether a pass now would start as the last one did, from the same selection with the
  // same settings.
  bool sameAsLastPass() const;
  bool fadeAddedPieces(const EntryList& addedVertices, const EntryList& addedEdges);
  // Sets the entry's Fading value and answers it (null when the value there is no Fading).
  Placed<Fading>* setFading(ViewEntry& entry, std::uint64_t index, std::int32_t value);

  GraphView& view_;
  Pass pass_;
};

}  // namespace qk
