// Dot views through the recording tools: the drawing sequences of the four shapes, their
// geometry, labels, names and XML parameters.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "graphview/DiamondDotView.h"
#include "graphview/SquareDotView.h"
#include "ViewTestSupport.h"

namespace qk::test {
namespace {

using Calls = std::vector<std::string>;

// One vertex at (100, 100) in a bound view, whose names, weights and labels the test sets.
struct DotFixture : ViewFixture {
  // Binds the graph before asking the view for the vertex's properties, since the position is then
  // stored through those values. The expected drawing rectangles below are all laid out around
  // this centre, so moving the vertex changes every one of them.
  explicit DotFixture(const Levels& levels = Levels()) : ViewFixture(levels) {
    member = vertex();
    view->setGraph(graph);
    values = view->vertexProperties(member);
    view->setX(member, values, 100);
    view->setY(member, values, 100);
  }
  // Gets a filled dot of the wanted shape from the shared factory. Any class id other than square,
  // circle or diamond ends up as a triangle, so a wrong id shows as a wrong drawing sequence and
  // not as an error. The name stands to the east and the weight to the west unless a test says
  // otherwise.
  VertexView* acquire(std::int32_t classId, DotView::DotColor color, DotView::DotColor inner, std::int32_t size,
                      DotView::DotTextPos namePosition = DotView::E, DotView::DotTextPos weightPosition = DotView::W) {
    VertexViewFactory& factory = *VertexViewFactory::instance();
    switch (classId) {
      case squareDotViewClass: return factory.acquireSquareDotView(true, color, inner, namePosition, weightPosition, size);
      case circleDotViewClass: return factory.acquireCircleDotView(true, color, inner, namePosition, weightPosition, size);
      case diamondDotViewClass:
        return factory.acquireDiamondDotView(true, color, inner, namePosition, weightPosition, size);
      default: return factory.acquireTriangleDotView(true, color, inner, namePosition, weightPosition, size);
    }
  }
  // Clears the recorded calls first, so that the result holds this one drawing and nothing from
  // the set-up or an earlier draw. The copy stays valid when the same fixture draws again.
  Calls draw(VertexView* dot) {
    view->tools.calls.clear();
    dot->draw(*member, *view, values, {100, 100});
    return view->tools.calls;
  }
  Rectangle rectangle(VertexView* dot) { return dot->getRectangle(*member, *view, values); }

  Vertex* member = nullptr;
  ActualProperties* values = nullptr;
};

// The calls are compared whole and in order, so an extra, missing or swapped tool call fails the
// case.
struct ShapeCase {
  const char* name;
  std::int32_t classId;
  DotView::DotColor color, inner;
  Calls calls;
};

class DotShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DotShapes, DrawTheirSequence) {
  DotFixture fixture;
  VertexView* dot = fixture.acquire(GetParam().classId, GetParam().color, GetParam().inner, 9);
  EXPECT_EQ(fixture.draw(dot), GetParam().calls);
}

// With size 9 around 100 the light outer frame of the square and the circle runs from 91 to 109,
// and the dark one lies a pixel further right and down, from 92 to 110. The circle and the diamond
// are filled before their inner outlines are drawn, the square and the triangle after them. The
// triangle class is drawn with rectangle calls. Each sequence ends with restorePen, so the
// selected pens do not outlast the dot.
INSTANTIATE_TEST_SUITE_P(
    SizeNine, DotShapes,
    ::testing::Values(
        ShapeCase{"GraySquare", squareDotViewClass, DotView::Gray, DotView::Gray,
                  {"selectPen rgb(82,82,82) w2", "drawRectangleSelectedPen (92,92,110,110)",
                   "selectPen rgb(204,204,204) w1", "drawRectangleSelectedPen (91,91,109,109)",
                   "selectPen rgb(82,82,82) w1", "drawRectangleSelectedPen (95,95,106,106)",
                   "selectPen rgb(204,204,204) w1", "drawRectangleSelectedPen (96,96,105,105)",
                   "fillRectangle (97,97,104,104) rgb(130,130,130)", "restorePen"}},
        ShapeCase{"BlueOnRedCircle", circleDotViewClass, DotView::Blue, DotView::Red,
                  {"selectPen rgb(82,82,255) w2", "drawEllipseSelectedPen (92,92,110,110)",
                   "selectPen rgb(184,184,255) w2", "drawEllipseSelectedPen (91,91,109,109)",
                   "fillEllipse (96,96,106,106) rgb(245,130,108)", "selectPen rgb(255,184,148) w1",
                   "drawEllipseSelectedPen (96,96,105,105)", "selectPen rgb(212,82,64) w1",
                   "drawEllipseSelectedPen (95,95,106,106)", "restorePen"}},
        ShapeCase{"BlueOnRedDiamond", diamondDotViewClass, DotView::Blue, DotView::Red,
                  {"selectPen rgb(82,82,255) w2", "drawDiamondSelectedPen (100,100) [12x12]",
                   "selectPen rgb(245,130,108) w1", "drawDiamondSelectedPen (100,101) [12x12]",
                   "selectPen rgb(184,184,255) w1", "drawDiamondSelectedPen (100,99) [12x12]",
                   "drawLineSelectedPen (87,100) (86,100)", "drawLineSelectedPen (113,100) (114,100)",
                   "fillDiamond (100,100) [6x6] rgb(245,130,108)", "selectPen rgb(255,184,148) w1",
                   "drawDiamondSelectedPen (100,100) [6x6]", "selectPen rgb(212,82,64) w1",
                   "drawDiamondSelectedPen (100,100) [7x7]", "restorePen"}},
        ShapeCase{"BlueOnRedTriangle", triangleDotViewClass, DotView::Blue, DotView::Red,
                  {"selectPen rgb(82,82,255) w1", "drawRectangleSelectedPen (91,91,110,110)",
                   "drawRectangleSelectedPen (92,92,109,109)", "selectPen rgb(184,184,255) w1",
                   "drawRectangleSelectedPen (91,91,109,109)", "selectPen rgb(212,82,64) w1",
                   "drawRectangleSelectedPen (95,95,106,106)", "drawRectangle (96,96,105,105) rgb(255,184,148) w1",
                   "fillRectangle (97,97,104,104) rgb(245,130,108)", "restorePen"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps the calls that begin with "fill", whatever the shape. Searching backwards from position 0
// makes rfind a prefix test, so a "fill" later in the text does not count.
std::vector<std::string> fills(const Calls& calls) {
  std::vector<std::string> found;
  for (const std::string& call : calls)
    if (call.rfind("fill", 0) == 0) found.push_back(call);
  return found;
}

TEST(DotFill, SmallDotsGetOneFillAndTinyOnesNone) {
  DotFixture fixture;
  // Comparing with a list of one also proves that there is no second fill. Size 5 fills from 98 to
  // 103, while size 2 leaves no fill at all.
  EXPECT_EQ(fills(fixture.draw(fixture.acquire(squareDotViewClass, DotView::Gray, DotView::Gray, 5))),
            std::vector<std::string>{"fillRectangle (98,98,103,103) rgb(130,130,130)"});
  EXPECT_TRUE(fills(fixture.draw(fixture.acquire(squareDotViewClass, DotView::Gray, DotView::Gray, 2))).empty());
  EXPECT_TRUE(fills(fixture.draw(fixture.acquire(diamondDotViewClass, DotView::Gray, DotView::Gray, 2))).empty());
}

// Direction and border points are relative to the dot's centre, so the vertex's place at (100,
// 100) does not appear in them.
struct DotBorderCase {
  std::int32_t classId;
  Point direction, first, second;
};

class DotBorders : public ::testing::TestWithParam<DotBorderCase> {};

TEST_P(DotBorders, PointAndItsNeighbour) {
  DotFixture fixture;
  VertexView* dot = fixture.acquire(GetParam().classId, DotView::Gray, DotView::Gray, 9);
  Point second;
  // The border point itself is returned; its neighbour comes back through the last argument.
  const Point first = dot->getBorderPoint(GetParam().direction, *fixture.view, second);
  EXPECT_EQ(std::make_pair(first.x, first.y), std::make_pair(GetParam().first.x, GetParam().first.y));
  EXPECT_EQ(std::make_pair(second.x, second.y), std::make_pair(GetParam().second.x, GetParam().second.y));
}

// The border lies one pixel outside the shape: 9 + 1 = 10 for the square, 12 + 1 = 13 at the
// diamond's tips. The circle shares the square's border: towards (10, -20) it gives x = 10 * 10 /
// 20 = 5 at y = -10, which is on the square's top side and not on a circle. Only the direction
// counts, not its length, so (0, -3) inside the diamond still leads to the tip at (0, -13). A zero
// direction gives the corner twice.
INSTANTIATE_TEST_SUITE_P(SizeNine, DotBorders,
                         ::testing::Values(DotBorderCase{squareDotViewClass, {10000, 10000}, {10, 10}, {9, 10}},
                                           DotBorderCase{squareDotViewClass, {-10000, -10000}, {-10, -10}, {-11, -10}},
                                           DotBorderCase{squareDotViewClass, {5, 0}, {10, 0}, {10, 1}},
                                           DotBorderCase{circleDotViewClass, {10, -20}, {5, -10}, {6, -10}},
                                           DotBorderCase{squareDotViewClass, {0, 0}, {10, 10}, {10, 10}},
                                           DotBorderCase{diamondDotViewClass, {0, -3}, {0, -13}, {1, -13}},
                                           DotBorderCase{diamondDotViewClass, {-7, 0}, {-13, 0}, {-13, 1}},
                                           DotBorderCase{diamondDotViewClass, {20, 10}, {10, 4}, {10, 5}},
                                           DotBorderCase{diamondDotViewClass, {-10, 20}, {-4, 10}, {-3, 10}}));

TEST(DotGeometry, ShapeSizeAndHitArea) {
  DotFixture fixture;
  VertexView* square = fixture.acquire(squareDotViewClass, DotView::Gray, DotView::Gray, 9);
  VertexView* diamond = fixture.acquire(diamondDotViewClass, DotView::Gray, DotView::Gray, 9);
  EXPECT_EQ(text(square->getShapeRectangle(*fixture.member, *fixture.view, fixture.values)), "91,91,109,109");
  EXPECT_EQ(text(diamond->getShapeRectangle(*fixture.member, *fixture.view, fixture.values)), "88,88,112,112");
  // Both shapes report 2 * 9 = 18 as their size, although the diamond's shape rectangle is 24
  // wide, from 88 to 112. The hit area follows the 18: (109, 91) is a corner of that square and
  // counts, while the diamond's own tip at (100, 112) does not.
  EXPECT_EQ(square->getSize().width, 18);
  EXPECT_EQ(diamond->getSize().height, 18);
  // The diamond is hit over the square of its size, not over its own outline.
  for (auto [point, hit] : {std::pair{Point{109, 91}, true}, {Point{110, 100}, false}, {Point{100, 112}, false}})
    EXPECT_EQ(diamond->hitTest(*fixture.member, *fixture.view, fixture.values, {100, 100}, point), hit);
}

TEST(DotLabels, EightRectanglesAndBadPosition) {
  DotFixture fixture;
  auto* dot = static_cast<DotView*>(fixture.acquire(squareDotViewClass, DotView::Gray, DotView::Gray, 9));
  // The positions run clockwise from N at 0 to NW at 7, so E is 2 and W is 6.
  const char* expected[8] = {"90,77,111,91",    "113,77,134,91",  "113,94,134,107", "113,114,134,126",
                             "90,114,111,126", "67,114,87,126", "67,94,87,107",   "67,74,87,91"};
  for (std::int32_t position = 0; position < 8; ++position)
    EXPECT_EQ(text(dot->getTextRectangle(100, 100, {20, 12}, position)), expected[position]) << position;
  // The inner handler checks the message and throws again, because EXPECT_THROW would otherwise
  // see no exception and fail. Position 8 is the first one past the eight valid ones.
  EXPECT_THROW(
      {
        try {
          dot->getTextRectangle(100, 100, {20, 12}, 8);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "Error in qk::DotView::getTextRectangle: Incorrect text position");
          throw;
        }
      },
      std::runtime_error);
}

TEST(DotLabels, NameAndWeightAreDrawnAfterTheShape) {
  Levels levels;
  // The weight belongs to the vertex itself and the name to the view, so this also covers labels
  // read from two different levels. The lists must be filled before the fixture is built from
  // them.
  levels.own = {&prototypeOf<Weight>()};
  levels.vertexView.push_back(&prototypeOf<Name>());
  DotFixture fixture(levels);
  fixture.viewLevel<Name>(fixture.member).set(L"abc");
  fixture.member->ownProperties()->find(prototypeOf<Weight>()).as<Weight>()->set(7);
  const Calls calls = fixture.draw(fixture.acquire(squareDotViewClass, DotView::Blue, DotView::Red, 9, DotView::N));
  // Four calls make up the labels: three for the name, which selects and restores its font, and
  // one for the weight, which passes its font along. The name takes the dot's colour and the
  // weight, written in parentheses, the inner colour.
  const Calls labels(calls.end() - 4, calls.end());
  EXPECT_EQ(labels, (Calls{"selectFont Tahoma 75", "drawTextSelectedFont abc (90,77,111,91) rgb(82,82,255)",
                           "restoreFont", "drawText (7) Tahoma 75 (67,94,87,107) rgb(212,82,64)"}));
}

struct RoomCase {
  const char* name;
  const wchar_t* viewName;   // null: no Name at view level
  const wchar_t* graphName;  // null: no Name at graph level
  bool weightSeven;          // an own Weight of 7
  const char* rectangle;
};

class LabelRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(LabelRoom, AroundTheShape) {
  const RoomCase& c = GetParam();
  Levels levels;
  // A level gets a property only when the case has a value for it. An empty string therefore still
  // creates the Name, whereas null leaves it out altogether.
  if (c.weightSeven) levels.own = {&prototypeOf<Weight>()};
  if (c.viewName != nullptr) levels.vertexView.push_back(&prototypeOf<Name>());
  if (c.graphName != nullptr) levels.graphVertex.push_back(&prototypeOf<Name>());
  DotFixture fixture(levels);
  if (c.viewName != nullptr) fixture.viewLevel<Name>(fixture.member).set(c.viewName);
  if (c.graphName != nullptr) fixture.graphLevel<Name>(fixture.member).set(c.graphName);
  if (c.weightSeven) fixture.member->ownProperties()->find(prototypeOf<Weight>()).as<Weight>()->set(7);
  EXPECT_EQ(text(fixture.rectangle(fixture.acquire(squareDotViewClass, DotView::Gray, DotView::Gray, 9))),
            c.rectangle);
}

// Without labels the room is 100 - 11 = 89 to 111. Each label character widens it by 6 on both
// sides, whichever side the label stands on: "a" gives 89 - 6 = 83, "(7)" gives 89 - 18 = 71 and
// "abcd" gives 89 - 24 = 65. The last case would end at 83 if the graph's name were used. An empty
// name takes no room.
INSTANTIATE_TEST_SUITE_P(SquareOfNine, LabelRoom,
                         ::testing::Values(RoomCase{"NoLabels", nullptr, nullptr, false, "89,89,111,111"},
                                           RoomCase{"EmptyName", L"", nullptr, false, "89,89,111,111"},
                                           RoomCase{"WeightSeven", nullptr, nullptr, true, "71,73,129,127"},
                                           RoomCase{"GraphName", nullptr, L"a", false, "83,73,117,127"},
                                           RoomCase{"ViewNameWins", L"abcd", L"a", false, "65,73,135,127"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DotNames, ParsedExactly) {
  EXPECT_EQ(DotView::parseColor("Yellow"), DotView::Yellow);
  EXPECT_EQ(DotView::parseTextPos("NW"), DotView::NW);
  // Wrong case, a trailing blank and an empty text are all refused. ADD_FAILURE lets the loop go
  // on, so every accepted name is reported.
  for (const char* name : {"blue", "Blue ", ""}) {
    try {
      DotView::parseColor(name);
      ADD_FAILURE() << name;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Unknown DotView::DotColor");
    }
  }
  EXPECT_THROW(DotView::parseTextPos("ne"), std::runtime_error);
}

// An XML view element with the given children (name, text) in order.
TiXmlElement xmlView(std::vector<std::pair<const char*, const char*>> children) {
  TiXmlElement element("VertexView");
  for (auto [name, value] : children) {
    // The parent element owns its linked children and deletes them, so nothing is freed here. A
    // null value leaves the child without any text node, which is not the same as leaving the
    // child out.
    auto* child = new TiXmlElement(name);
    element.LinkEndChild(child);
    if (value != nullptr) child->LinkEndChild(new TiXmlText(value));
  }
  return element;
}

TEST(DotXml, AnyTextButFalseIsFilledAndOtherChildrenMayInterleave) {
  // The children are looked up in a fixed order, each search going on from the child found before.
  // The first Size stands ahead of WeightPos and is passed over, so 12 is read and not 1.
  // Lower-case "false" still means filled; only the exact "False" below turns it off.
  const DotView::Parameters read = DotView::readXml(xmlView({{"IsFilled", "false"}, {"Note", "x"}, {"Color", "Red"},
                                                             {"InnerColor", "Green"}, {"NamePos", "S"},
                                                             {"Size", "1"}, {"WeightPos", "SE"}, {"Size", "12"}}));
  EXPECT_TRUE(read.filled);
  EXPECT_EQ(read.color, DotView::Red);
  EXPECT_EQ(read.innerColor, DotView::Green);
  EXPECT_EQ(read.namePosition, DotView::S);
  EXPECT_EQ(read.weightPosition, DotView::SE);
  EXPECT_EQ(read.size, 12);
  EXPECT_FALSE(DotView::readXml(xmlView({{"IsFilled", "False"}, {"Color", "Red"}, {"InnerColor", "Green"},
                                         {"NamePos", "S"}, {"WeightPos", "SE"}, {"Size", "12"}}))
                   .filled);
}

TEST(DotXml, MissingOrEmptyChildIsNamed) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> children;
    const char* named;
  };
  // A child without text is reported just like an absent one. In the last case Color is there but
  // stands before IsFilled, where the forward search no longer finds it, so it counts as missing.
  const Case cases[] = {
      {{{"IsFilled", "True"}, {"Color", "Red"}, {"NamePos", "S"}, {"WeightPos", "SE"}, {"Size", "9"}}, "InnerColor"},
      {{{"IsFilled", "True"}, {"Color", "Red"}, {"InnerColor", "Red"}, {"NamePos", "S"}, {"WeightPos", "SE"},
        {"Size", nullptr}},
       "Size"},
      {{{"Color", "Red"}, {"IsFilled", "True"}}, "Color"},
  };
  for (const Case& c : cases) {
    try {
      DotView::readXml(xmlView(c.children));
      ADD_FAILURE() << c.named;
    } catch (const std::runtime_error& error) {
      // The quotes are part of the searched text: without them a message about "InnerColor" would
      // also pass for "Color".
      EXPECT_NE(std::string(error.what()).find(std::string("\"") + c.named + "\""), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace qk::test
