#include "disk/FolderReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriveFixture.h"
#include "support/WaitFor.h"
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
  // and byte counts; with skipSecond, skips every second subfolder the reader reads, as the
  // update scan skips those it has no use for.
  void walk(FolderReader& reader, ReadFolder& folder, std::vector<std::wstring>& paths, std::uint64_t& bytes,
            bool skipSecond = false) {
    paths.push_back(folder.scan->path);
    bytes += folder.scan->totalSize;
    EXPECT_FALSE(folder.scan->readFailed());
    ASSERT_EQ(folder.children.size(), folder.scan->folderList.size());
    int read = 0;
    for (size_t i = 0; i < folder.children.size(); ++i) {
      const bool skipped = std::wstring(folder.scan->folderList[i]->cFileName) == L"$skip";
      EXPECT_EQ(reader.ignored(folder.scan->folderList[i]->cFileName), skipped);
      if (!folder.children[i]) {
        EXPECT_TRUE(skipped || folder.level == 3);
        continue;
      }
      if (skipSecond && read++ % 2 == 1) {
        reader.skip(*folder.children[i]);
        continue;
      }
      walk(reader, reader.take(*folder.children[i]), paths, bytes, skipSecond);
      // Let go only when nothing below it is left with the reader, as the update scan does.
      const auto& below = folder.children[i]->children;
      if (std::all_of(below.begin(), below.end(), [](const auto& child) { return !child; })) folder.children[i].reset();
    }
  }

  // Reads the tree below topPath through a reader and takes every folder.
  void readTree(const wchar_t* topPath, std::uint32_t workers, std::vector<std::wstring> ignorePatterns,
                std::int64_t limit, std::uint32_t readAheadLimit, std::vector<std::wstring>& paths,
                std::uint64_t& bytes, bool skipSecond = false) {
    ThreadPool pool(4);
    FolderScan top;
    top.setup(topPath, L"", FolderScan::countFiles, true);
    top.run();
    FolderReader reader(pool, workers, std::move(ignorePatterns), limit, readAheadLimit);
    walk(reader, reader.adopt(top, 0), paths, bytes, skipSecond);
  }

  static void expectParentsFirst(const std::vector<std::wstring>& paths) {
  for (size_t i = 1; i < paths.size(); ++i) {
    const std::wstring parent = paths[i].substr(0, paths[i].find_last_of(L'\\'));
    EXPECT_NE(std::find(paths.begin(), paths.begin() + static_cast<long>(i), parent == L"C:" ? L"C:\\" : parent),
              paths.begin() + static_cast<long>(i));
  }
  }

  DriveFixture drives_;
  int made_ = 0;
};

TEST_P(FolderReaderTest, ReadsEveryFolderWithinTheLimitOnce) {
  std::vector<std::wstring> paths;
  std::uint64_t bytes = 0;
  readTree(L"C:\\", GetParam().workers, {L"$*"}, 3, GetParam().readAheadLimit, paths, bytes);
  EXPECT_EQ(paths.size(), 1u + 4 + 16 + 64);
  std::uint64_t expected = 0;
  for (int n = 0; n < made_; ++n) expected += static_cast<std::uint64_t>(n % 7);
  EXPECT_EQ(bytes, expected);
  // Depth first, children in listing order: each path follows its parent.
  expectParentsFirst(paths);
}

// Subfolders skipped while workers read ahead (ThreadSanitizer runs this too): the taken
// ones are handed over once each, after their parents, and the reader ends.
TEST_P(FolderReaderTest, SkippedFoldersAreLeftOut) {
  std::vector<std::wstring> paths;
  std::uint64_t bytes = 0;
  readTree(L"C:\\", GetParam().workers, {L"$*"}, 3, GetParam().readAheadLimit, paths, bytes, true);
  EXPECT_EQ(paths.size(), 1u + 2 + 4 + 8);
  expectParentsFirst(paths);
}

INSTANTIATE_TEST_SUITE_P(Readers, FolderReaderTest,
                         ::testing::Values(ReaderCase{1, 1}, ReaderCase{4, 2}, ReaderCase{8, 4096}));

// A folder of 300 subfolders (past the positions the queue packs) beside a chain 20 folders
// deep (past the levels it packs): every folder is read and handed over once.
TEST_F(FolderReaderTest, WideAndDeepFoldersAreEachReadOnce) {
  for (int i = 0; i < 300; ++i) drives_.file("x/wide/w" + std::to_string(i) + "/f", "ab");
  std::string deep = "x/deep";
  for (int i = 0; i < 20; ++i) deep += "/d" + std::to_string(i);
  drives_.file(deep + "/f", "abc");
  std::vector<std::wstring> paths;
  std::uint64_t bytes = 0;
  readTree(L"C:\\x", 4, {}, 100, 16, paths, bytes);
  EXPECT_EQ(paths.size(), 1u + 2 + 300 + 20);
  EXPECT_EQ(bytes, 300u * 2 + 3);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
}

// The window weighs the subfolders a folder read ahead lists, not only the folder: with
// folders of 40 subfolders and room for 30, one such folder fills it, and the workers pause
// after the folder each had claimed.
TEST_F(FolderReaderTest, WindowWeighsTheSubfoldersHeld) {
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 40; ++j) drives_.file("w/d" + std::to_string(i) + "/s" + std::to_string(j) + "/f", "ab");
  for (const std::uint32_t workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    ThreadPool pool(4);
    FolderScan top;
    top.setup(L"C:\\w", L"", FolderScan::countFiles, true);
    top.run();
    std::vector<std::wstring> paths;
    std::uint64_t bytes = 0;
    std::uint32_t peak = 0;
    {
      FolderReader reader(pool, workers, {}, 100, 30);
      ReadFolder& root = reader.adopt(top, 0);
      // The workers read ahead before the builder takes anything: a folder the builder
      // reads itself never enters the window.
      EXPECT_TRUE(waitFor([&] { return reader.readAheadPeak() >= 41; }, std::chrono::seconds(30)));
      walk(reader, root, paths, bytes);
      peak = reader.readAheadPeak();
    }
    EXPECT_EQ(paths.size(), 1u + 6 + 6 * 40);
    EXPECT_EQ(bytes, 6u * 40 * 2);
    // The first folder a worker read weighs 41; each worker may finish the one it claimed
    // while the window had room.
    EXPECT_GE(peak, 41u);
    EXPECT_LE(peak, 30 + workers * 41);
  }
}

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

// The folders listed, in the order their listings began. The listings of A (the root's first
// subfolder in listing order), B (its second) and A's first subfolder are held, so that two
// workers meet a fixed interleaving.
struct ListingOrder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::wstring> folders;
  std::wstring a, b, a0, a1;  // a1: A's second subfolder

  bool listed(const std::wstring& folder) const {
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
  }
};
ListingOrder order;

DWORD holdListings(const std::wstring& searchPath) {
  const std::wstring folder = searchPath.substr(0, searchPath.size() - 4);  // without "\\*.*"
  std::unique_lock<std::mutex> lock(order.mutex);
  const auto until = [&lock](auto ready) { order.changed.wait_for(lock, std::chrono::seconds(5), ready); };
  // The two workers take A and B at the same moment, and either may come here first: B's
  // listing begins after A's.
  if (folder == order.b) until([] { return order.listed(order.a); });
  order.folders.push_back(folder);
  order.changed.notify_all();
  if (folder == order.a) until([] { return order.listed(order.b); });
  if (folder == order.b) until([] { return order.listed(order.a0); });
  if (folder == order.a0) until([] { return order.folders.size() >= 4; });
  return 0;
}

// The subfolders of path that the reader reads (not ignored), in listing order.
std::vector<std::wstring> readSubfolders(const std::wstring& path) {
  FolderScan scan;
  scan.setup(path, L"", FolderScan::countFiles, true);
  scan.run();
  std::vector<std::wstring> names;
  for (const WIN32_FIND_DATAW* found : scan.folderList)
    if (found->cFileName[0] != L'$') names.push_back(path + (path.back() == L'\\' ? L"" : L"\\") + found->cFileName);
  return names;
}

// Workers read the folder the builder comes to first, not the last one queued: one worker
// reads A and goes on to A's first subfolder while the other still reads B; when B's
// subfolders are queued, the next folder read is A's second subfolder, which the builder
// needs long before any of B's.
TEST_F(FolderReaderTest, WorkersReadInTheBuildersOrder) {
  ThreadPool pool(4);
  const std::vector<std::wstring> below = readSubfolders(L"C:\\");
  ASSERT_EQ(below.size(), 4u);
  const std::vector<std::wstring> belowA = readSubfolders(below[0]);
  ASSERT_EQ(belowA.size(), 4u);
  order.a = below[0];
  order.b = below[1];
  order.a0 = belowA[0];
  order.a1 = belowA[1];
  order.folders.clear();
  FolderScan top;
  top.setup(L"C:\\", L"", FolderScan::countFiles, true);
  top.run();
  FolderScan::setReadFaultHookForTests(holdListings);
  std::vector<std::wstring> paths;
  std::uint64_t bytes = 0;
  {
    FolderReader reader(pool, 2, {L"$*"}, 3, 4096);
    ReadFolder& root = reader.adopt(top, 0);
    {
      // The builder takes nothing before the workers have met: it would read A itself.
      std::unique_lock<std::mutex> lock(order.mutex);
      order.changed.wait_for(lock, std::chrono::seconds(5), [] { return order.folders.size() >= 4; });
    }
    walk(reader, root, paths, bytes);
  }
  FolderScan::setReadFaultHookForTests(nullptr);
  EXPECT_EQ(paths.size(), 1u + 4 + 16 + 64);
  ASSERT_GE(order.folders.size(), 4u);
  EXPECT_EQ(order.folders[0], order.a);
  EXPECT_EQ(order.folders[1], order.b);
  EXPECT_EQ(order.folders[2], order.a0);
  EXPECT_EQ(order.folders[3], order.a1);
}

}  // namespace
