// The automatic fading of a graph view from its selection: the full pass, and its
// extension to the elements a synchronisation added when no other value can change.
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graphview/AutomaticFadingVisitor.h"
#include "graphview/GraphView.h"
#include "graphview/ViewFading.h"
#include "graphview/ShownProperty.h"

namespace qk {

namespace {

// Records the element's Fading value in the table at its identifier.
template <class Element>
void record(std::vector<Placed<Fading>*>& table, const Element* element, Placed<Fading>* fading) {
  const auto at = static_cast<std::size_t>(element->id());
  if (at >= table.size()) table.resize(std::max<std::size_t>(at + 1, table.size() * 2), nullptr);
  table[at] = fading;
}

std::vector<const Element*> elementsOf(const ViewFading::EntryList& entries) {
  std::vector<const Element*> elements;
  elements.reserve(entries.size());
  for (const ViewEntry* entry : entries) elements.push_back(entry->element);
  return elements;
}

}  // namespace

Placed<Fading>* ViewFading::setFading(ViewEntry& entry, std::uint64_t index, std::int32_t value) {
  auto* fading = valueAs<Fading>(propertyAt(*entry.properties, index));
  if (fading != nullptr) fading->set(value);
  return fading;
}

void ViewFading::applyFading() {
  const bool vertices = view_.viewIndices_.fading < countOf(view_.vertexViewFormal_);
  const bool edges = view_.viewIndices_.edgeFading < countOf(view_.edgeViewFormal_);
  if (!vertices && !edges) return;
  const ViewSelection& selection = view_.selection_;
  const bool anySelected =
      view_.graph_ != nullptr && (!selection.selectedVertices().empty() || !selection.selectedEdges().empty());
  const std::int32_t base = !anySelected ? 0 : fadingLevels != 0 ? fadingMaximum + 1 : fadingMaximum;
  const bool walk = anySelected && fadingLevels != 0;
  // The selection lists hold exactly the selected elements.
  std::unordered_set<const Element*> selected;
  for (const ViewEntry* entry : selection.selectedVertices()) selected.insert(entry->element);
  for (const ViewEntry* entry : selection.selectedEdges()) selected.insert(entry->element);
  std::vector<Element*> start;
  std::vector<Placed<Fading>*> vertexFading, edgeFading;
  if (walk) {  // identifiers mostly stay below the counts; the tables grow when one does not
    vertexFading.assign(view_.drawSequence_.size() + 1, nullptr);
    edgeFading.assign(view_.edgeSequence_.size() + 1, nullptr);
  }
  for (ViewEntry* entry : view_.drawSequence_) {
    const bool chosen = selected.count(entry->element) != 0;
    Placed<Fading>* fading = vertices ? setFading(*entry, view_.viewIndices_.fading, chosen ? 0 : base) : nullptr;
    if (!walk) continue;
    record(vertexFading, entry->vertex(), fading);
    if (chosen) start.push_back(entry->element);
  }
  for (ViewEntry* entry : view_.edgeSequence_) {
    const Edge* edge = entry->edge();
    const bool chosen = selected.count(edge) != 0 || (selected.count(edge->first()) != 0 && selected.count(edge->second()) != 0);
    Placed<Fading>* fading = edges ? setFading(*entry, view_.viewIndices_.edgeFading, chosen ? 0 : base) : nullptr;
    if (!walk) continue;
    record(edgeFading, edge, fading);
    if (chosen) start.push_back(entry->element);
  }
  pass_ = {view_.graph_ != nullptr, fadingLevels, fadingMaximum, view_.viewIndices_.fading, view_.viewIndices_.edgeFading,
           elementsOf(selection.selectedVertices()), elementsOf(selection.selectedEdges())};
  if (!walk) return;
  fadingStep = 1.0f / static_cast<float>(fadingLevels);
  AutomaticFadingVisitor visitor(*view_.graph_, start, vertexFading, edgeFading, fadingMaximum, fadingStep);
  visitor.run();
}

bool ViewFading::sameAsLastPass() const {
  return pass_.valid && pass_.levels == fadingLevels && pass_.maximum == fadingMaximum &&
         pass_.vertexIndex == view_.viewIndices_.fading && pass_.edgeIndex == view_.viewIndices_.edgeFading &&
         pass_.selectedVertices == elementsOf(view_.selection_.selectedVertices()) &&
         pass_.selectedEdges == elementsOf(view_.selection_.selectedEdges());
}

bool ViewFading::reapplyFading(const EntryList& addedVertices, const EntryList& addedEdges, bool dropped) {
  if (!sameAsLastPass()) return false;
  const bool vertices = view_.viewIndices_.fading < countOf(view_.vertexViewFormal_);
  const bool edges = view_.viewIndices_.edgeFading < countOf(view_.edgeViewFormal_);
  if (!vertices && !edges) return true;
  std::unordered_set<const Element*> selected;
  for (const ViewEntry* entry : view_.selection_.selectedVertices()) selected.insert(entry->element);
  for (const ViewEntry* entry : view_.selection_.selectedEdges()) selected.insert(entry->element);
  // A new entry is never in a selection list, but a new edge joining two selected vertices
  // starts a walk of its own.
  std::vector<bool> chosen;
  for (const ViewEntry* entry : addedEdges)
    chosen.push_back(selected.count(entry->edge()->first()) != 0 && selected.count(entry->edge()->second()) != 0);
  if (selected.empty() || fadingLevels == 0) {
    // No walk: every value depends on its own element only.
    const std::int32_t base = selected.empty() ? 0 : fadingMaximum;
    if (vertices)
      for (ViewEntry* entry : addedVertices) setFading(*entry, view_.viewIndices_.fading, base);
    if (edges)
      for (std::size_t i = 0; i < addedEdges.size(); ++i)
        setFading(*addedEdges[i], view_.viewIndices_.edgeFading, chosen[i] ? 0 : base);
    return true;
  }
  if (dropped || !vertices || !edges || std::find(chosen.begin(), chosen.end(), true) != chosen.end())
    return false;
  return fadeAddedPieces(addedVertices, addedEdges);
}

namespace {

// The value of every level up to the first that reaches the maximum; empty unless the
// values rise strictly until then. Only then does every element's value follow from its
// distance to the nearest start alone (a walk stopped by an equal value loses nothing).
std::vector<std::int32_t> strictlyRisingValues(std::uint64_t levels, std::int32_t maximum) {
  constexpr std::uint64_t mostLevels = 1 << 16;
  std::vector<std::int32_t> values;
  if (maximum <= 0 || maximum == std::numeric_limits<std::int32_t>::max() || levels == 0 || levels > mostLevels ||
      levels > static_cast<std::uint64_t>(maximum))
    return values;
  const float step = 1.0f / static_cast<float>(levels);
  for (std::int32_t level = 0; level <= static_cast<std::int32_t>(levels) + 1; ++level) {
    const std::int32_t value = AutomaticFadingVisitor::valueAt(level, maximum, step);
    if (!values.empty() && value <= values.back()) return {};
    values.push_back(value);
    if (value >= maximum) return value == maximum ? values : std::vector<std::int32_t>();
  }
  return {};
}

// The elements a synchronisation added, as a graph of their own: each new edge with its
// ends, each vertex (old or new) with its new edges.
class AddedElements {
 public:
  AddedElements(const ViewFading::EntryList& vertices, const ViewFading::EntryList& edges) {
    for (ViewEntry* entry : vertices) fresh_.emplace(entry->element, entry);
    for (ViewEntry* entry : edges) {
      fresh_.emplace(entry->element, entry);
      edges_.insert(entry);
      Edge* edge = entry->edge();
      edgesAt_[edge->first()].push_back(entry);
      if (edge->second() != edge->first()) edgesAt_[edge->second()].push_back(entry);
    }
  }
  bool isEdge(const ViewEntry* entry) const { return edges_.count(entry) != 0; }
  // The new entry of a vertex, or null for an old one.
  ViewEntry* entryOf(Vertex* vertex) const {
    auto found = fresh_.find(vertex);
    return found != fresh_.end() ? found->second : nullptr;
  }
  // Calls next(entry) for each new element beside the new element, and old(vertex) for each
  // old vertex at a new edge.
  template <class Next, class Old>
  void around(ViewEntry* entry, Next next, Old old) const {
    if (!isEdge(entry)) return at(entry->vertex(), next);
    for (Vertex* end : {entry->edge()->first(), entry->edge()->second()}) {
      if (ViewEntry* added = entryOf(end))
        next(added);
      else
        old(end);
    }
  }
  // Calls next(entry) for each new edge at the vertex.
  template <class Next>
  void at(Vertex* vertex, Next next) const {
    auto found = edgesAt_.find(vertex);
    if (found != edgesAt_.end())
      for (ViewEntry* edge : found->second) next(edge);
  }

 private:
  std::unordered_map<const Element*, ViewEntry*> fresh_;
  std::unordered_set<const ViewEntry*> edges_;
  std::unordered_map<const Vertex*, std::vector<ViewEntry*>> edgesAt_;
};

using Levels = std::unordered_map<ViewEntry*, std::int64_t>;
constexpr std::int64_t unreached = -1;

// Gives the piece at the old vertex its levels, a walk from that vertex, whose level
// follows from the value the last pass gave it. False when that value is none a pass gives.
bool levelPiece(Vertex* attachment, std::int32_t attachmentValue, std::int32_t maximum,
                const AddedElements& added, const std::vector<std::int32_t>& values, Levels& levels) {
  if (attachmentValue == maximum + 1) return true;  // out of reach, and so is the piece
  auto level = std::find(values.begin(), values.end(), attachmentValue);
  if (level == values.end()) return false;
  std::vector<std::pair<ViewEntry*, std::int64_t>> pending;
  added.at(attachment, [&](ViewEntry* edge) { pending.emplace_back(edge, level - values.begin() + 1); });
  for (std::size_t i = 0; i < pending.size(); ++i) {
    // Plain copies, not a structured binding: a lambda may capture those only from C++20.
    ViewEntry* const entry = pending[i].first;
    const std::int64_t distance = pending[i].second;
    std::int64_t& known = levels[entry];
    if (known != unreached) continue;
    known = distance;
    added.around(entry, [&](ViewEntry* next) { pending.emplace_back(next, distance + 1); }, [](Vertex*) {});
  }
  return true;
}

}  // namespace

bool ViewFading::fadeAddedPieces(const EntryList& addedVertices, const EntryList& addedEdges) {
  const std::vector<std::int32_t> values = strictlyRisingValues(fadingLevels, fadingMaximum);
  if (values.empty()) return false;
  const AddedElements added(addedVertices, addedEdges);
  // Level of each new element: its distance from the nearest start. Pieces of new elements
  // joined by new edges hang at one old vertex at most (a piece touching two may shorten
  // the distance between them, which only a full pass follows), so their distances run
  // through that vertex, and no old element's distance changes.
  Levels levels;
  std::vector<ViewEntry*> piece;
  for (const EntryList* list : {&addedVertices, &addedEdges}) {
    for (ViewEntry* first : *list) {
      if (levels.count(first) != 0) continue;
      piece.assign(1, first);
      levels[first] = unreached;
      Vertex* attachment = nullptr;
      bool twoAttachments = false;
      for (std::size_t i = 0; i < piece.size(); ++i)
        added.around(piece[i], [&](ViewEntry* next) { if (levels.emplace(next, unreached).second) piece.push_back(next); },
                     [&](Vertex* old) {
                       twoAttachments = twoAttachments || (attachment != nullptr && attachment != old);
                       attachment = old;
                     });
      if (twoAttachments) return false;
      if (attachment == nullptr) continue;
      auto found = view_.vertexMap_.find(attachment);
      const Placed<Fading>* value = found == view_.vertexMap_.end() ? nullptr
                            : valueAs<Fading>(propertyAt(*found->second.properties, view_.viewIndices_.fading));
      if (value == nullptr || !levelPiece(attachment, value->get(), fadingMaximum, added, values, levels)) return false;
    }
  }
  const std::int32_t base = fadingMaximum + 1;
  for (const auto& [entry, level] : levels) {
    const std::int32_t value =
        level == unreached ? base : values[static_cast<std::size_t>(std::min<std::int64_t>(level, values.size() - 1))];
    setFading(*entry, added.isEdge(entry) ? view_.viewIndices_.edgeFading : view_.viewIndices_.fading, value);
  }
  fadingStep = 1.0f / static_cast<float>(fadingLevels);
  return true;
}

}  // namespace qk
