/*
 * Checks how a cache from key to folder path rewrites its entries when a folder moves, and which
 * entry it drops when full. Each move case stores a single path, while the eviction test fills a
 * cache of two.
 */
#include <gtest/gtest.h>

#include "platform/changes/FolderPathCache.h"

namespace {

struct MoveCase {
  const char* path;
  const char* expected;  // after /a/b moved to /x
};

class FolderPathCacheMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FolderPathCacheMove, OnlyTheMovedFolderAndItsSubtreeChange) {
  FolderPathCache cache(8);
  cache.put("h", GetParam().path);
  cache.moved("/a/b", "/x");
  ASSERT_NE(cache.find("h"), nullptr);
  EXPECT_EQ(*cache.find("h"), GetParam().expected);
}

// A path below the moved folder keeps its tail: /a/b/c/d becomes /x/c/d. /a/bc only shares leading
// text, so whole path components must be compared.
INSTANTIATE_TEST_SUITE_P(Paths, FolderPathCacheMove,
                         ::testing::Values(MoveCase{"/a/b", "/x"}, MoveCase{"/a/b/c/d", "/x/c/d"},
                                           MoveCase{"/a/bc", "/a/bc"}, MoveCase{"/a", "/a"},
                                           MoveCase{"/z/a/b", "/z/a/b"}));

TEST(FolderPathCache, TheLeastRecentlyUsedGoesFirst) {
  FolderPathCache cache(2);
  cache.put("1", "/one");
  cache.put("2", "/two");
  ASSERT_NE(cache.find("1"), nullptr);  // "2" is now the least recently used
  cache.put("3", "/three");
  EXPECT_EQ(cache.find("2"), nullptr);
  EXPECT_NE(cache.find("1"), nullptr);
  EXPECT_NE(cache.find("3"), nullptr);
  EXPECT_EQ(cache.size(), 2u);
}

}  // namespace
