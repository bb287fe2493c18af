#include "graph/AddressMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "graph/EdgeList.h"
#include "graph/FormalProperties.h"
#include "graph/MemberEdgeMap.h"
#include "graph/NamedProperties.h"
#include "graph/RecordChunks.h"

namespace {

struct Keyed {
  std::uint64_t payload[2];
};

// Every entry of the map, as a plain map, walking it by its iterators.
template <class Map>
std::unordered_map<Keyed*, int> entriesOf(const Map& map) {
  std::unordered_map<Keyed*, int> seen;
  for (const auto& [key, value] : map) EXPECT_TRUE(seen.emplace(key, value).second) << "an entry met twice";
  return seen;
}

// Random inserts, finds and erases against a standard map, through several growths and
// back to empty; the keys come from one array, so their addresses are close together, as
// a pool's are, and runs of neighbouring homes wrap around the array's end.
TEST(AddressMap, AgreesWithAStandardMapThroughGrowthAndErasure) {
  for (std::size_t keyCount : {5u, 300u, 20000u}) {
    SCOPED_TRACE(keyCount);
    std::vector<Keyed> things(keyCount);
    qk::AddressMap<Keyed, int> map;
    std::unordered_map<Keyed*, int> expected;
    std::mt19937_64 random(keyCount);
    for (int step = 0; step < 6 * static_cast<int>(keyCount); ++step) {
      Keyed* key = &things[random() % keyCount];
      const int action = static_cast<int>(random() % 3);
      if (action == 0) {
        const bool fresh = expected.emplace(key, step).second;
        const auto [at, inserted] = map.try_emplace(key, step);
        ASSERT_EQ(inserted, fresh);
        ASSERT_EQ(at->first, key);
        ASSERT_EQ(at->second, expected[key]);
      } else if (action == 1) {
        ASSERT_EQ(map.erase(key), expected.erase(key));
      } else {
        const auto found = map.find(key);
        ASSERT_EQ(found != map.end(), expected.count(key) == 1);
        if (found != map.end()) {
          ASSERT_EQ(found->second, expected[key]);
        }
      }
      ASSERT_EQ(map.size(), expected.size());
      ASSERT_LT(map.size(), map.capacity() == 0 ? 1 : map.capacity());
    }
    EXPECT_EQ(entriesOf(map), expected);
    for (auto& thing : things) map.erase(&thing);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.begin(), map.end());
  }
}

// A reserve for n entries takes about n * 8/7 slots, not the next power of two, and inserting
// n entries then neither grows the array nor moves it.
TEST(AddressMap, ReserveSizesTheArrayToTheCount) {
  const std::size_t count = 1000001;
  std::vector<Keyed> things(count);
  qk::AddressMap<Keyed, std::uint32_t> map;
  map.reserve(count);
  const std::size_t capacity = map.capacity();
  EXPECT_GE(capacity, count + count / 8);
  EXPECT_LE(capacity, count + count / 7 + 2);
  for (std::size_t i = 0; i < count; ++i) map.try_emplace(&things[i], static_cast<std::uint32_t>(i));
  EXPECT_EQ(map.capacity(), capacity);
  for (std::size_t i = 0; i < count; i += 997) ASSERT_EQ(map.at(&things[i]), i);
  Keyed absent;
  EXPECT_THROW(map.at(&absent), std::out_of_range);
  map.clear();
  EXPECT_EQ(map.capacity(), 0u);
  EXPECT_EQ(map.find(&things[0]), map.end());
}

// Inserting distinct keys together leaves the map slot for slot as inserting them one by one
// in the same order (a saved graph lists its members in the map's order): with runs that
// wrap round the array's end (a map reserved for its count is 7/8 full), with keys of one
// home (the same address handed out again is not possible, so many keys in a tiny map), and
// into a map that already holds entries; on one thread and on several, each with a share of
// the slots (runs then also cross from one share into the next).
TEST(AddressMap, InsertingDistinctKeysTogetherMatchesOneByOne) {
  struct Case {
    std::size_t keys;
    std::size_t already;  // inserted one by one first
    unsigned threads;     // 0: on one thread
  };
  const Case cases[] = {{1, 0, 0}, {7, 0, 0}, {100, 0, 0}, {5000, 0, 0}, {300, 40, 0},
                        {1, 0, 3}, {7, 0, 3}, {100, 0, 2}, {5000, 0, 3}, {5000, 0, 7}, {300, 40, 3}};
  struct Restore {
    qk::RecordChunking kept = qk::recordChunking;
    ~Restore() { qk::recordChunking = kept; }
  } restore;
  for (const Case& c : cases) {
    qk::recordChunking.minimumRecords = c.threads == 0 ? ~std::uint64_t{0} : 0;
    qk::recordChunking.threads = c.threads;
    for (unsigned seed = 0; seed < 40; ++seed) {
      SCOPED_TRACE(testing::Message() << c.keys << " keys, " << c.already << " already, " << c.threads
                                      << " threads, seed " << seed);
      std::vector<Keyed> things(c.keys * 3);
      std::vector<Keyed*> keys;
      for (auto& thing : things) keys.push_back(&thing);
      std::shuffle(keys.begin(), keys.end(), std::mt19937_64(seed));
      keys.resize(c.keys + c.already);
      qk::AddressMap<Keyed, int> one, together;
      one.reserve(keys.size());
      together.reserve(keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i) one.try_emplace(keys[i], static_cast<int>(i));
      for (std::size_t i = 0; i < c.already; ++i) together.try_emplace(keys[i], static_cast<int>(i));
      std::vector<std::size_t> items;
      for (std::size_t i = c.already; i < keys.size(); ++i) items.push_back(i);
      together.insertDistinct(
          items.data(), items.size(), [&](std::size_t i) { return keys[i]; },
          [](std::size_t i) { return static_cast<int>(i); });
      ASSERT_EQ(together.size(), one.size());
      ASSERT_EQ(together.capacity(), one.capacity());
      auto a = one.begin();
      for (auto b = together.begin(); b != together.end(); ++a, ++b) {
        ASSERT_EQ(b->first, a->first);
        ASSERT_EQ(b->second, a->second);
      }
      for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(together.at(keys[i]), static_cast<int>(i));
    }
  }
}

// Values that own memory (a member's incident-edge list) survive the moves of growth and
// of erasure's backward shifts: the sanitizer builds see a lost or doubly freed list.
TEST(AddressMap, ValuesOwningMemoryMoveWithTheirEntries) {
  std::vector<Keyed> things(2000);
  qk::AddressMap<Keyed, qk::EdgeList> map;
  auto edge = [](std::size_t n) { return reinterpret_cast<qk::Edge*>(static_cast<std::uintptr_t>(16 * (n + 1))); };
  for (std::size_t i = 0; i < things.size(); ++i) {
    qk::EdgeList& list = map.try_emplace(&things[i]).first->second;
    for (std::size_t e = 0; e <= i % 4; ++e) list.push_back(edge(i + e));
  }
  for (std::size_t i = 0; i < things.size(); i += 3) map.erase(&things[i]);
  for (std::size_t i = 0; i < things.size(); ++i) {
    const auto found = map.find(&things[i]);
    if (i % 3 == 0) {
      EXPECT_EQ(found, map.end());
      continue;
    }
    ASSERT_NE(found, map.end());
    ASSERT_EQ(found->second.size(), i % 4 + 1);
    EXPECT_EQ(found->second[0], edge(i));
  }
}

}  // namespace

// A graph's member edges: edges with values of their own and edges with the shared empty
// set, mixed, inserted and erased at random against a standard map. Only the own values are
// kept beside the edges; the map of edges holds one address a slot.
TEST(MemberEdgeMap, AgreesWithAStandardMapAndKeepsOnlyOwnValues) {
  static_assert(sizeof(qk::AddressEntry<qk::Edge, qk::MemberEdgeMap::NoValue>) == sizeof(void*));
  qk::FormalProperties formal;
  formal.addProperty(qk::prototypeOf<qk::Weight>());
  constexpr std::size_t edgeCount = 3000;
  std::vector<Keyed> storage(edgeCount);
  auto edgeAt = [&](std::size_t i) { return reinterpret_cast<qk::Edge*>(&storage[i]); };
  std::vector<qk::ActualProperties::Owned> own;
  for (std::size_t i = 0; i < edgeCount; ++i)
    own.push_back(i % 3 == 0 ? qk::ActualProperties::create(formal) : qk::ActualProperties::create(qk::FormalProperties()));
  qk::MemberEdgeMap map;
  std::unordered_map<qk::Edge*, qk::ActualProperties*> expected;
  std::mt19937_64 random(7);
  for (int step = 0; step < 20000; ++step) {
    const std::size_t i = random() % edgeCount;
    qk::Edge* edge = edgeAt(i);
    const bool member = expected.count(edge) != 0;
    if (random() % 2 == 0) {
      if (!member) {
        map.insert(edge, own[i].get());
        expected.emplace(edge, own[i].get());
      }
    } else {
      ASSERT_EQ(map.erase(edge), member ? own[i].get() : nullptr) << step;
      expected.erase(edge);
    }
    const std::size_t probe = random() % edgeCount;
    ASSERT_EQ(map.find(edgeAt(probe)), expected.count(edgeAt(probe)) != 0 ? own[probe].get() : nullptr) << step;
  }
  ASSERT_EQ(map.size(), expected.size());
  std::size_t walked = 0;
  for (const auto& entry : map) {
    ASSERT_EQ(expected.count(entry.first), 1u);
    EXPECT_EQ(map.valuesOf(entry.first), expected[entry.first]);
    ++walked;
  }
  EXPECT_EQ(walked, expected.size());
  std::size_t kept = 0;
  map.forEachKeptValues([&](qk::ActualProperties* values) {
    EXPECT_NE(values, qk::ActualProperties::sharedEmpty());
    ++kept;
  });
  EXPECT_EQ(kept, static_cast<std::size_t>(std::count_if(expected.begin(), expected.end(), [](const auto& entry) {
              return entry.second != qk::ActualProperties::sharedEmpty();
            })));
}
