/*
 * Checks the comparison functions that order folders by text, name and priority and children by
 * value. One table of text pairs drives both the plain text comparison and the one by vertex name,
 * so the two cannot drift apart. The vertex tests first fill and register the property schema,
 * because names and priorities are reached through its indexes.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disk/FolderOrdering.h"
#include "disk/GlobalData.h"
#include "disk/KestrixFormalProperties.h"
#include "disk/ProductProperties.h"
#include "graph/ActualProperties.h"
#include "graph/Space.h"
#include "graph/StringProperties.h"
#include "graph/Vertex.h"
#include "graph/VertexFactory.h"

namespace {

// The field before is the expected answer to "does first sort before second". Equal operands must
// give false, as std::sort requires of its comparison.
struct OrderCase {
  const wchar_t* first;
  const wchar_t* second;
  bool before;
};

// By code point: upper case before lower case, a prefix first, no case folding, characters
// beyond the first plane after the rest.
const OrderCase textCases[] = {
    {L"a", L"b", true},         {L"b", L"a", false},        {L"B", L"a", true},
    {L"ab", L"abc", true},      {L"abc", L"ab", false},     {L"same", L"same", false},
    {L"", L"a", true},          {L"a", L"", false},         {L"\u00e9", L"z", false},
    {L"\U0001F600", L"\uFFFD", false}, {L"C:\\", L"C:\\a", true},
};

class TextOrder : public ::testing::TestWithParam<OrderCase> {};

// The pair U+1F600 and U+FFFD tells code point order from UTF-16 order, where the lead surrogate
// D83D would come first.
TEST_P(TextOrder, CompareByText) {
  EXPECT_EQ(compareByText({GetParam().first}, {GetParam().second}), GetParam().before);
}

// Folder vertices of a store's space, named and given priorities.
class VertexOrder : public ::testing::Test {
 protected:
  // All seven property sets are in place before registerProperties runs, and folder() can use the
  // property indexes only after that.
  void SetUp() override {
    for (KestrixFormalProperties** set :
         {&data_.schema().vertexProperties, &data_.schema().edgeProperties, &data_.schema().graphProperties,
          &data_.schema().graphVertexProperties, &data_.schema().graphEdgeProperties,
          &data_.schema().vertexViewProperties, &data_.schema().edgeViewProperties})
      *set = new KestrixFormalProperties;
    data_.registerProperties();
  }
  qk::Vertex* folder(const wchar_t* name, int priority) {
    qk::Vertex* vertex = data_.spaceStore().space->vertexFactory().createVertex();
    vertex->ownProperties()->at<qk::Name>(data_.schema().propertyIndex[PropertySchema::vertexName]).set(name);
    vertex->ownProperties()->at<Priority>(data_.schema().propertyIndex[PropertySchema::vertexPriority]).set(priority);
    return vertex;
  }
  GlobalData data_;
};

TEST_F(VertexOrder, CompareByNameFollowsTheTextOrder) {
  for (const OrderCase& c : textCases) {
    // Both priorities are 0, so only the names can decide.
    EXPECT_EQ(compareByName(folder(c.first, 0), folder(c.second, 0)), c.before)
        << std::wstring(c.first) << " / " << c.second;
  }
}

TEST_F(VertexOrder, CompareByPriorityDescendingPutsTheHighestFirst) {
  struct PriorityCase {
    int first;
    int second;
    bool before;
  };
  // The last pair spans the whole int range, where comparing by subtraction would overflow. The
  // lowest int is written as a difference because 2147483648 does not fit an int.
  const PriorityCase cases[] = {{5, 1, true}, {1, 5, false}, {3, 3, false}, {0, -10, true}, {-1, 0, false},
                                {2147483647, -2147483647 - 1, true}};
  for (const PriorityCase& c : cases)
    EXPECT_EQ(compareByPriorityDescending(folder(L"a", c.first), folder(L"b", c.second)), c.before)
        << c.first << " / " << c.second;
  std::vector<qk::Vertex*> folders{folder(L"x", 1), folder(L"y", 30), folder(L"z", -4), folder(L"w", 11)};
  std::sort(folders.begin(), folders.end(), compareByPriorityDescending);
  std::vector<int> order;
  for (qk::Vertex* vertex : folders)
    order.push_back(
        vertex->ownProperties()->at<Priority>(data_.schema().propertyIndex[PropertySchema::vertexPriority]).get());
  EXPECT_EQ(order, (std::vector<int>{30, 11, 1, -4}));
}

TEST(ChildOrder, CompareByValueDescendingPutsTheLargestFirst) {
  struct ValueCase {
    std::uint64_t first;
    std::uint64_t second;
    bool before;
  };
  // The last pair is 2^32 against 2^32 - 1: cut to 32 bits it would be 0 against 4294967295 and
  // give the opposite answer. The null pointers show that the value alone is compared.
  const ValueCase cases[] = {{10, 2, true}, {2, 10, false}, {7, 7, false}, {0, 0, false},
                             {~0ull, 1ull << 63, true}, {1ull << 32, 4294967295ull, true}};
  for (const ValueCase& c : cases)
    EXPECT_EQ(compareByValueDescending({nullptr, nullptr, c.first}, {nullptr, nullptr, c.second}), c.before)
        << c.first << " / " << c.second;
}

INSTANTIATE_TEST_SUITE_P(Texts, TextOrder, ::testing::ValuesIn(textCases));

}  // namespace
