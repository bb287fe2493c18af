#pragma once
// qk::GraphView: one view of one graph. For every vertex and edge of the graph it keeps one
// entry (qk::ViewEntry) with view-level values and a shared view; it keeps the order in which
// vertices are drawn, the selected vertices and edges, the default views given to new
// elements, and the positions through which layouts, rotation and the mouse move vertices.
// It is the abstract base of the toolkit's views.
//
// The view is the owner of parts that each keep their own state: the selection
// (ViewSelection), the hit tests (ViewHitTest), the automatic fading (ViewFading), the drawing
// with its draw index (ViewDrawing) and the text and XML forms (ViewTextForm, ViewXmlForm).
// Callers reach a part through the view (view.selection().selectVertex(...)); the entries, the
// drawing order, positions, synchronisation and the mouse gestures stay with the view itself.
//
// Each element has exactly one stored entry, in its map; the draw sequence, the edge order
// and the selection lists point to it, so a view change is seen everywhere at once. Walks
// of the graph's members and of the edge map follow identifier order, so they repeat from
// run to run.
//
// Ownership: the view owns every entry's values and one use count of each entry's view and
// of each default view; not the graph, the formal sets or the space.
//
// Concurrency: the mutex (not recursive) is held by setGraph, update, draw and the
// bounding rectangle; everything else (selection, hit tests, positions, fading) runs
// without it on the caller's thread under the owner's lock. An operation that holds the
// mutex never calls one that takes it.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "graph/Geometry.h"
#include "graph/NamedProperties.h"
#include "graph/PointerHash.h"
#include "graph/SpaceView.h"
#include "graph/Subject.h"
#include "graphview/IVertexDrawSequence.h"
#include "graphview/ViewDrawing.h"
#include "graphview/ViewEntry.h"
#include "graphview/ViewFading.h"
#include "graphview/ViewHitTest.h"
#include "graphview/ViewMutex.h"
#include "graphview/ViewSelection.h"
#include "graphview/ViewTextForm.h"
#include "graphview/ViewXmlForm.h"

namespace qk {

class Bitmap;
class CursorTools;
class DrawingTools;
class FormalProperties;
class Graph;
class Space;
struct MemberChange;

class GraphView : public IVertexDrawSequence, public Observer, public SpaceView {
 public:
  using VertexEntryMap = std::unordered_map<Vertex*, ViewEntry, PointerHash>;
  using EdgeEntryMap = std::unordered_map<Edge*, ViewEntry, PointerHash>;
  using EntryList = std::vector<ViewEntry*>;

  // The formal sets of the view-level values of vertices and edges; not owned, not null.
  GraphView(FormalProperties* vertexViewFormal, FormalProperties* edgeViewFormal);
  GraphView(const GraphView&) = delete;
  GraphView& operator=(const GraphView&) = delete;
  // Deletes every entry's values, releases every entry's view and the default views. The
  // graph is neither deleted nor unbound.
  ~GraphView() override;

  void bringForward(Vertex* vertex) override;
  void sendBackward(Vertex* vertex) override;
  void bringToFront(Vertex* vertex) override;
  void sendToBack(Vertex* vertex) override;

  // Does nothing; a view that repaints on notice overrides it. A view that "notifies
  // itself" calls it with the viewed graph.
  void update(Subject* subject) override;

  virtual void clear(Rectangle rectangle) = 0;
  // Paints what can be seen in the rectangle (normalised in place) through drawing(),
  // under the mutex.
  virtual void draw(Rectangle& rectangle);
  // Called by draw, under the mutex, before any element; rebuilds the incidence lists.
  virtual void beginDraw(Rectangle& rectangle);
  // Called after everything was drawn; does nothing here.
  virtual void endDraw(Rectangle& rectangle);
  // The union of every vertex view's rectangle; (0, 0, 0, 0) for an empty view. Takes the
  // mutex; an entry without a view throws as draw does.
  virtual Rectangle getBoundingRectangle();
  virtual void flush(Rectangle rectangle) = 0;
  // Does nothing here.
  virtual void setSize(Size size);
  virtual DrawingTools* getDrawingTools() = 0;
  virtual CursorTools* getCursorTools() = 0;
  virtual Bitmap* getBitmap() = 0;
  // The default views, acquired on first use (a filled Gray square dot of size 9 with the
  // name east and the weight west; the Gray straight edge view). Each call raises the
  // count, so the caller owns one use.
  virtual VertexView* getDefaultVertexView();
  virtual EdgeView* getDefaultEdgeView();
  // Release the old default view and keep the given one without raising its count.
  virtual void setDefaultVertexView(VertexView* view);
  virtual void setDefaultEdgeView(EdgeView* view);
  // Hooks; the base does nothing or agrees.
  virtual void selectionChanged();
  virtual void firstVertexChanged(Edge* newEdge, Vertex* oldFirst);
  virtual void secondVertexChanged(Edge* newEdge, Vertex* oldSecond);
  virtual bool canChangeFirstVertex(const ViewEntry& edgeEntry, Vertex* vertex);
  virtual bool canChangeSecondVertex(const ViewEntry& edgeEntry, Vertex* vertex);

  // Looks the view-level indices up again (after the formal sets were refilled).
  void bindProperties() override;
  // Binds the view to a graph, or empties it with null: every old entry goes, and every
  // member gets an entry with new values and the default view, vertices and edges in
  // identifier order; every edge's _I1 is 0. The selection lists are rebuilt from the
  // Selected values. The graph already bound changes nothing.
  void setGraph(Graph* graph);
  Graph* graph() const { return graph_; }
  // Brings the entries in line with the graph, under the mutex: entries of removed members
  // go (and leave the selection), surviving vertices keep their drawing order, new
  // vertices are appended in identifier order, new members get default views. With
  // numberParallelEdges a new edge's _I1 counts the earlier edges (identifier order) that
  // join the same two vertices: 0, 1, -1, 2, -2 ... Only the members the graph's change
  // log names are looked at while the log holds every change since the last call. Fading
  // is applied again unless off, with the values a full pass gives; when the last pass
  // started from the same selection and settings and the new elements cannot change any
  // old value (nothing removed, each new piece hanging at one old vertex, values rising
  // strictly with the level), only the new elements get theirs, so a Fading value set by
  // hand since that pass stays.
  void update();
  // Adds (dx, dy) to every vertex's position.
  void translate(std::int32_t dx, std::int32_t dy);
  // Turns every position by the angle (radians) about the centre of their bounding box,
  // keeping its minimum corner. False, with nothing moved, when there are no vertices or
  // all share one position.
  bool rotate(float angle);

  FormalProperties& vertexViewFormalProperties() override { return *vertexViewFormal_; }
  FormalProperties& edgeViewFormalProperties() override { return *edgeViewFormal_; }
  // The space whose graphs the readers bind and whose edge factory makes the mouse's
  // edges; not owned.
  void setSpace(Space* space) override { space_ = space; }
  Space* space() const { return space_; }

  // Look-ups; they throw std::runtime_error for an element the view does not hold:
  // "Vertex not found", "Vertex properties not found", "Edge properties not found".
  ViewEntry& vertexEntry(Vertex* vertex);
  ActualProperties* vertexProperties(Vertex* vertex);
  ActualProperties* edgeProperties(Edge* edge);
  // The vertex's view; "Vertex <id> does not belong to graph <graph id>\n" (the graph
  // "none" without one) when the view does not hold it.
  VertexView* vertexView(Vertex* vertex);
  // Release the old view and store the given one, whose count the caller has raised; the
  // errors of vertexView ("Edge <id> ..." for an edge).
  void setVertexView(Vertex* vertex, VertexView* view);
  void setEdgeView(Edge* edge, EdgeView* view);

  const VertexEntryMap& vertexMap() const { return vertexMap_; }
  const EdgeEntryMap& edgeMap() const { return edgeMap_; }
  // The vertices in drawing order (later ones on top).
  const EntryList& drawSequence() const { return drawSequence_; }
  // The edge map in identifier order.
  const EntryList& edgeSequence() const { return edgeSequence_; }
  // The parts that own the selection, the hit tests, the automatic fading and the drawing.
  ViewSelection& selection() { return selection_; }
  const ViewSelection& selection() const { return selection_; }
  ViewHitTest& hitTests() { return hitTests_; }
  ViewFading& fading() { return fading_; }
  const ViewFading& fading() const { return fading_; }
  ViewDrawing& drawing() { return drawing_; }

  // A vertex's X (Y, Z): the view-level value when values are given and the view-level set
  // has the property, else its graph-level value when the graph's set has it, else null.
  // A failed graph-level look-up throws as the graph does.
  Placed<X>* xProperty(Vertex* vertex, ActualProperties* values) const;
  Placed<Y>* yProperty(Vertex* vertex, ActualProperties* values) const;
  Placed<Z>* zProperty(Vertex* vertex, ActualProperties* values) const;
  Placed<X>* xProperty(const ViewEntry& entry) const { return xProperty(entry.vertex(), entry.properties); }
  Placed<Y>* yProperty(const ViewEntry& entry) const { return yProperty(entry.vertex(), entry.properties); }
  // The value; 0 when there is none or the look-up fails.
  std::int32_t getX(Vertex* vertex, ActualProperties* values) const;
  std::int32_t getY(Vertex* vertex, ActualProperties* values) const;
  std::int32_t getZ(Vertex* vertex, ActualProperties* values) const;
  std::int32_t getX(const ViewEntry& entry) const { return getX(entry.vertex(), entry.properties); }
  std::int32_t getY(const ViewEntry& entry) const { return getY(entry.vertex(), entry.properties); }
  // Assign; nothing when there is no value or the look-up fails.
  void setX(Vertex* vertex, ActualProperties* values, std::int32_t value);
  void setY(Vertex* vertex, ActualProperties* values, std::int32_t value);
  void setX(const ViewEntry& entry, std::int32_t value) { setX(entry.vertex(), entry.properties, value); }
  void setY(const ViewEntry& entry, std::int32_t value) { setY(entry.vertex(), entry.properties, value); }
  // Add the delta and answer the new value; 0 when there is none.
  std::int32_t addX(Vertex* vertex, ActualProperties* values, std::int32_t delta);
  std::int32_t addY(Vertex* vertex, ActualProperties* values, std::int32_t delta);

  // After the entries changed (update, setGraph): the gesture in progress keeps the new
  // entries of its elements. A vertex under the cursor that left the view is forgotten; an
  // edge being made or re-attached whose fixed vertex or edge left the view is cancelled.
  // Only the elements' addresses are looked up, so they may be freed already.
  void followInteraction();
  // A vertex's position with its view-level values, its graph-level position when the view
  // holds none for it.
  Point vertexPosition(Vertex* vertex) const;

  // The text and XML forms, carried out by ViewTextForm and ViewXmlForm.
  // Text form: the graph identifier and colours, the default views, the vertices in
  // drawing order and the edges, each with its view-level values and view; one record a
  // line, no line end after the last. Writing without a graph throws std::logic_error
  // "qk::GraphView error: no graph to write" before anything is written.
  void writeText(std::ostream& out) override;
  // Reads the text form into the space's graph it names (an identifier that names no
  // stored graph leaves the view empty). The view then holds the file's drawing order,
  // values, views and selection. A vertex or edge named twice, a count that differs from
  // the graph's, or an element the view lacks throws std::runtime_error; the drawing
  // order is then unchanged. Any failure leaves the view without a graph when it was
  // reading inside a space load, so it never points into elements the space drops.
  void readText(std::istream& in) override;
  // The same content as attributes and child elements of the given element.
  void writeXml(TiXmlElement& element) override;
  // Reads every "GraphView" child of the root; a "GraphId" that names no stored graph
  // throws "Incorrect GraphId found file reading GraphView from xml file". Vertex views of
  // other classes than the five own ones read as the default vertex view.
  void readXml(const TiXmlElement& root) override;
  // A view file: the line "Brelvox", then the text form, with CR LF line ends. load
  // throws std::runtime_error "qk::GraphView error: <path> is not a graph view file" when
  // the first line differs.
  void save(const std::string& path);
  void load(const std::string& path);

  // Mouse gestures; points are in the view's coordinates. True when the click selected
  // something, grabbed an edge end or made an edge that was kept.
  virtual bool onLeftDown(Point point, bool add);
  // True when a move ended, a rubber band caught vertices or an edge end was re-attached.
  virtual bool onLeftUp(Point point);
  // onLeftUp at the last point (for a lost mouse capture).
  virtual bool finishDrag();
  // Cancels picking and refuses the next context menu; always false.
  virtual bool onRightDown();
  // True only while moving the selection.
  virtual bool onMouseMove(Point point);
  // Start making an edge from (to) the given vertex; the next click on a vertex ends it.
  virtual void beginEdgeFrom(Vertex* vertex, ActualProperties* values);
  virtual void beginEdgeTo(Vertex* vertex, ActualProperties* values);
  // Moves the free end of the dragged edge end to the point.
  virtual void dragEdgeEnd(Point point);
  // False once after a right click cancelled picking, and while picking.
  virtual bool isContextMenuAllowed();

  // Top-left and extent of the area last cleared, drawn or sized.
  Point viewOrigin;
  Size viewSize;
  RgbColor penColor{0, 0, 0};
  RgbColor backgroundColor{255, 255, 255};
  // Set by callers; drawing does not apply them.
  float zoomX = 1.0f;
  float zoomY = 1.0f;
  // Set while drawing for a printer; fading then applies only with fadeWhenPrinting.
  bool printing = false;
  bool fadeWhenPrinting = true;
  // Whether the mouse may move vertices, draw rubber bands and change edges, and drag an
  // edge's first or second end to another vertex.
  bool editingEnabled = true;
  bool firstVertexChangeEnabled = true;
  bool secondVertexChangeEnabled = true;
  // An edge made by the mouse is kept only when the graph stays a forest.
  bool forestRequired = false;
  // New edges get a parallel-edge number in their view-level _I1.
  bool numberParallelEdges = true;

 protected:
  // Indices of the properties the view uses; noPropertyIndex when absent.
  struct ViewLevelIndices {
    std::uint64_t x, y, z, selected, fading, unfaded;              // vertex-view set
    std::uint64_t edgeSelected, edgeParallel, edgeFading, edgeUnfaded;  // edge-view set
  };
  struct GraphLevelIndices {
    std::uint64_t x, y, z, selected;  // graph-level vertex set
    std::uint64_t edgeSelected;       // graph-level edge set
  };

  // Held while binding, synchronising, drawing and measuring.
  ViewMutex mutex_;
  ViewLevelIndices viewIndices_{};
  GraphLevelIndices graphIndices_{};

 private:
  // The parts reach the entries, indices and hooks they work on through the view.
  friend class ViewSelection;
  friend class ViewHitTest;
  friend class ViewFading;
  friend class ViewDrawing;
  friend class ViewTextForm;
  friend class ViewXmlForm;

  // Reading steps the text and XML forms share.
  Graph* findStoredGraph(std::int64_t id);
  // The entry of the vertex (edge) with the identifier, or the readers' not-found error.
  ViewEntry& entryToRead(std::uint64_t vertexId);
  ViewEntry& edgeEntryToRead(std::uint64_t edgeId);
  void checkVertexCount(std::uint64_t count);
  void ensureDefaultViews();
  // Releases the entry's view and stores the given one, or the default view for null.
  void storeVertexView(ViewEntry& entry, VertexView* view);
  void storeEdgeView(ViewEntry& entry, EdgeView* view);
  // Takes the read drawing order; rebuilds the entries and the selection.
  void finishRead(EntryList& sequence);
  // Gesture steps (GraphViewMouse.cpp, GraphViewEdgeEnd.cpp).
  // The state of the gesture in progress; all clear when idle.
  struct Interaction {
    bool movingSelection = false;
    bool rubberBand = false;
    bool rubberBandAdds = false;
    bool pickingSecondVertex = false;
    bool pickingFirstVertex = false;
    bool draggingEdgeEnd = false;
    bool suppressContextMenu = false;
    Point lastPoint;
    Point lineStart;
    Point lineEnd;
    // The vertex under the cursor while picking (highlighted).
    ViewEntry target;
    // The vertex that keeps its place in the edge being made, with its view-level values.
    Vertex* fixedVertex = nullptr;
    ActualProperties* fixedValues = nullptr;
    ViewEntry reattachedEdge;
  };
  bool isPicking() const;
  void drawTemporary(void (GraphView::*figure)());
  void rubberBandFigure();
  void rubberLineFigure();
  void highlightFigure();
  void eraseLineAndHighlight();
  void lineStep(Point point);
  bool finishPicking();
  // Picking the second vertex of an edge from the given one, or the first.
  void beginEdge(bool pickSecond, Vertex* vertex, ActualProperties* values);
  bool tryGrabEdgeEnd(Point point);
  bool leftUpWithoutPicking(Point point);
  bool reattachEdgeEnd();
  void copyEdgeValues(Edge* oldEdge, Edge* newEdge, const ViewEntry& oldEntry, ActualProperties& viewValues);
  void clearPicking();
  void cursor(void (CursorTools::*set)());
  bool deselectAllAndNotify();
  void notifySelection();

  template <class P>
  Placed<P>* vertexValue(Vertex* vertex, ActualProperties* values, std::uint64_t viewIndex, std::uint64_t graphIndex) const;
  template <class P>
  std::int32_t positionOr0(P* (GraphView::*find)(Vertex*, ActualProperties*) const, Vertex* vertex,
                           ActualProperties* values) const;
  void bindGraphProperties();
  // Synchronisation steps (GraphViewSync.cpp). What a synchronisation changed: the new
  // entries, and whether any entry went.
  struct SyncResult {
    EntryList vertices, edges;
    bool dropped = false;
  };
  // Walks every entry and every member.
  void syncAllMembers(SyncResult& result);
  // Looks only at the elements the graph's change log names.
  void syncLoggedChanges(const MemberChange* first, const MemberChange* last, SyncResult& result);
  // New entries with default views: vertices appended in identifier order, edges put in
  // their place by identifier.
  void appendVertexEntries(std::vector<Vertex*>& added, SyncResult& result);
  void insertEdgeEntries(std::vector<Edge*>& added, SyncResult& result);
  // New entries for every member of the graph, in identifier order.
  void buildEntries(Graph& graph, VertexEntryMap& vertices, EdgeEntryMap& edges, EntryList& sequence,
                    EntryList& edgeSequence);
  // Deletes the values and releases the views of the entries.
  template <class Map>
  static void releaseEntries(Map& map);
  // Applies `move` (old index, size -> new index) to the vertex's place and exchanges the
  // two entries.
  void exchangeInSequence(Vertex* vertex, std::size_t (*move)(std::size_t, std::size_t));
  std::string graphIdText() const;
  // The vertex's entry, or std::runtime_error "Vertex <id> does not belong to graph <id>\n".
  ViewEntry& memberEntry(Vertex* vertex);

  VertexEntryMap vertexMap_;
  EdgeEntryMap edgeMap_;
  Graph* graph_ = nullptr;
  FormalProperties* vertexViewFormal_;
  FormalProperties* edgeViewFormal_;
  EntryList drawSequence_;
  EntryList edgeSequence_;
  Space* space_ = nullptr;
  // The graph's change serial when the entries were last brought in line with it.
  std::uint64_t syncedSerial_ = 0;
  VertexView* defaultVertexView_ = nullptr;
  EdgeView* defaultEdgeView_ = nullptr;
  Interaction interaction_;
  ViewSelection selection_{*this};
  ViewHitTest hitTests_{*this};
  ViewFading fading_{*this};
  ViewDrawing drawing_{*this};
  ViewTextForm textForm_{*this};
  ViewXmlForm xmlForm_{*this};
};

}  // namespace qk
