// Times the graph view's work on every paint and click over a generated folder tree of
// 50,000 vertices with view sets like the program's: binding the graph, synchronising
// after ten new folders, automatic fading from one selected folder, drawing an 800 x 600
// area through tools that draw nothing, a hit test, a new view for every vertex, and the
// view's text form written and read back. Each figure is the median of the rounds.
// Synchronisation is timed twice: the first update after the selection (its fading pass
// walks everything), and one after a fading pass, as in the program, which applies fading
// whenever the selection changes.
//
//   build/release/bench/graphview/graphview_bench [vertices] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ctime>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/FormalProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "graph/Space.h"
#include "graphview/DrawingTools.h"
#include "graphview/EdgeViewFactory.h"
#include "graphview/GraphView.h"
#include "graphview/VertexViewFactory.h"

namespace {

using namespace qk;

// Tools that draw nothing; text measures 6 px per character by 12.
class NullTools : public DrawingTools {
 public:
  void useMemoryContext() override {}
  void useScreenContext() override {}
  void moveTo(Point) override {}
  void lineTo(Point) override {}
  void drawLine(Point, Point) override {}
  void drawCircle(Point, std::int32_t) override {}
  void drawEllipse(Rectangle) override {}
  void drawTextWithFont(const std::wstring&, const std::wstring&, std::int32_t, std::int32_t, std::int32_t,
                        std::int32_t, bool, bool, bool, Rectangle) override {}
  void drawText(const std::wstring&, const std::wstring&, std::int32_t, Rectangle) override {}
  Size getTextExtentWithFont(const std::wstring& text, const std::wstring&, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, bool, bool, bool) override {
    return measure(text);
  }
  Size getTextExtent(const std::wstring& text, const std::wstring&, std::int32_t) override { return measure(text); }
  void drawRectangle(Rectangle) override {}
  void drawDiamond(Point, Size) override {}
  void fillRectangle(Rectangle) override {}
  void fillDiamond(Point, Size) override {}
  void fillCircle(Point, std::int32_t) override {}
  void fillEllipse(Rectangle) override {}
  // The colour setters below discard their argument, so these getters return the same
  // value-initialised colour whatever was set before.
  RgbColor getPenColor() const override { return {}; }
  RgbColor getBrushColor() const override { return {}; }
  RgbColor getFadeColor() const override { return {}; }
  void setPenColor(RgbColor) override {}
  void setBrushColor(RgbColor) override {}
  void setFadeColor(RgbColor) override {}
  void copyFromMemoryToScreen(Point, Point, Size) override {}
  void copyFromScreenToMemory(Point, Point, Size) override {}
  // The answer is fixed: the memory context counts as current even after useScreenContext(),
  // because neither switch keeps any state.
  bool isMemoryContextCurrent() const override { return true; }
  bool isScreenContextCurrent() const override { return false; }
  void setCopyMode() override {}
  void setXorMode() override {}
  void setBlackMode() override {}
  void selectBitmap(Bitmap*) override {}
  void deselectBitmap(Bitmap*) override {}
  void drawBitmapPart(Bitmap*, Point, Rectangle) override {}
  void drawBitmap(Bitmap*, Point) override {}
  void drawIcon(Icon&, Point, Size) override {}
  void setFontQuality(std::int32_t) override {}
  void setCharSet(std::int32_t) override {}
  void selectPen() override {}
  void restorePen() override {}
  void selectFont(const std::wstring&, std::int32_t) override {}
  void restoreFont() override {}
  void selectCachedFont(const std::wstring&, std::int32_t) override {}
  void removeCachedFont(const std::wstring&, std::int32_t) override {}
  void deselectCachedFont() override {}
  void lineToSelectedPen(Point) override {}
  void drawLineSelectedPen(Point, Point) override {}
  void drawCircleSelectedPen(Point, std::int32_t) override {}
  void drawEllipseSelectedPen(Rectangle) override {}
  void drawTextSelectedFont(const std::wstring&, Rectangle) override {}
  Size getTextSizeSelectedFont(const std::wstring& text) override { return measure(text); }
  // Same rule as the other text measurements, with the 64-bit width narrowed to the 32-bit result.
  std::int32_t getTextWidthSelectedFont(const std::wstring& text) override {
    return static_cast<std::int32_t>(measure(text).width);
  }
  void drawRectangleSelectedPen(Rectangle) override {}
  void drawDiamondSelectedPen(Point, Size) override {}

 private:
  // Every text measurement above ends here, so font name, size and style have no influence. The
  // length is cast to a signed 64-bit value before it is multiplied; L"folder", the name of every
  // generated vertex, measures 36 x 12.
  static Size measure(const std::wstring& text) { return {6 * static_cast<std::int64_t>(text.size()), 12}; }
};

// A concrete view for timing: clearing and flushing cost nothing, and drawing goes to tools held
// by value, so the pointer from getDrawingTools() is valid only as long as the view. There are no
// cursor tools and no bitmap; both getters return null.
class BenchView : public GraphView {
 public:
  using GraphView::GraphView;
  void clear(Rectangle) override {}
  void flush(Rectangle) override {}
  DrawingTools* getDrawingTools() override { return &tools; }
  CursorTools* getCursorTools() override { return nullptr; }
  Bitmap* getBitmap() override { return nullptr; }
  NullTools tools;
};

// Reads the processor clock of the calling thread only. A single reading means little; callers
// subtract two of them. 2 s and 500,000 ns give 2000.5 ms.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall time and this thread's processor time of the work, in ms. On a loaded machine the
// processor time is the steadier figure (the incidence rebuild's helper threads are not
// in it).
struct Timing {
  double wall, cpu;
};

// Runs the work exactly once, on the calling thread. The lambdas passed in capture by reference,
// so what they change remains for the later steps of the round.
template <class Work>
Timing milliseconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = threadCpuMs();
  work();
  // Braced initialisers are evaluated left to right, so the wall clock is read before the
  // processor clock, in the same order as at the start.
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
          threadCpuMs() - cpuStart};
}

// Formats the wall and processor medians as two columns. Each field is sorted on its own, so the
// two figures may come from different rounds. The list must hold at least one timing.
std::string median(std::vector<Timing> values) {
  auto middle = [&values](double Timing::*field) {
    std::vector<double> figures;
    for (const Timing& t : values) figures.push_back(t.*field);
    std::sort(figures.begin(), figures.end());
    // With 5 rounds this is index 2, the true middle; with 4 it is also index 2, the upper of the
    // two middle values, and no average is taken.
    return figures[figures.size() / 2];
  };
  char text[64];
  std::snprintf(text, sizeof text, "%8.2f %8.2f", middle(&Timing::wall), middle(&Timing::cpu));
  return text;
}

// Adds the prototypes in list order. They are passed by pointer because they are objects of
// different types that share only the Property base.
void fill(FormalProperties& set, std::initializer_list<const Property*> prototypes) {
  for (const Property* prototype : prototypes) set.addProperty(*prototype);
}

}  // namespace

int main(int argc, char** argv) {
  // The rounds below index vertices[10 * i] for i up to 9, so the tree needs at least 91 vertices.
  const long count = argc > 1 ? std::atol(argv[1]) : 50000;
  // At least one round is needed, since median() reads an element of every list.
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  // The space and the views are given the addresses of these sets. Declared first, the sets are
  // destroyed last and so outlive them all.
  FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal;
  FormalProperties vertexViewFormal, edgeViewFormal;
  fill(vertexFormal, {&prototypeOf<Name>()});
  fill(graphVertexFormal, {&prototypeOf<_I1>(), &prototypeOf<_I2>(), &prototypeOf<_R1>(), &prototypeOf<_R2>(),
                           &prototypeOf<_V1>(), &prototypeOf<_V1>()});
  fill(vertexViewFormal, {&prototypeOf<X>(), &prototypeOf<Y>(), &prototypeOf<Selected>(), &prototypeOf<Fading>(),
                          &prototypeOf<Unfaded>(), &prototypeOf<_V1>()});
  fill(edgeViewFormal, {&prototypeOf<Selected>(), &prototypeOf<Fading>(), &prototypeOf<Unfaded>()});
  Space space(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);

  // A random recursive tree: each new folder hangs below one made before.
  std::vector<Vertex*> vertices;
  Graph* graph = space.graphFactory().createGraph();
  // The fixed seed makes every run build the same tree for a given count, so figures from
  // different runs are comparable.
  std::mt19937 random(42);
  for (long i = 0; i < count; ++i) {
    vertices.push_back(space.vertexFactory().createVertex());
    vertices.back()->ownProperties()->find(prototypeOf<Name>()).as<Name>()->set(L"folder");
    graph->addVertex(vertices.back());
    // The remainder lies in 0 to i - 1, so the parent already exists and no cycle can form. Vertex
    // 0 gets no parent and is the root; the tree has count - 1 edges.
    if (i > 0) graph->addEdge(space.edgeFactory().createEdge(vertices[random() % i], vertices.back()));
  }
  graph->updateIncidenceLists(true);

  std::vector<Timing> bind, update, plainUpdate, rebuild, fading, extended, draw, hit, views, writeText,
      readText;
  // Each round starts with a fresh view, but the graph is shared by all rounds. Whatever a round
  // adds to it must be removed again, or later rounds would time a larger tree.
  for (int round = 0; round < rounds; ++round) {
    BenchView view(&vertexViewFormal, &edgeViewFormal);
    view.numberParallelEdges = false;
    view.fading().fadingLevels = 8;
    view.fading().fadingMaximum = 80;
    bind.push_back(milliseconds([&] { view.setGraph(graph); }));
    // A grid 40 px apart, 250 columns wide.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      // Index 251, for example, falls in column 1 of row 1 and lands at (60, 60). The default
      // 50,000 vertices fill 200 rows.
      view.setX(vertices[i], view.vertexProperties(vertices[i]), static_cast<std::int32_t>(20 + (i % 250) * 40));
      view.setY(vertices[i], view.vertexProperties(vertices[i]), static_cast<std::int32_t>(20 + (i / 250) * 40));
    }
    // Must come before the first timed update, whose fading starts from this folder.
    view.selection().selectVertex(view.vertexEntry(vertices[count / 2]), false);

    std::vector<Vertex*> added;
    for (int i = 0; i < 10; ++i) {
      added.push_back(space.vertexFactory().createVertex());
      // The new vertex is handed to the graph only as the end of its edge; there is no separate
      // addVertex call here.
      graph->addEdge(space.edgeFactory().createEdge(vertices[static_cast<std::size_t>(i)], added.back()));
    }
    update.push_back(milliseconds([&] { view.update(); }));
    // The view is not updated yet, so it still knows the ten folders; dropping them is the work of
    // the fading-off update below.
    graph->remove(added, {});
    // A separate run on the graph after the removal. The report prints it beneath the update after
    // a fading pass, but it is not measured inside that update.
    rebuild.push_back(milliseconds([&] { graph->updateIncidenceLists(true); }));
    view.fading().fadingLevels = fadingOff;
    plainUpdate.push_back(milliseconds([&] { view.update(); }));
    // Restores the levels before applyFading(), which is also the pass that the next timed update
    // relies on having run.
    view.fading().fadingLevels = 8;

    fading.push_back(milliseconds([&] { view.fading().applyFading(); }));
    // As the program does: a pass after the selection changed, then updates.
    added.clear();
    for (int i = 0; i < 10; ++i) {
      added.push_back(space.vertexFactory().createVertex());
      // The parents are vertices 0, 10, 20 and so on to 90, rather than the first ten as before.
      graph->addEdge(space.edgeFactory().createEdge(vertices[static_cast<std::size_t>(10 * i)], added.back()));
    }
    extended.push_back(milliseconds([&] { view.update(); }));
    graph->remove(added, {});
    // Untimed: brings the view back in line with the original tree before drawing, and leaves the
    // graph as the next round expects it.
    view.update();
    // With the 40 px grid this area contains the positions of columns 0 to 19 and rows 0 to 14,
    // 300 vertices in all.
    Rectangle area{0, 0, 800, 600};
    draw.push_back(milliseconds([&] { view.draw(area); }));
    // The nearest vertex position is (20, 20), 5 px away on both axes.
    hit.push_back(milliseconds([&] { view.hitTests().vertexAt({15, 15}); }));  // misses: walks every vertex
    // One view object is shared by all vertices. This first reference belongs to main and is
    // released only after the loop, so the object stays alive throughout.
    VertexView* circle = VertexViewFactory::instance()->acquireCircleDotView(true, DotView::Red, DotView::Red,
                                                                             DotView::E, DotView::W, 9);
    views.push_back(milliseconds([&] {
      for (Vertex* vertex : vertices) {
        // Takes one more reference for each vertex before the view is handed over; the count is
        // part of the timed work.
        circle->addRef();
        view.setVertexView(vertex, circle);
      }
    }));
    circle->release();

    // The view's text form, written and read back into a fresh view of the same space.
    view.setSpace(&space);
    // The text stays in memory, so no disk access enters either figure. The reader consumes
    // exactly what the writer produced in this round.
    std::stringstream text;
    writeText.push_back(milliseconds([&] { view.writeText(text); }));
    BenchView reader(&vertexViewFormal, &edgeViewFormal);
    reader.setSpace(&space);
    // The reader differs from the writing view here, which still has 8 fading levels.
    reader.fading().fadingLevels = fadingOff;
    readText.push_back(milliseconds([&] { reader.readText(text); }));
  }
  std::printf("graph view of %ld folders, median of %d rounds (ms)     wall      cpu\n", count, rounds);
  // The string returned by median() lives until the end of the full printf statement, so its
  // c_str() is valid there. The goals are only printed: no figure is compared with them, and the
  // exit code is 0 either way.
  std::printf("  setGraph                      %s  (goal 300)\n", median(bind).c_str());
  std::printf("  update after 10 new folders   %s  (goal 50; fading of 8 levels re-applied, no pass before)\n",
              median(update).c_str());
  std::printf("  the same after a fading pass  %s  (goal 50; only the new folders' fading set)\n", median(extended).c_str());
  std::printf("    of which incidence rebuild  %s\n", median(rebuild).c_str());
  // Covers the update that drops the first ten added folders, so it removes entries where the two
  // updates above add them.
  std::printf("  update, fading off            %s  (10 folders removed)\n", median(plainUpdate).c_str());
  std::printf("  applyFading from one folder   %s  (goal 100)\n", median(fading).c_str());
  std::printf("  draw 800 x 600                %s  (goal 100)\n", median(draw).c_str());
  std::printf("  vertexAt (miss)               %s  (goal 100)\n", median(hit).c_str());
  std::printf("  setVertexView on every vertex %s  (goal 50)\n", median(views).c_str());
  std::printf("  writeText of the view         %s  (goal 1000)\n", median(writeText).c_str());
  std::printf("  readText into a fresh view    %s  (goal 1000)\n", median(readText).c_str());
  return 0;
}
