/*
 * Binds a graph to per-element entries and answers look-ups, position changes and drawing-order
 * moves from them. setGraph builds a complete new set of entries aside, swaps it in, and then
 * refreshes what depends on it: property indices, draw index, gesture and selection. Positions go
 * through one look-up that picks the view-level or graph-level value by index, so the indices must
 * be bound before a value is read. The readers' helpers resolve stored identifiers to entries, and
 * finishRead installs the order they produced. Views are counted, and the code that replaces one
 * stores the new pointer before releasing the old.
 */
#include "graphview/GraphView.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graphview/EdgeViewFactory.h"
#include "graphview/ShownProperty.h"
#include "graphview/VertexViewFactory.h"

namespace qk {

namespace {

// A missing set and a property absent from it are treated alike, so callers test the index against
// the set's count instead of testing the set.
std::uint64_t formalIndexIn(const FormalProperties* set, const Property& sample) {
  return set == nullptr ? noPropertyIndex : set->indexOf(sample);
}

// Compares identifiers, not pointers, because addresses and the map's own order can differ between
// runs.
template <class Element>
bool idLess(const Element* a, const Element* b) {
  return a->id() < b->id();
}

// The map's keys in identifier order.
template <class Element, class Map>
std::vector<Element*> inIdOrder(const Map& map) {
  std::vector<Element*> members;
  members.reserve(map.size());
  for (const auto& member : map) members.push_back(member.first);
  std::sort(members.begin(), members.end(), idLess<Element>);
  return members;
}

}  // namespace

GraphView::GraphView(FormalProperties* vertexViewFormal, FormalProperties* edgeViewFormal)
    : vertexViewFormal_(vertexViewFormal), edgeViewFormal_(edgeViewFormal) {
  bindProperties();
  // With no graph yet, this replaces the zero-initialised graph indices with noPropertyIndex; a
  // left-over 0 would name the first property of a set.
  bindGraphProperties();
}

GraphView::~GraphView() {
  // A use count already at 0 means a holder released too often; that is no reason to stop
  // the clean-up here.
  try {
    releaseEntries(vertexMap_);
    releaseEntries(edgeMap_);
    // Entries that show a default view hold their own uses of it, given back above, so this
    // returns just the use kept by the field.
    if (defaultVertexView_ != nullptr) defaultVertexView_->release();
    if (defaultEdgeView_ != nullptr) defaultEdgeView_->release();
  } catch (const std::logic_error&) {
  }
}

void GraphView::bindProperties() {
  const FormalProperties* v = vertexViewFormal_;
  const FormalProperties* e = edgeViewFormal_;
  // The values are positional: their order must match the fields of ViewLevelIndices, six from the
  // vertex set and then four from the edge set. A swapped pair would still compile and read the
  // wrong property.
  viewIndices_ = {formalIndexIn(v, prototypeOf<X>()),        formalIndexIn(v, prototypeOf<Y>()),
                  formalIndexIn(v, prototypeOf<Z>()),        formalIndexIn(v, prototypeOf<Selected>()),
                  formalIndexIn(v, prototypeOf<Fading>()),   formalIndexIn(v, prototypeOf<Unfaded>()),
                  formalIndexIn(e, prototypeOf<Selected>()), formalIndexIn(e, prototypeOf<_I1>()),
                  formalIndexIn(e, prototypeOf<Fading>()),   formalIndexIn(e, prototypeOf<Unfaded>())};
}

// The graph-level indices belong to the bound graph's formal sets, so setGraph repeats this after
// graph_ has changed. The order must match GraphLevelIndices.
void GraphView::bindGraphProperties() {
  const FormalProperties* v = graph_ != nullptr ? graph_->graphVertexFormalProperties() : nullptr;
  const FormalProperties* e = graph_ != nullptr ? graph_->graphEdgeFormalProperties() : nullptr;
  graphIndices_ = {formalIndexIn(v, prototypeOf<X>()), formalIndexIn(v, prototypeOf<Y>()),
                   formalIndexIn(v, prototypeOf<Z>()), formalIndexIn(v, prototypeOf<Selected>()),
                   formalIndexIn(e, prototypeOf<Selected>())};
}

void GraphView::setGraph(Graph* graph) {
  // Binding the same graph again does not synchronise the entries; that is the work of update().
  if (graph == graph_) return;
  std::lock_guard<ViewMutex> lock(mutex_);
  // The new entries grow in locals, so an exception while building leaves the old binding as it
  // was.
  VertexEntryMap vertices;
  EdgeEntryMap edges;
  EntryList sequence, edgeSequence;
  if (graph != nullptr) {
    try {
      buildEntries(*graph, vertices, edges, sequence, edgeSequence);
    } catch (...) {
      // Entries built before the failure already own values and view uses, which the maps'
      // destructors would not give back.
      releaseEntries(vertices);
      releaseEntries(edges);
      throw;
    }
  }
  releaseEntries(vertexMap_);
  releaseEntries(edgeMap_);
  // Swapping unordered maps keeps their elements in place, so the pointers that buildEntries put
  // into the two sequences stay valid in the members.
  vertexMap_.swap(vertices);
  edgeMap_.swap(edges);
  drawSequence_.swap(sequence);
  edgeSequence_.swap(edgeSequence);
  graph_ = graph;
  drawing_.invalidateDrawIndex();
  // Records the point up to which the entries match the graph, so a later update() starts from
  // here.
  syncedSerial_ = graph != nullptr ? graph->changeSerial() : 0;
  // Runs after the swap because the gesture's elements are looked up in the new maps.
  followInteraction();
  fading_.forgetPass();
  // Must come before the selection is collected: Selected may be stored at graph level, and the
  // old indices belong to the previous graph's sets.
  bindGraphProperties();
  selection_.collectSelectedVertices();
  selection_.collectSelectedEdges();
}

void GraphView::buildEntries(Graph& graph, VertexEntryMap& vertices, EdgeEntryMap& edges, EntryList& sequence,
                             EntryList& edgeSequence) {
  const std::vector<Vertex*> members = inIdOrder<Vertex>(graph.vertexMap());
  sequence.reserve(members.size());
  vertices.reserve(members.size());
  for (Vertex* vertex : members) {
    // The entry goes into the map with null pointers first and is filled afterwards. If creating
    // the values or getting the default view throws, the caller finds the half-filled entry in the
    // map and releases what it has. Pointers to map elements survive later insertions, so the
    // sequence can hold them.
    ViewEntry& entry = vertices.emplace(vertex, ViewEntry{vertex, nullptr, nullptr}).first->second;
    sequence.push_back(&entry);
    entry.properties = new ActualProperties(*vertexViewFormal_);
    // Each entry takes one use of the shared default view: 100 vertices hold 100 uses besides the
    // one in the field.
    entry.view = getDefaultVertexView();
  }
  const std::vector<Edge*> memberEdges = inIdOrder<Edge>(graph.edgeMap());
  edgeSequence.reserve(memberEdges.size());
  edges.reserve(memberEdges.size());
  for (Edge* edge : memberEdges) {
    ViewEntry& entry = edges.emplace(edge, ViewEntry{edge, nullptr, nullptr}).first->second;
    edgeSequence.push_back(&entry);
    entry.properties = new ActualProperties(*edgeViewFormal_);
    // The edge set need not contain _I1, and the property at the index may be of another type; in
    // both cases the edge gets no number.
    if (viewIndices_.edgeParallel < countOf(edgeViewFormal_)) {
      if (auto* parallel = propertyAt(*entry.properties, viewIndices_.edgeParallel).as<_I1>())
        parallel->set(0);
    }
    entry.view = getDefaultEdgeView();
  }
}

template <class Map>
void GraphView::releaseEntries(Map& map) {
  for (auto& member : map) {
    ViewEntry& entry = member.second;
    delete entry.properties;
    // Both pointers are cleared before release(), which can throw. A second pass over the same map
    // then skips what was already given up instead of deleting or releasing it twice.
    entry.properties = nullptr;
    View* view = entry.view;
    entry.view = nullptr;
    if (view != nullptr) view->release();
  }
  map.clear();
}

void GraphView::update(Subject*) {}

void GraphView::endDraw(Rectangle&) {}

void GraphView::setSize(Size) {}

void GraphView::selectionChanged() {}

void GraphView::firstVertexChanged(Edge*, Vertex*) {}

void GraphView::secondVertexChanged(Edge*, Vertex*) {}

bool GraphView::canChangeFirstVertex(const ViewEntry&, Vertex*) { return true; }

bool GraphView::canChangeSecondVertex(const ViewEntry&, Vertex*) { return true; }

VertexView* GraphView::getDefaultVertexView() {
  if (defaultVertexView_ == nullptr)
    defaultVertexView_ =
        VertexViewFactory::instance()->acquireSquareDotView(true, DotView::Gray, DotView::Gray, DotView::E, DotView::W, 9);
  // The use from acquiring stays with the field and this one goes to the caller, so a caller that
  // does not keep the view has to release it.
  defaultVertexView_->addRef();
  return defaultVertexView_;
}

EdgeView* GraphView::getDefaultEdgeView() {
  if (defaultEdgeView_ == nullptr) defaultEdgeView_ = EdgeViewFactory::instance()->acquireStraightEdgeView(DotView::Gray);
  defaultEdgeView_->addRef();
  return defaultEdgeView_;
}

// The caller's use passes to the field, so handing over the view already held also needs a raised
// count. Entries showing the old default keep it through their own uses. After null, the next
// getDefaultVertexView acquires a new one.
void GraphView::setDefaultVertexView(VertexView* view) {
  VertexView* old = defaultVertexView_;
  defaultVertexView_ = view;
  if (old != nullptr) old->release();
}

void GraphView::setDefaultEdgeView(EdgeView* view) {
  EdgeView* old = defaultEdgeView_;
  defaultEdgeView_ = view;
  if (old != nullptr) old->release();
}

std::string GraphView::graphIdText() const { return graph_ != nullptr ? std::to_string(graph_->id()) : "none"; }

// The reference stays good while other vertices are added, but not after this vertex's entry is
// erased or another graph is bound.
ViewEntry& GraphView::vertexEntry(Vertex* vertex) {
  auto found = vertexMap_.find(vertex);
  if (found == vertexMap_.end()) throw std::runtime_error("Vertex not found");
  return found->second;
}

ActualProperties* GraphView::vertexProperties(Vertex* vertex) {
  auto found = vertexMap_.find(vertex);
  if (found == vertexMap_.end()) throw std::runtime_error("Vertex properties not found");
  return found->second.properties;
}

ActualProperties* GraphView::edgeProperties(Edge* edge) {
  auto found = edgeMap_.find(edge);
  if (found == edgeMap_.end()) throw std::runtime_error("Edge properties not found");
  return found->second.properties;
}

// The message must also work for a null vertex, which is written as "none" instead of being asked
// for its identifier.
ViewEntry& GraphView::memberEntry(Vertex* vertex) {
  auto found = vertexMap_.find(vertex);
  if (found == vertexMap_.end())
    throw std::runtime_error("Vertex " + (vertex != nullptr ? std::to_string(vertex->id()) : std::string("none")) +
                             " does not belong to graph " + graphIdText() + "\n");
  return found->second;
}

VertexView* GraphView::vertexView(Vertex* vertex) { return memberEntry(vertex).vertexView(); }

void GraphView::setVertexView(Vertex* vertex, VertexView* view) {
  ViewEntry& entry = memberEntry(vertex);
  View* old = entry.view;
  // Storing the same view again is fine when the caller has raised its count: 3 uses become 4, and
  // the release below brings them back to 3.
  entry.view = view;
  drawing_.invalidateDrawIndex();
  if (old != nullptr) old->release();
}

void GraphView::setEdgeView(Edge* edge, EdgeView* view) {
  auto found = edgeMap_.find(edge);
  if (found == edgeMap_.end())
    throw std::runtime_error("Edge " + (edge != nullptr ? std::to_string(edge->id()) : std::string("none")) +
                             " does not belong to graph " + graphIdText() + "\n");
  View* old = found->second.view;
  found->second.view = view;
  drawing_.invalidateDrawIndex();
  if (old != nullptr) old->release();
}

// Two places are exchanged and nothing in between shifts. With the order A B C D, bringToFront(A)
// gives D B C A, not B C D A. A vertex that is not in the sequence is ignored.
void GraphView::exchangeInSequence(Vertex* vertex, std::size_t (*move)(std::size_t, std::size_t)) {
  const std::size_t size = drawSequence_.size();
  if (size < 2) return;
  auto found = std::find_if(drawSequence_.begin(), drawSequence_.end(),
                            [vertex](const ViewEntry* entry) { return entry->element == vertex; });
  if (found == drawSequence_.end()) return;
  const auto from = static_cast<std::size_t>(found - drawSequence_.begin());
  // At an end of the sequence `move` may answer the old index; the swap then changes nothing, yet
  // orderChanged is still called.
  std::swap(drawSequence_[from], drawSequence_[move(from, size)]);
  drawing_.orderChanged();
}

void GraphView::bringForward(Vertex* vertex) {
  // Of 4 entries, index 1 moves to 2, while index 3 stays because 3 + 1 is not below 4.
  exchangeInSequence(vertex, [](std::size_t at, std::size_t size) { return at + 1 < size ? at + 1 : at; });
}

void GraphView::sendBackward(Vertex* vertex) {
  exchangeInSequence(vertex, [](std::size_t at, std::size_t) { return at > 0 ? at - 1 : at; });
}

void GraphView::bringToFront(Vertex* vertex) {
  exchangeInSequence(vertex, [](std::size_t, std::size_t size) { return size - 1; });
}

void GraphView::sendToBack(Vertex* vertex) {
  exchangeInSequence(vertex, [](std::size_t, std::size_t) -> std::size_t { return 0; });
}

template <class P>
Placed<P>* GraphView::vertexValue(Vertex* vertex, ActualProperties* values, std::uint64_t viewIndex,
                          std::uint64_t graphIndex) const {
  // Once this branch is taken its result is final: a null from valueAs does not lead on to the
  // graph level. Passing null values is therefore the way to ask for the graph-level value.
  if (values != nullptr && viewIndex < countOf(vertexViewFormal_))
    return valueAs<P>(propertyAt(*values, viewIndex));
  // Reached when no values were given or the view-level set lacks the property. The index is
  // tested first, so the graph is asked for the vertex's values only when its set has the
  // property.
  if (graph_ != nullptr && graphIndex < countOf(graph_->graphVertexFormalProperties()))
    return valueAs<P>(propertyAt(*graph_->vertexProperties(vertex), graphIndex));
  return nullptr;
}

// The selection reads Selected through the same look-up.
template Placed<Selected>* GraphView::vertexValue<Selected>(Vertex*, ActualProperties*, std::uint64_t,
                                                            std::uint64_t) const;

Placed<X>* GraphView::xProperty(Vertex* vertex, ActualProperties* values) const {
  return vertexValue<X>(vertex, values, viewIndices_.x, graphIndices_.x);
}

Placed<Y>* GraphView::yProperty(Vertex* vertex, ActualProperties* values) const {
  return vertexValue<Y>(vertex, values, viewIndices_.y, graphIndices_.y);
}

Placed<Z>* GraphView::zProperty(Vertex* vertex, ActualProperties* values) const {
  return vertexValue<Z>(vertex, values, viewIndices_.z, graphIndices_.z);
}

// P is the whole value type, such as Placed<X>, deduced from the finder. The finder's parameter
// types also choose between the overloads of xProperty and yProperty.
template <class P>
std::int32_t GraphView::positionOr0(P* (GraphView::*find)(Vertex*, ActualProperties*) const, Vertex* vertex,
                                    ActualProperties* values) const {
  try {
    const P* value = (this->*find)(vertex, values);
    return value != nullptr ? value->get() : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

std::int32_t GraphView::getX(Vertex* vertex, ActualProperties* values) const {
  return positionOr0(&GraphView::xProperty, vertex, values);
}

std::int32_t GraphView::getY(Vertex* vertex, ActualProperties* values) const {
  return positionOr0(&GraphView::yProperty, vertex, values);
}

std::int32_t GraphView::getZ(Vertex* vertex, ActualProperties* values) const {
  return positionOr0(&GraphView::zProperty, vertex, values);
}

namespace {

// Adds the delta to the position found (or sets it with `replace`); 0 without one.
template <class P>
std::int32_t changePosition(P* value, std::int32_t amount, bool replace) {
  if (value == nullptr) return 0;
  // Adding -3 to a position of 10 stores 7, while replacing stores -3. The sum must fit in 32
  // bits.
  value->set(replace ? amount : value->get() + amount);
  return value->get();
}

}  // namespace

void GraphView::setX(Vertex* vertex, ActualProperties* values, std::int32_t value) {
  // Done before the attempt, so the draw index is dropped even when there turns out to be no value
  // to set.
  drawing_.invalidateDrawIndex();
  try {
    changePosition(xProperty(vertex, values), value, true);
  } catch (const std::exception&) {
  }
}

void GraphView::setY(Vertex* vertex, ActualProperties* values, std::int32_t value) {
  drawing_.invalidateDrawIndex();
  try {
    changePosition(yProperty(vertex, values), value, true);
  } catch (const std::exception&) {
  }
}

// An answer of 0 is ambiguous: the new position may be 0, or there was no value to change.
std::int32_t GraphView::addX(Vertex* vertex, ActualProperties* values, std::int32_t delta) {
  drawing_.invalidateDrawIndex();
  try {
    return changePosition(xProperty(vertex, values), delta, false);
  } catch (const std::exception&) {
    return 0;
  }
}

std::int32_t GraphView::addY(Vertex* vertex, ActualProperties* values, std::int32_t delta) {
  drawing_.invalidateDrawIndex();
  try {
    return changePosition(yProperty(vertex, values), delta, false);
  } catch (const std::exception&) {
    return 0;
  }
}

Point GraphView::vertexPosition(Vertex* vertex) const {
  auto found = vertexMap_.find(vertex);
  // Null values steer the look-up to the graph level for a vertex without an entry.
  ActualProperties* values = found != vertexMap_.end() ? found->second.properties : nullptr;
  return {getX(vertex, values), getY(vertex, values)};
}

void GraphView::draw(Rectangle& rectangle) {
  // The drawing and the hooks it calls run with the mutex held, so an override of beginDraw or
  // endDraw must not call update() or setGraph.
  std::lock_guard<ViewMutex> lock(mutex_);
  drawing_.draw(rectangle);
}

void GraphView::beginDraw(Rectangle&) {
  if (graph_ != nullptr) graph_->updateIncidenceLists(true);
}

void GraphView::writeText(std::ostream& out) { textForm_.write(out); }

void GraphView::readText(std::istream& in) { textForm_.read(in); }

void GraphView::save(const std::string& path) { textForm_.save(path); }

void GraphView::load(const std::string& path) { textForm_.load(path); }

void GraphView::writeXml(TiXmlElement& element) { xmlForm_.write(element); }

void GraphView::readXml(const TiXmlElement& root) { xmlForm_.read(root); }

Graph* GraphView::findStoredGraph(std::int64_t id) {
  // Negative identifiers are refused before the cast below, which would turn -1 into
  // 18446744073709551615.
  if (space_ == nullptr || id < 0) return nullptr;
  GraphFactory& graphs = space_->graphFactory();
  // The lock covers just the search; the graph is used after it is released, so the graph has to
  // outlive the caller's work by other means.
  std::lock_guard<std::mutex> lock(graphs.mutex());
  for (Graph* graph : graphs.graphs())
    if (graph->id() == static_cast<std::uint64_t>(id)) return graph;
  return nullptr;
}

// The identifier is resolved in the space first and then in this view's map, so a vertex that
// exists but belongs to another graph fails too.
ViewEntry& GraphView::entryToRead(std::uint64_t vertexId) {
  Vertex* vertex = space_ != nullptr ? space_->vertexFactory().find(vertexId) : nullptr;
  auto found = vertexMap_.find(vertex);
  if (vertex == nullptr || found == vertexMap_.end())
    throw std::runtime_error("Vertex " + std::to_string(vertexId) + " not found in VertexViewMap[" +
                             std::to_string(vertexMap_.size()) + "]\nGraph " +
                             (graph_ != nullptr ? std::to_string(graph_->id()) : std::string("none")) +
                             " order = " + std::to_string(vertexMap_.size()) + "\n");
  return found->second;
}

ViewEntry& GraphView::edgeEntryToRead(std::uint64_t edgeId) {
  Edge* edge = space_ != nullptr ? space_->edgeFactory().find(edgeId) : nullptr;
  auto found = edgeMap_.find(edge);
  if (edge == nullptr || found == edgeMap_.end()) throw std::runtime_error("Edge not found");
  return found->second;
}

// The map and the drawing order must both have the count read. Together with the refusal of
// vertices named twice, this means that a file which passes names each vertex exactly once.
void GraphView::checkVertexCount(std::uint64_t count) {
  if (count == drawSequence_.size() && count == vertexMap_.size()) return;
  throw std::runtime_error("Incorrect number of vertices.\n\tVertex count read from file: " + std::to_string(count) +
                           "\n\tVertex sequence size: " + std::to_string(drawSequence_.size()) +
                           "\n\tVertex view map size: " + std::to_string(vertexMap_.size()) + "\n");
}

void GraphView::ensureDefaultViews() {
  // Getting the view creates it if needed and adds a use; releasing that use at once leaves just
  // the field's own, so the count does not grow with repeated calls.
  getDefaultVertexView()->release();
  getDefaultEdgeView()->release();
}

void GraphView::storeVertexView(ViewEntry& entry, VertexView* view) {
  View* old = entry.view;
  // The given view's use passes to the entry, and the default view arrives with one of its own. If
  // getting the default throws, the entry still holds its old view. The draw index is left alone
  // here because finishRead drops it once for the whole read.
  entry.view = view != nullptr ? view : getDefaultVertexView();
  if (old != nullptr) old->release();
}

void GraphView::storeEdgeView(ViewEntry& entry, EdgeView* view) {
  View* old = entry.view;
  entry.view = view != nullptr ? view : getDefaultEdgeView();
  if (old != nullptr) old->release();
}

void GraphView::finishRead(EntryList& sequence) {
  {
    // The block ends the lock before update(), which takes the same non-recursive mutex.
    std::lock_guard<ViewMutex> lock(mutex_);
    // The pointers in the list must refer to entries of vertexMap_. The caller's list receives the
    // old order.
    drawSequence_.swap(sequence);
    drawing_.invalidateDrawIndex();
  }
  update();
  // Collected last, so the lists are built from the values just read and from entries that
  // update() has kept or added.
  selection_.collectSelectedVertices();
  selection_.collectSelectedEdges();
}

}  // namespace qk
