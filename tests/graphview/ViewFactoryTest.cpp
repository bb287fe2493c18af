// The vertex and edge view factories: sharing, records, XML forms and use counts.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "graphview/EdgeViewFactory.h"
#include "graphview/FileSyVertexViewFactory.h"
#include "graphview/RectContour.h"
#include "graphview/StraightEdgeView.h"
#include "graphview/TriangleDotView.h"
#include "graphview/VertexViewFactory.h"

namespace qk::test {
namespace {

// Every test starts and ends with empty registries.
class ViewFactories : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  // Views die with their factory, so a pointer acquired before this call must not be used after
  // it.
  static void reset() {
    VertexViewFactory::reset();
    EdgeViewFactory::reset();
  }
  // Goes through instance() on each call, so after a reset it reaches the current factory and not
  // a stale one.
  static VertexViewFactory& vertexViews() { return *VertexViewFactory::instance(); }
  static EdgeViewFactory& edgeViews() { return *EdgeViewFactory::instance(); }
  // Acquires anew on each call, so every use adds one to the view's use count; the counts expected
  // below include these calls.
  static VertexView* defaultSquare() {
    return vertexViews().acquireSquareDotView(true, DotView::Gray, DotView::Gray, DotView::E, DotView::W, 9);
  }
  // The text form ends at "#" with no line break, so tests that read it back append one
  // themselves.
  template <class V>
  static std::string record(const V& view) {
    std::ostringstream out;
    view.writeText(out);
    return out.str();
  }
  // Consumes what is left from the current read position. The stream buffer iterator skips no
  // white space, so the final line break stays in the result.
  static std::string rest(std::istream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }
};

TEST_F(ViewFactories, RecordsReadBackToTheSameObjects) {
  VertexView* square = defaultSquare();
  EdgeView* gray = edgeViews().acquireStraightEdgeView(DotView::Gray);
  // The fields follow the acquire arguments after the class id: 1 for the square, 1 for filled, 4
  // and 4 for Gray twice, 2 for E, 6 for W, then size 9 and the end mark.
  EXPECT_EQ(record(*square), "1,1,4,4,2,6,9,#");
  EXPECT_EQ(record(*gray), "1,4,#");
  // One record ends in CR LF and the other in LF, as both line endings have to be readable.
  std::istringstream vertexRecord(record(*square) + "\r\n"), edgeRecord(record(*gray) + "\n");
  EXPECT_EQ(vertexViews().readView(vertexRecord), square);
  EXPECT_EQ(edgeViews().readView(edgeRecord), gray);
  // One use from the acquire and one from the read, on a single shared object.
  EXPECT_EQ(square->useCount(), 2);
  EXPECT_EQ(gray->useCount(), 2);
  EXPECT_EQ(vertexViews().views().size(), 1u);
}

// A null result leaves the stream just behind the id and its comma, so a caller can go on reading
// the remaining fields in another way.
TEST_F(ViewFactories, OtherClassIdsConsumeOnlyTheirId) {
  std::istringstream noView("-1,#\n"), disk("6,fs_Disk,#\n"), otherEdge("2,4,#\n");
  EXPECT_EQ(vertexViews().readView(noView), nullptr);
  EXPECT_EQ(rest(noView), "#\n");
  EXPECT_EQ(vertexViews().readView(disk), nullptr);
  EXPECT_EQ(rest(disk), "fs_Disk,#\n");
  EXPECT_EQ(edgeViews().readView(otherEdge), nullptr);
  EXPECT_EQ(rest(otherEdge), "4,#\n");
  EXPECT_TRUE(vertexViews().views().empty());
}

// The cases spread over class ids 1 to 4 and over both colours and both text positions. The record
// ending in "$" has valid fields throughout, so a view must not stay registered when only its end
// mark is wrong.
TEST_F(ViewFactories, BadRecordsRegisterNothing) {
  struct Case {
    const char* record;
    const char* error;
  };
  for (const Case& c : {Case{"1,1,7,4,2,6,9,#\n", "Error in qk::DotView : Incorrect color"},
                        Case{"3,1,4,-1,2,6,9,#\n", "Error in qk::DotView : Incorrect color"},
                        Case{"2,1,4,4,8,6,9,#\n", "Error in qk::DotView::getTextRectangle: Incorrect text position"},
                        Case{"4,1,4,4,2,-1,9,#\n", "Error in qk::DotView::getTextRectangle: Incorrect text position"},
                        Case{"1,1,4,4,2,6,9,$\n", "Failed to read \"#\" from input stream"},
                        Case{"1,x,", "Failed to read a value of type 'int'"}}) {
    std::istringstream in(c.record);
    try {
      vertexViews().readView(in);
      ADD_FAILURE() << c.record;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.error) << c.record;
    }
  }
  // The cast brings a colour outside the valid range in through the acquire call, which has to
  // refuse it just as the record reader does.
  EXPECT_THROW(vertexViews().acquireCircleDotView(true, DotView::DotColor(7), DotView::Gray, DotView::E, DotView::W, 9),
               std::runtime_error);
  EXPECT_TRUE(vertexViews().views().empty());
  std::istringstream badEdge("1,7,#\n");
  try {
    edgeViews().readView(badEdge);
    ADD_FAILURE() << "colour 7";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Error in qk::StraightEdgeView: Incorrect color");
  }
  EXPECT_TRUE(edgeViews().views().empty());
}

TEST_F(ViewFactories, DistinctLooksAreDistinctObjectsInRequestOrder) {
  VertexView* nine = defaultSquare();
  VertexView* ten = vertexViews().acquireSquareDotView(true, DotView::Gray, DotView::Gray, DotView::E, DotView::W, 10);
  VertexView* circle =
      vertexViews().acquireCircleDotView(true, DotView::Gray, DotView::Gray, DotView::E, DotView::W, 9);
  EXPECT_EQ(nine->registryIndex(), 0);
  // Indices count up in the order of first requests: 0 for size 9, 1 for size 10, then the circle,
  // which leaves 3 for the triangle added by hand below.
  EXPECT_EQ(ten->registryIndex(), 1);
  EXPECT_NE(circle, nine);
  EXPECT_EQ(circle->classId(), circleDotViewClass);
  EXPECT_EQ(defaultSquare(), nine);
  EXPECT_EQ(nine->useCount(), 2);
  EXPECT_NE(edgeViews().acquireStraightEdgeView(DotView::Red), edgeViews().acquireStraightEdgeView(DotView::Blue));
  // A view registered by hand is shared like one the factory made.
  auto* added = new TriangleDotView({true, DotView::Red, DotView::Red, DotView::N, DotView::S, 6});
  // The test does not delete the object; from here on it belongs to the registry, and a request
  // with equal values finds it.
  vertexViews().add(added);
  EXPECT_EQ(added->registryIndex(), 3);
  EXPECT_EQ(vertexViews().acquireTriangleDotView(true, DotView::Red, DotView::Red, DotView::N, DotView::S, 6), added);
}

TEST_F(ViewFactories, EveryClassRoundTripsThroughXml) {
  const DotView::DotTextPos N = DotView::N, SW = DotView::SW;
  const std::vector<VertexView*> views{
      vertexViews().acquireSquareDotView(false, DotView::Blue, DotView::Red, N, SW, 4),
      vertexViews().acquireCircleDotView(true, DotView::Green, DotView::Yellow, SW, N, 7),
      vertexViews().acquireDiamondDotView(true, DotView::Gray, DotView::Blue, DotView::NW, DotView::SE, 12),
      vertexViews().acquireTriangleDotView(false, DotView::Yellow, DotView::Green, DotView::S, DotView::NE, 3)};
  for (VertexView* view : views) {
    TiXmlElement element("VertexView");
    // A ClassName already on the element must not disturb the round trip, since the class is
    // looked up by ClassId.
    element.SetAttribute("ClassName", "stale");
    view->writeXml(element);
    EXPECT_EQ(vertexViews().readViewXml(element), view) << element.Attribute("ClassName");
    EXPECT_EQ(view->useCount(), 2);
  }
  TiXmlElement plain("VertexView");
  views[0]->writeXml(plain);
  TiXmlPrinter printer;
  // Stream printing drops indents and line breaks, so the output can be compared as one string.
  printer.SetStreamPrinting();
  plain.Accept(&printer);
  EXPECT_EQ(printer.Str(),
            "<VertexView ClassId=\"1\" ClassName=\"SquareDotView\"><IsFilled>False</IsFilled><Color>Blue</Color>"
            "<InnerColor>Red</InnerColor><NamePos>N</NamePos><WeightPos>SW</WeightPos><Size>4</Size></VertexView>");
  // Walks the colours by number from Blue to Gray, relying on them being consecutive.
  for (std::int32_t color = DotView::Blue; color <= DotView::Gray; ++color) {
    EdgeView* edge = edgeViews().acquireStraightEdgeView(color);
    TiXmlElement element("EdgeView");
    edge->writeXml(element);
    EXPECT_STREQ(element.Attribute("ClassName"), "StraightEdgeView");
    EXPECT_EQ(edgeViews().readViewXml(element), edge);
  }
}

TEST_F(ViewFactories, XmlWithoutAClassOrColour) {
  TiXmlElement noClass("VertexView");
  defaultSquare()->writeXml(noClass);
  // ClassName is still there, so the null result shows that the name alone does not select a
  // class.
  noClass.RemoveAttribute("ClassId");
  EXPECT_EQ(vertexViews().readViewXml(noClass), nullptr);
  EXPECT_EQ(edgeViews().readViewXml(noClass), nullptr);
  // Covers a missing Color element, a name in the wrong case and a Color element without text. The
  // cast gives all three list items one type; a bare nullptr would stop the loop from compiling.
  for (const char* color : {static_cast<const char*>(nullptr), "gray", ""}) {
    TiXmlElement edge("EdgeView");
    edge.SetAttribute("ClassId", 1);
    if (color != nullptr) {
      auto* child = new TiXmlElement("Color");
      // The parent takes ownership of the linked child, so nothing is deleted here, and the child
      // can still be filled through its pointer.
      edge.LinkEndChild(child);
      if (*color != '\0') child->LinkEndChild(new TiXmlText(color));
    }
    try {
      edgeViews().readViewXml(edge);
      ADD_FAILURE() << (color ? color : "no Color");
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Unknown StraightEdgeView");
    }
  }
  EXPECT_TRUE(edgeViews().views().empty());
}

TEST_F(ViewFactories, ReleaseAtZeroThrowsAndKeepsTheView) {
  VertexView* square = defaultSquare();
  EXPECT_EQ(square->release(), 0);
  try {
    square->release();
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Logic error in qk::View::release() : attempt to release free object");
  }
  EXPECT_EQ(square->useCount(), 0);
  // Release only counts down and does not destroy, so the view stays registered at zero and the
  // next acquire returns the same object with count 1.
  EXPECT_EQ(defaultSquare(), square);
  EXPECT_EQ(square->useCount(), 1);
}

// No view is acquired before the threads start, so they compete for the first creation as well as
// for the count. Eight acquires must end in one view with count 8.
TEST_F(ViewFactories, ConcurrentAcquiresShareOneView) {
  constexpr int threads = 8;
  std::vector<VertexView*> got(threads);
  std::vector<EdgeView*> edges(threads);
  std::vector<std::thread> workers;
  // The index is captured by value because the loop variable moves on. Each thread writes only its
  // own slot of vectors sized beforehand, so the results need no lock.
  for (int i = 0; i < threads; ++i)
    workers.emplace_back([i, &got, &edges] {
      got[i] = defaultSquare();
      edges[i] = edgeViews().acquireStraightEdgeView(DotView::Green);
    });
  // All workers must be finished before the registries and slots are read.
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(vertexViews().views().size(), 1u);
  EXPECT_EQ(edgeViews().views().size(), 1u);
  EXPECT_EQ(got[0]->useCount(), threads);
  EXPECT_EQ(edges[0]->useCount(), threads);
}

// Counts the contours alive.
struct CountedContour : RectContour {
  CountedContour() : RectContour(8, 8) { ++alive; }
  // The override compiles only if the base destructor is virtual, which is what lets a delete
  // through a base pointer reach this count.
  ~CountedContour() override { --alive; }
  static inline int alive = 0;
};

TEST_F(ViewFactories, ViewsOwnTheirContours) {
  VertexView* square = defaultSquare();
  square->setContour(new CountedContour);
  // Replacing a contour destroys the previous one: two were created, one is left.
  square->setContour(new CountedContour);
  EXPECT_EQ(CountedContour::alive, 1);
  // Setting the contour a view already holds must not delete it; otherwise the count would drop to
  // 0 and the view would keep a dangling pointer.
  square->setContour(square->contour());
  EXPECT_EQ(CountedContour::alive, 1);
  VertexViewFactory::reset();
  EXPECT_EQ(CountedContour::alive, 0);
}

TEST_F(ViewFactories, OneInstanceUntilReset) {
  VertexViewFactory* first = VertexViewFactory::instance();
  EXPECT_EQ(VertexViewFactory::instance(), first);
  // Dereferencing gives the dynamic type, so this checks which factory class instance() creates by
  // default.
  EXPECT_EQ(typeid(*first), typeid(filesy::FileSyVertexViewFactory));
  defaultSquare();
  VertexViewFactory::reset();
  // Checks for an empty registry and not for a new address, because a new factory may be allocated
  // where the old one was.
  EXPECT_TRUE(vertexViews().views().empty());
}

}  // namespace
}  // namespace qk::test
