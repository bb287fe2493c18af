#pragma once
// A space of three vertices a, b, c with the edges a-b and b-c, and a graph view over it with
// a square, a circle and a diamond dot; the view's formal sets hold positions and selection.
// The process's view factories are emptied when it ends.
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "graph/FolderSpaceSupport.h"
#include "graphview/ViewPlacing.h"

struct ViewSpace : qk::test::ViewFixture {
  ViewSpace() {
    using qk::DotView;
    qk::Vertex* a = vertex();
    qk::Vertex* b = vertex();
    qk::Vertex* c = vertex();
    edge(a, b);
    edge(b, c);
    view->setSpace(space.get());
    view->setGraph(graph);
    qk::test::place(*this, a, 10, 20);
    qk::test::place(*this, b, 30, 40);
    qk::test::place(*this, c, 50, 60);
    qk::VertexViewFactory& views = *qk::VertexViewFactory::instance();
    view->setVertexView(a, views.acquireSquareDotView(false, DotView::Red, DotView::Blue, DotView::N, DotView::S, 7));
    view->setVertexView(b, views.acquireCircleDotView(true, DotView::Green, DotView::Gray, DotView::E, DotView::W, 9));
    view->setVertexView(c, views.acquireDiamondDotView(true, DotView::Yellow, DotView::Gray, DotView::E, DotView::W, 11));
    view->selection().selectVertex(view->vertexEntry(b), false);
    view->getDefaultVertexView()->release();
    view->getDefaultEdgeView()->release();
  }
  // The space with its view, as a file holds it.
  std::string text() {
    std::ostringstream out;
    space->writeText(out, view.get());
    return out.str();
  }
  // The view alone.
  std::string viewText() {
    std::ostringstream out;
    if (view->graph() != nullptr) view->writeText(out);
    return out.str();
  }
  // The space's members in a fixed order (a graph's members are kept unordered), then the view.
  std::string described() { return qk::test::describeSpace(*space) + "\n" + viewText(); }
  // After a failed load: the space as it was (`spaceBefore`), the view either as it was
  // (`viewBefore`) or on no graph with no entries, and the view still draws.
  void expectFailedLoadLeftAlone(const std::string& spaceBefore, const std::string& viewBefore) {
    const bool dropped = view->graph() == nullptr && view->drawSequence().empty();
    if (!dropped && viewText() != viewBefore) fuzzFailure("a failed load changed the view");
    if (qk::test::describeSpace(*space) != spaceBefore) fuzzFailure("a failed load changed the space");
    draw();
  }
  // Draws the whole view into the recording tools.
  void draw() {
    qk::Rectangle all{0, 0, 500, 500};
    view->draw(all);
  }
};
