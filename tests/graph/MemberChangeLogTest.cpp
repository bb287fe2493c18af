// Recording many changes at once leaves the log as recording them one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graph/MemberChangeLog.h"

namespace qk {
namespace {

Element* fakeElement(std::uint64_t i) { return reinterpret_cast<Element*>((i + 1) * 8); }
MemberChange changeNumber(std::uint64_t i) { return {MemberChange::VertexAdded, fakeElement(i), nullptr, nullptr}; }

// The serials a reader at `from` can still catch up with, and the elements it then reads.
std::vector<Element*> readable(const MemberChangeLog& log, std::uint64_t from) {
  const MemberChange *first = nullptr, *last = nullptr;
  if (!log.since(from, first, last)) return {nullptr};
  std::vector<Element*> elements;
  for (; first != last; ++first) elements.push_back(first->element);
  return elements;
}

TEST(MemberChangeLog, RecordingManyMatchesRecordingOneByOne) {
  struct Case {
    std::uint64_t before, count, capacity;
  };
  const Case cases[] = {{0, 0, 4},  {0, 3, 4},  {0, 4, 4},  {0, 5, 4},  {3, 1, 4}, {3, 2, 4},
                        {4, 1, 4},  {0, 17, 4}, {2, 23, 5}, {6, 9, 4},  {0, 3, 0}, {2, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "before " << c.before << ", count " << c.count << ", capacity " << c.capacity);
    MemberChangeLog one, many;
    // The changes before are recorded with a larger capacity, so the log may hold more than
    // the bulk's capacity when it starts.
    for (std::uint64_t i = 0; i < c.before; ++i) {
      one.record(changeNumber(i), 8);
      many.record(changeNumber(i), 8);
    }
    for (std::uint64_t i = 0; i < c.count; ++i) one.record(changeNumber(c.before + i), c.capacity);
    std::vector<std::uint64_t> asked;
    many.recordMany(c.count, c.capacity, [&](std::uint64_t i) {
      asked.push_back(i);
      return changeNumber(c.before + i);
    });
    ASSERT_EQ(one.end(), many.end());
    for (std::uint64_t from = 0; from <= one.end() + 1; ++from) EXPECT_EQ(readable(one, from), readable(many, from)) << from;
    // Only the changes kept were asked for, each once, in order, the last one included.
    std::uint64_t oldest = 0;
    while (readable(many, oldest) == std::vector<Element*>{nullptr}) ++oldest;
    EXPECT_LE(asked.size(), many.end() - oldest);
    for (std::size_t k = 1; k < asked.size(); ++k) EXPECT_EQ(asked[k], asked[k - 1] + 1);
    if (c.count != 0) {
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(asked.back(), c.count - 1);
    }
  }
}

}  // namespace
}  // namespace qk
