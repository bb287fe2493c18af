#include "disk/FolderReader.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriveFixture.h"
#include "framework/ThreadPool.h"

namespace {

struct ReaderCase {
  std::uint32_t workers;
  std::uint32_t readAheadLimit;
};

// A tree of 3 levels below C:'s root, 4 folders each (84 folders), a file of n % 7 bytes in
// the folder numbered n, plus an ignored folder in every folder but the deepest.
class FolderReaderTest : public ::testing::TestWithParam<ReaderCase> {
 protected:
  void SetUp() override {
    build("", 0);
    drives_.mapDrives({{'C', ""}});
  }
  void build(const std::string& folder, int level) {
    drives_.file(folder + (folder.empty() ? "" : "/") + "f", std::string(static_cast<size_t>(made_++ % 7), 'x'));
    if (level == 3) return;
    drives_.folder(folder + "/$skip");
    for (int i = 0; i < 4; ++i) build(folder + (folder.empty() ? "" : "/") + "d" + std::to_string(i), level + 1);
  }

  // Takes every folder in the builder's order, as the initial scan does, and collects paths
  // and byte counts.
  void walk(FolderReader& reader, ReadFolder& folder, std::vector<std::wstring>& paths, std::uint64_t& bytes) {
    paths.push_back(folder.scan->path);
    bytes += folder.scan->totalSize;
    EXPECT_FALSE(folder.scan->readFailed());
    ASSERT_EQ(folder.children.size(), folder.scan->folderList.size());
    for (size_t i = 0; i < folder.children.size(); ++i) {
      const bool skipped = std::wstring(folder.scan->folderList[i]->cFileName) == L"$skip";
      EXPECT_EQ(reader.ignored(folder.scan->folderList[i]->cFileName), skipped);
      if (!folder.children[i]) {
        EXPECT_TRUE(skipped || folder.level == 3);
        continue;
      }
      walk(reader, reader.take(*folder.children[i]), paths, bytes);
      folder.children[i].reset();
    }
  }

  DriveFixture drives_;
  int made_ = 0;
};

TEST_P(FolderReaderTest, ReadsEveryFolderWithinTheLimitOnce) {
  ThreadPool pool(4);
  FolderScan top;
  top.setup(L"C:\\", L"", FolderScan::countFiles, true);
  top.run();
  std::vector<std::wstring> paths;
  std::uint64_t bytes = 0;
  {
    FolderReader reader(pool, GetParam().workers, {L"$*"}, 3, GetParam().readAheadLimit);
    walk(reader, reader.adopt(top, 0), paths, bytes);
  }
  EXPECT_EQ(paths.size(), 1u + 4 + 16 + 64);
  std::uint64_t expected = 0;
  for (int n = 0; n < made_; ++n) expected += static_cast<std::uint64_t>(n % 7);
  EXPECT_EQ(bytes, expected);
  // Depth first, children in listing order: each path follows its parent.
  for (size_t i = 1; i < paths.size(); ++i) {
    const std::wstring parent = paths[i].substr(0, paths[i].find_last_of(L'\\'));
    EXPECT_NE(std::find(paths.begin(), paths.begin() + static_cast<long>(i), parent == L"C:" ? L"C:\\" : parent),
              paths.begin() + static_cast<long>(i));
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, FolderReaderTest,
                         ::testing::Values(ReaderCase{1, 1}, ReaderCase{4, 2}, ReaderCase{8, 4096}));

std::atomic<int> listings{0};

// A reader left before its tree was taken (an error in the builder) stops its workers: its
// destruction returns, and they did not go on to read the rest of the tree.
TEST_F(FolderReaderTest, LeftEarlyStopsItsWorkers) {
  ThreadPool pool(4);
  FolderScan top;
  top.setup(L"C:\\", L"", FolderScan::countFiles, true);
  top.run();
  listings = 0;
  FolderScan::setReadFaultHookForTests([](const std::wstring&) -> DWORD {
    ++listings;
    return 0;
  });
  {
    FolderReader reader(pool, 4, {}, 100, 3);
    ReadFolder& root = reader.adopt(top, 0);
    EXPECT_FALSE(reader.take(*root.children[0]).scan->readFailed());
  }
  const int read = listings.load();
  FolderScan::setReadFaultHookForTests(nullptr);
  EXPECT_GE(read, 1);
  // 4 workers pausing at 3 folders read ahead, the builder's one: far from the 4 + 16 + 64
  // folders below the root, with the "$skip" folders.
  EXPECT_LT(read, 4 + 16 + 64);
}

}  // namespace
