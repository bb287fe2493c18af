// The layout base: which level positions are read from and written to, and its margins.
#include <gtest/gtest.h>

#include "graphview/Layout.h"
#include "LayoutTestSupport.h"

namespace qk::test {
namespace {

struct BareLayout : Layout {
  using Layout::Layout;
  void arrange() override {}
};

// The value of class P in a set, or null.
template <class P>
qk::Placed<P>* find(ActualProperties* values) {
  for (const PropertyRef value : values->properties)
    if (auto* typed = value.as<P>()) return typed;
  return nullptr;
}

enum class Level { View, Graph, None };

struct LevelCase {
  const char* name;
  Prototypes vertexView;
  Prototypes graphVertex;
  Level used;
};

class LayoutLevels : public ::testing::TestWithParam<LevelCase> {};

// Each level starts with its own values (view 11, 12; graph 21, 22); every read and write
// must touch the chosen level only.
TEST_P(LayoutLevels, ReadsAndWritesOneLevel) {
  Levels levels;
  levels.vertexView = GetParam().vertexView;
  levels.graphVertex = GetParam().graphVertex;
  LayoutFixture fixture(levels);
  Vertex* v = fixture.vertex();
  fixture.bind();
  PropertyTemplate::PrimitiveValue<int>* const values[4] = {
      find<X>(fixture.view->vertexProperties(v)), find<Y>(fixture.view->vertexProperties(v)),
      find<X>(fixture.graph->vertexProperties(v)), find<Y>(fixture.graph->vertexProperties(v))};
  const int initial[4] = {11, 12, 21, 22};
  for (int i = 0; i < 4; ++i)
    if (values[i] != nullptr) values[i]->set(initial[i]);
  auto current = [&values]() {
    std::vector<int> all;
    for (const PropertyTemplate::PrimitiveValue<int>* value : values) all.push_back(value != nullptr ? value->get() : -1);
    return all;
  };
  const std::vector<int> before = current();

  BareLayout layout(fixture.view.get());
  const Level used = GetParam().used;
  EXPECT_EQ(layout.hasRequiredProperties(), used != Level::None);
  EXPECT_EQ(layout.getX(v), used == Level::View ? 11 : used == Level::Graph ? 21 : 0);
  layout.setPosition(v, 100, 200);
  EXPECT_EQ(layout.addX(v, 5), used == Level::None ? 0 : 105);
  EXPECT_EQ(layout.addY(v, -5), used == Level::None ? 0 : 195);
  std::vector<int> expected = before;
  if (used == Level::View) expected[0] = 105, expected[1] = 195;
  if (used == Level::Graph) expected[2] = 105, expected[3] = 195;
  EXPECT_EQ(current(), expected);
}

const Property* const x = &prototypeOf<X>();
const Property* const y = &prototypeOf<Y>();
const Property* const selected = &prototypeOf<Selected>();

INSTANTIATE_TEST_SUITE_P(
    Base, LayoutLevels,
    ::testing::Values(LevelCase{"BothLevels", {x, y}, {x, y}, Level::View},
                      LevelCase{"ViewLevelOnly", {selected, y, x}, {selected}, Level::View},
                      LevelCase{"ViewWithoutY", {x}, {x, y}, Level::Graph},
                      LevelCase{"ViewWithoutX", {y, selected}, {y, x}, Level::Graph},
                      LevelCase{"GraphWithoutY", {selected}, {x}, Level::None},
                      LevelCase{"Neither", {selected}, {selected}, Level::None}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

TEST(LayoutBase, NewLayoutHasMarginsOf50) {
  LayoutFixture fixture;
  fixture.bind();
  BareLayout layout(fixture.view.get());
  EXPECT_EQ(layout.marginX, 50);
  EXPECT_EQ(layout.marginY, 50);
}

// A vertex whose values were built before the set gained X and Y has no value at the
// bound index: the writers refuse with a logic error instead of reading past its values.
TEST(LayoutBase, ValuesShorterThanTheSetAreRefused) {
  Levels levels;
  levels.vertexView = {&prototypeOf<Selected>()};
  levels.graphVertex = {&prototypeOf<_V1>()};
  LayoutFixture fixture(levels);
  Vertex* v = fixture.vertex();
  fixture.bind();
  fixture.graphVertexFormal.addProperty(prototypeOf<X>());
  fixture.graphVertexFormal.addProperty(prototypeOf<Y>());
  BareLayout layout(fixture.view.get());
  ASSERT_TRUE(layout.hasRequiredProperties());
  EXPECT_THROW(layout.setPosition(v, 1, 2), std::logic_error);
  EXPECT_THROW(layout.addX(v, 1), std::logic_error);
  EXPECT_EQ(thrownText([&] { layout.addY(v, 1); }), "Property does not exist");
}

}  // namespace
}  // namespace qk::test
