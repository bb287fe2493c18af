// Folders left unread by an update scan: a chain deeper than one pass reads, a folder refused
// for access, a scan stopped inside the chain. What was not read keeps the sizes of all its
// ancestors marked incomplete; the depth limit of a pass is no reason to leave anything.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "UpdateScanFixture.h"

namespace {

constexpr int chainLevels = 250;  // "deep" at level 1, then "d" down to level 250
constexpr int unreadLevel = 150;

// The listings the scans took, by search path (the read-fault hook is a plain function).
std::mutex chainListingsMutex;
std::map<std::wstring, int> chainListings;
std::wstring unreadSearch;  // the listing refused or stopped at

DWORD countListing(const std::wstring& search) {
  std::lock_guard<std::mutex> lock(chainListingsMutex);
  ++chainListings[search];
  return 0;
}

class ChainScanTest : public UpdateScanTest {
 protected:
  void SetUp() override {
    std::string path = "deep";
    for (int level = 1; level <= chainLevels; ++level) {
      drives_.file(path + "/f", std::string(fileBytes(level), 'f'));
      path += "/d";
    }
    {
      std::lock_guard<std::mutex> lock(chainListingsMutex);
      chainListings.clear();
    }
    UpdateScanTest::SetUp();  // the initial scan reads 10 levels
  }
  static std::uint64_t fileBytes(int level) { return static_cast<std::uint64_t>(level % 5 + 1); }
  // The chain's folder at a level (1 to chainLevels) as a path below the root.
  static std::wstring chainPath(int level) {
    std::wstring path = L"deep";
    for (int i = 2; i <= level; ++i) path += L"\\d";
    return path;
  }
  bool sizesCurrent(qk::Vertex* folder) {
    return valueOf<filesy::UpToDate>(data_, folder, PropertySchema::vertexSubtreeUpToDate).get();
  }
  std::map<std::wstring, int> listingCounts() {
    std::lock_guard<std::mutex> lock(chainListingsMutex);
    return chainListings;
  }
  // The listings taken more than once.
  std::map<std::wstring, int> repeatedListings() {
    std::lock_guard<std::mutex> lock(chainListingsMutex);
    std::map<std::wstring, int> repeated;
    for (const auto& entry : chainListings)
      if (entry.second > 1) repeated.insert(entry);
    return repeated;
  }
  // Every folder read, up to date, its sizes the tree's own and current (the chain's summed
  // here: walking the disk below each of its folders takes long).
  void expectAllCurrent() {
    const auto byPath = verticesByPath(data_, *c_);
    EXPECT_EQ(byPath.count(chainPath(chainLevels)), 1u);
    std::map<std::wstring, std::uint64_t> chainBelow;
    std::uint64_t below = 0;
    for (int level = chainLevels; level >= 1; --level) {
      chainBelow[chainPath(level)] = below;
      below += fileBytes(level);
    }
    for (const auto& [path, folder] : byPath) {
      SCOPED_TRACE(std::string(path.begin(), path.end()));
      EXPECT_TRUE(upToDate(folder));
      EXPECT_TRUE(sizesCurrent(folder));
      const auto chain = chainBelow.find(path);
      EXPECT_EQ(valueOf<filesy::SubtreeSize>(data_, folder, PropertySchema::vertexSubtreeSize).get(),
                chain != chainBelow.end() ? chain->second : bytesBelow(host(path)));
    }
  }
};

// The per-pass limit (100 levels) is met twice; the scan reads on, pass after pass, and
// reads each folder once.
TEST_F(ChainScanTest, OneScanReadsAChainDeeperThanAPassWhole) {
  FolderScan::setReadFaultHookForTests(countListing);
  scanAndWait();
  FolderScan::setReadFaultHookForTests(nullptr);
  expectAllCurrent();
  EXPECT_EQ(repeatedListings(), (std::map<std::wstring, int>{}));
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ scan started at "), 1u);
}

enum class LeftBy { accessRefused, stop };

struct UnreadCase {
  const char* name;
  LeftBy by;
};

class ChainLeftUnreadTest : public ChainScanTest, public ::testing::WithParamInterface<UnreadCase> {};

// The folder at level 150 is not read, or a stop ends the reading there: every folder above
// the first one left unread, the root included, shows its sizes as incomplete, the other
// folders as current, and the scan ends. A refused folder is not tried again by the next scan
// (it is no reason to loop); a stopped scan's next run reads the rest.
TEST_P(ChainLeftUnreadTest, KeepsTheSizesOfEveryAncestorMarked) {
  unreadSearch = L"C:\\" + chainPath(unreadLevel) + L"\\*.*";
  hookRecord = c_;
  if (GetParam().by == LeftBy::accessRefused) {
    FolderScan::setReadFaultHookForTests([](const std::wstring& search) -> DWORD {
      countListing(search);
      return search == unreadSearch ? ERROR_ACCESS_DENIED : 0;
    });
  } else {
    FolderScan::setReadFaultHookForTests([](const std::wstring& search) -> DWORD {
      if (search == unreadSearch) hookRecord.load()->updateScan.stop.exchange(true);
      return countListing(search);
    });
  }
  scanAndWait();
  // The first chain folder left not up to date (a stop lands where the reading had got to),
  // and every folder above it marked.
  const auto expectMarkedAbove = [&] {
    const auto byPath = verticesByPath(data_, *c_);
    int unread = 1;
    while (byPath.count(chainPath(unread)) != 0 && upToDate(byPath.at(chainPath(unread)))) ++unread;
    ASSERT_EQ(byPath.count(chainPath(unread)), 1u) << "every chain folder in the graph is up to date";
    if (GetParam().by == LeftBy::accessRefused) {
      EXPECT_EQ(unread, unreadLevel);
    }
    EXPECT_FALSE(sizesCurrent(c_->rootVertex));
    for (int level = 1; level < unread; ++level)
      EXPECT_FALSE(sizesCurrent(byPath.at(chainPath(level)))) << "level " << level;
    EXPECT_TRUE(sizesCurrent(byPath.at(L"a")));
  };
  expectMarkedAbove();

  panel_.clear();
  if (GetParam().by == LeftBy::accessRefused) {
    const std::map<std::wstring, int> listedBefore = listingCounts();
    scanAndWait();
    EXPECT_EQ(panel_.events(), std::vector<std::wstring>{L"finished"});
    EXPECT_EQ(listingCounts(), listedBefore);
    expectMarkedAbove();
  } else {
    FolderScan::setReadFaultHookForTests(nullptr);
    scanAndWait();
    expectAllCurrent();
  }
}

INSTANTIATE_TEST_SUITE_P(Chain, ChainLeftUnreadTest,
                         ::testing::Values(UnreadCase{"AccessRefused", LeftBy::accessRefused},
                                           UnreadCase{"ScanStopped", LeftBy::stop}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
