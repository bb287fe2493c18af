// Icon views through the recording tools: label positions and boxes, drawing and measuring
// with the Name look-ups, the text and XML records read back, colours from text.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "graphview/IconView.h"
#include "LayoutTestSupport.h"

namespace qk::test {
namespace {

using Calls = std::vector<std::string>;

// Parameters shared by several tests. What isn't set here keeps its default, such as size 32 and
// index -1.
IconView::Parameters aIco() {
  IconView::Parameters p;
  p.fileName = L"a.ico";
  p.namePosition = IconView::NE;
  p.weightColor = {255, 0, 0};
  p.weightPosition = IconView::E;
  return p;
}

// The record comes without a line end. Tests that read it back append one.
std::string record(const VertexView& view) {
  std::ostringstream out;
  view.writeText(out);
  return out.str();
}

struct PositionCase {
  const char* name;
  std::int32_t code;
  const char* box;  // size 20 at (1000, 2000), a text of (30, 12)
};

class IconTextPositions : public ::testing::TestWithParam<PositionCase> {};

// Checks the name and its code together, so a changed numbering shows up even if the boxes still
// fit. For NE the left side is 1000 + 10 + 4 = 1014.
TEST_P(IconTextPositions, ParseAndPlaceTheLabel) {
  EXPECT_EQ(IconView::parseTextPos(GetParam().name), GetParam().code);
  IconView::Parameters p;
  p.size = 20;
  const IconView view(p);
  EXPECT_EQ(text(view.getTextRectangle(1000, 2000, {30, 12}, GetParam().code)), GetParam().box);
}

// The boxes aren't shifted copies of one another: they are 30 or 31 wide, and their height runs
// from 12 for S to 17 for NW. Take the numbers from the code when changing a case, not from a
// neighbouring one.
INSTANTIATE_TEST_SUITE_P(
    All, IconTextPositions,
    ::testing::Values(PositionCase{"N", 0, "985,1976,1016,1990"}, PositionCase{"NE", 1, "1014,1976,1045,1990"},
                      PositionCase{"E", 2, "1014,1994,1045,2007"}, PositionCase{"SE", 3, "1014,2015,1045,2027"},
                      PositionCase{"S", 4, "985,2015,1016,2027"}, PositionCase{"SW", 5, "956,2015,986,2027"},
                      PositionCase{"W", 6, "956,1994,986,2007"}, PositionCase{"NW", 7, "956,1973,986,1990"},
                      PositionCase{"CENTER", 8, "985,1994,1016,2007"},
                      PositionCase{"N_INSIDE", 9, "985,1990,1016,2004"},
                      PositionCase{"NE_INSIDE", 10, "980,1990,1010,2004"},
                      PositionCase{"E_INSIDE", 11, "980,1994,1010,2007"},
                      PositionCase{"SE_INSIDE", 12, "980,1998,1010,2012"},
                      PositionCase{"S_INSIDE", 13, "985,1998,1016,2012"},
                      PositionCase{"SW_INSIDE", 14, "990,1998,1020,2012"},
                      PositionCase{"W_INSIDE", 15, "990,1994,1020,2007"},
                      PositionCase{"NW_INSIDE", 16, "990,1990,1020,2004"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IconTextPosition, UnknownNamesAndCodesAreRefused) {
  // Names must match exactly: lower case, a trailing blank and a code written as text are all
  // refused.
  for (const char* name : {"n", "CENTRE", "", "NW_INSIDE ", "17"})
    EXPECT_EQ(thrownText([&] { IconView::parseTextPos(name); }), "Unknown IconView::IconTextPos") << name;
  // The braces are needed: with round brackets this line would declare a function.
  const IconView view{IconView::Parameters()};
  const std::string incorrect = "Error in qk::IconView::getTextRectangle: Incorrect text position";
  // Valid codes run from 0 to 16, so 17 and -1 test both sides of the range.
  EXPECT_EQ(thrownText([&] { view.getTextRectangle(0, 0, {1, 1}, 17); }), incorrect);
  EXPECT_EQ(thrownText([&] { view.getTextRectangle(0, 0, {1, 1}, -1); }), incorrect);
}

struct ColorCase {
  const char* text;
  int red, green, blue;
};

// A missing part repeats the first number, so "10,20" has blue 10 and "7" is 7 three times. Values
// wrap to a byte: 300 - 256 = 44, and -1 becomes 255. Text that is no number reads as 0, and what
// follows a third comma is ignored.
TEST(ReadRgbColor, SplitsAtTheFirstTwoCommas) {
  const ColorCase cases[] = {{"1,2,3", 1, 2, 3}, {"10,20", 10, 20, 10}, {"7", 7, 7, 7},     {"", 0, 0, 0},
                             {"300,0,0", 44, 0, 0}, {"1,2,3,4", 1, 2, 3}, {"x,-1,5", 0, 255, 5}};
  for (const ColorCase& c : cases) {
    const RgbColor read = readRgbColor(c.text);
    // Widened to int so that a failure prints numbers and not characters.
    EXPECT_EQ((std::vector<int>{read.red, read.green, read.blue}), (std::vector<int>{c.red, c.green, c.blue}))
        << c.text;
  }
}

// A vertex at (1000, 2000) in a bound view, with a Name of its own and one at view level.
struct IconFixture : ViewFixture {
  // Static because the base constructor needs the levels before this object's members exist.
  // push_back keeps the default properties, where assigning a list would replace them.
  static Levels levels() {
    Levels l;
    l.own.push_back(&prototypeOf<Name>());
    l.vertexView.push_back(&prototypeOf<Name>());
    return l;
  }
  IconFixture() : ViewFixture(levels()) {
    member = vertex();
    view->setGraph(graph);
    // Available only after the binding, which creates the entry and its values. They belong to the
    // view, so the pointer is good only while the entry exists.
    values = view->vertexProperties(member);
    view->setX(member, values, 1000);
    view->setY(member, values, 2000);
  }
  void names(const wchar_t* own, const wchar_t* atViewLevel) {
    member->ownProperties()->find(prototypeOf<Name>()).as<Name>()->set(own);
    viewLevel<Name>(member).set(atViewLevel);
  }
  // Clears the recorded calls first, so the result holds this drawing alone. at may be null, which
  // draws without view-level values.
  Calls draw(VertexView* icon, ActualProperties* at) {
    view->tools.calls.clear();
    icon->draw(*member, *view, at, {1000, 2000});
    return view->tools.calls;
  }
  VertexView* acquire(const IconView::Parameters& p) { return VertexViewFactory::instance()->acquireIconView(p); }

  Vertex* member = nullptr;
  ActualProperties* values = nullptr;
};

TEST(IconViewDrawing, IconThenNameInItsColourAtItsPosition) {
  IconFixture fixture;
  fixture.names(L"", L"abc");
  IconView::Parameters p = aIco();
  p.nameColor = {1, 2, 3};
  VertexView* icon = fixture.acquire(p);
  // The icon's corner is 1000 - 32 / 2 = 984. The label starts at 1000 + 16 + 4 = 1020, and its
  // lower side 1984 is level with the icon's top. The font is restored last, and the weight
  // settings cause no call.
  EXPECT_EQ(fixture.draw(icon, fixture.values),
            (Calls{"drawIcon a.ico (984,1984) [32x32]", "selectFont Tahoma 75",
                   "drawTextSelectedFont abc (1020,1970,1041,1984) rgb(1,2,3)", "restoreFont"}));
}

TEST(IconViewDrawing, NamesAreLookedUpOnDrawingAndAfterInvalidateOnly) {
  IconFixture fixture;
  fixture.names(L"own", L"view");
  VertexView* icon = fixture.acquire(aIco());
  // Drawn without view-level values, the look-up finds the own Name only.
  EXPECT_EQ(fixture.draw(icon, nullptr).at(2).rfind("drawTextSelectedFont own ", 0), 0u);
  // Measuring with them keeps the indices of that look-up: room for "own", not "view".
  const Rectangle shape = icon->getShapeRectangle(*fixture.member, *fixture.view, fixture.values);
  // The side moves out by 6 px for each of the three letters of "own" plus 2, together 20. The
  // four letters of "view" would need 26.
  EXPECT_EQ(icon->getRectangle(*fixture.member, *fixture.view, fixture.values).left, shape.left - 6 * 3 - 2);
  // Makes the view forget where it found the name. The next drawing searches again and this time
  // meets the view-level Name first.
  icon->invalidate();
  EXPECT_EQ(fixture.draw(icon, fixture.values).at(2).rfind("drawTextSelectedFont view ", 0), 0u);
}

TEST(IconViewDrawing, WithoutNameTheIconAloneAndTheShapeGrownByTwo) {
  ViewFixture fixture;
  Vertex* member = fixture.vertex();
  fixture.view->setGraph(fixture.graph);
  ActualProperties* values = fixture.view->vertexProperties(member);
  fixture.view->setX(member, values, 100);
  fixture.view->setY(member, values, 50);
  VertexView* icon = VertexViewFactory::instance()->acquireIconView(aIco());
  icon->draw(*member, *fixture.view, values, {100, 50});
  // No Name exists at any level, so not even a font is selected. The corner is 100 - 16 = 84 and
  // 50 - 16 = 34.
  EXPECT_EQ(fixture.view->tools.calls, Calls{"drawIcon a.ico (84,34) [32x32]"});
  // The icon covers 84 to 116 by 34 to 66, and 2 px are added on each side.
  EXPECT_EQ(text(icon->getRectangle(*member, *fixture.view, values)), "82,32,118,68");
}

TEST(IconViewRecords, TheRecordReadsBackToTheSameView) {
  ViewFixture fixture;
  VertexViewFactory& factory = *VertexViewFactory::instance();
  VertexView* icon = factory.acquireIconView(L"a.ico", L"", 0, -1, 32, {0, 0, 0}, IconView::NE, {255, 0, 0},
                                             IconView::E);
  // After the leading number the fields follow the arguments: file, icon name, identifier, index,
  // size, colour and position of the name, then of the weight. NE is written as 1 and E as 2, and
  // "#" closes the record.
  ASSERT_EQ(record(*icon), "5,a.ico,,0,-1,32,0,0,0,1,255,0,0,2,#");
  std::istringstream in(record(*icon) + "\r\n");
  // Reading returns the very same object, because the factory shares views with equal parameters.
  // Each of the two calls took a use, hence the count of 2.
  EXPECT_EQ(factory.readView(in), icon);
  EXPECT_EQ(icon->useCount(), 2);
}

TEST(IconViewRecords, NamesWithCommasRoundTripAndLineEndsAreRefused) {
  ViewFixture fixture;
  VertexViewFactory& factory = *VertexViewFactory::instance();
  IconView::Parameters p;
  p.iconName = L"fs_Folder,1";
  p.index = 3;
  VertexView* named = factory.acquireIconView(p);
  // A comma inside a name would split the field, so it is written as the character with code 3. An
  // octal escape has at most three digits, so the 1 after it is the name's own.
  EXPECT_EQ(record(*named), "5,,fs_Folder\0031,0,3,32,0,0,0,2,0,0,0,6,#");
  std::istringstream in(record(*named) + "\n");
  EXPECT_EQ(factory.readView(in), named);
  TiXmlElement element("View");
  named->writeXml(element);
  EXPECT_EQ(factory.readViewXml(element), named);

  p.fileName = L"two\nlines.ico";
  // The factory accepts a name with a line feed. It is refused on writing, before any character
  // goes out, so no half record is left in the stream.
  VertexView* broken = factory.acquireIconView(p);
  std::ostringstream out;
  EXPECT_NE(thrownText([&] { broken->writeText(out); }).find("line end"), std::string::npos);
  EXPECT_EQ(out.str(), "");
}

// The cases cover a word in place of a number, an empty part in a colour, a missing end mark and a
// position just outside 0 to 16 for name and weight. Only part of each message is compared.
TEST(IconViewRecords, BadRecordsGiveTheirErrorAndAcquireNothing) {
  ViewFixture fixture;
  VertexViewFactory& factory = *VertexViewFactory::instance();
  const struct {
    const char* record;
    const char* error;
  } cases[] = {
      {"5,a.ico,,x,-1,32,0,0,0,1,255,0,0,2,#\n", "Failed to read a value of type 'int'"},
      {"5,a.ico,,0,-1,32,0,0,,1,255,0,0,2,#\n", "Failed to read a value of type 'qk::RgbColor'"},
      {"5,a.ico,,0,-1,32,0,0,0,1,255,0,0,2,\n", "Failed to read \"#\""},
      {"5,a.ico,,0,-1,32,0,0,0,17,255,0,0,2,#\n", "Incorrect text position"},
      {"5,a.ico,,0,-1,32,0,0,0,1,255,0,0,-1,#\n", "Incorrect text position"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.record);
    EXPECT_NE(thrownText([&] { factory.readView(in); }).find(c.error), std::string::npos) << c.record;
  }
  // A record that fails must leave no view behind in the factory.
  EXPECT_TRUE(factory.views().empty());
}

TEST(IconViewRecords, XmlRoundTripsAndMissingPartsAreNamed) {
  ViewFixture fixture;
  VertexViewFactory& factory = *VertexViewFactory::instance();
  VertexView* icon = factory.acquireIconView(aIco());
  TiXmlElement element("View");
  icon->writeXml(element);
  EXPECT_STREQ(element.Attribute("ClassName"), "IconView");
  EXPECT_EQ(factory.readViewXml(element), icon);

  const struct {
    const char* child;
    const char* replacement;  // null: the child is removed
    const char* error;
  } cases[] = {
      {"Index", nullptr, "missing element \"Index\""},
      {"WeightPos", nullptr, "missing element \"WeightPos\""},
      {"NamePos", "", "empty element \"NamePos\""},
      {"NamePos", "north", "Unknown IconView::IconTextPos"},
  };
  for (const auto& c : cases) {
    // Each case changes its own copy, so the damage of one doesn't reach the next.
    TiXmlElement changed(element);
    TiXmlElement* child = changed.FirstChildElement(c.child);
    if (c.replacement == nullptr) {
      changed.RemoveChild(child);
    } else {
      child->Clear();
      // LinkEndChild takes over the new text node, so it isn't deleted here. For the empty
      // replacement the element stays without content, which differs from a missing element.
      if (*c.replacement != '\0') child->LinkEndChild(new TiXmlText(c.replacement));
    }
    EXPECT_NE(thrownText([&] { factory.readViewXml(changed); }).find(c.error), std::string::npos) << c.child;
  }
  // The one view is that of the intact element. The failed reads added none.
  EXPECT_EQ(factory.views().size(), 1u);
}

TEST(IconViewRecords, EmptyColoursAndNamesReadAsZeroAndEmpty) {
  ViewFixture fixture;
  TiXmlElement element("View");
  VertexViewFactory::instance()->acquireIconView(aIco())->writeXml(element);
  // The elements stay but lose their content. File name and colour may be empty, unlike a
  // position, which is refused when empty.
  element.FirstChildElement("FileName")->Clear();
  element.FirstChildElement("WeightTextColor")->Clear();
  const IconView::Parameters read = IconView::readXml(element);
  EXPECT_EQ(read.fileName, L"");
  // The colour was red with 255 before, so 0 shows that the empty element was really read.
  EXPECT_EQ(read.weightColor.red, 0);
  EXPECT_EQ(read.weightPosition, IconView::E);
}

struct SetUpCase {
  const char* name;
  IconView::Parameters parameters;
  std::int32_t iconSize;
  const char* resource;
};

// A file name wins over the resource name and the identifier. With no source at all, or with a
// negative size, the icon is left empty and reports its initial size of 32, whatever was asked
// for. A size of 0 is kept as 0.
TEST(IconViewSetUp, TheIconFollowsFileNameOrIdAndTheSize) {
  auto with = [](const wchar_t* file, const wchar_t* name, std::int32_t id, std::int32_t size) {
    IconView::Parameters p;
    p.fileName = file;
    p.iconName = name;
    p.id = id;
    p.size = size;
    return p;
  };
  const SetUpCase cases[] = {
      {"File", with(L"a.ico", L"x", 4, 48), 48, ""},
      {"NamedResource", with(L"", L"fs_Disk", 0, 88), 88, "fs_Disk"},
      {"NamedResourceDefaultSize", with(L"", L"fs_Disk", 0, 0), 0, "fs_Disk"},
      {"Id", with(L"", L"", 4, 0), 0, ""},
      {"NothingIsTheEmptyIcon", with(L"", L"", 0, 16), 32, ""},
      {"NegativeSize", with(L"", L"fs_Disk", 0, -5), 32, ""},
  };
  for (const SetUpCase& c : cases) {
    const IconView view(c.parameters);
    EXPECT_EQ(view.icon().getSize(), c.iconSize) << c.name;
    EXPECT_EQ(view.getSize().width, c.iconSize) << c.name;
    // Copies the characters one by one into a wide string, which works because the expected names
    // are plain ASCII.
    EXPECT_EQ(view.icon().resourceName(), std::wstring(c.resource, c.resource + std::strlen(c.resource))) << c.name;
  }
}

}  // namespace
}  // namespace qk::test
