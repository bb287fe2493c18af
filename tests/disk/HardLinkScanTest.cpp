// Update scans over a file with three hard links: a file grown through one link marks the
// folders of the others; past the table's bound the drive is read whole instead.
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "UpdateScanFixture.h"
#include "disk/HardLinks.h"

namespace {

// "a/shared" also linked as "old/x/shared" and "big/shared", known to the initial scan.
class LinkedFileScanTest : public UpdateScanTest {
 protected:
  void SetUp() override {
    drives_.file("a/shared", std::string(40, 's'));
    drives_.folder("old/x");
    drives_.folder("big");
    for (const char* other : {"old/x/shared", "big/shared"})
      ASSERT_EQ(::link(drives_.host("a/shared").c_str(), drives_.host(other).c_str()), 0);
    UpdateScanTest::SetUp();
  }
  void growShared() { std::ofstream(host(L"a\\shared"), std::ios::app) << std::string(60, 'g'); }
  std::uint64_t sizeOf(const wchar_t* path) {
    return valueOf<filesy::Size>(data_, verticesByPath(data_, *c_).at(path), PropertySchema::vertexSize).get();
  }
  void expectEveryFolderCurrent() {
    for (const auto& [path, folder] : verticesByPath(data_, *c_)) EXPECT_TRUE(upToDate(folder)) << path;
    EXPECT_EQ(sizeOf(L"a"), 5u + 100u);
    EXPECT_EQ(sizeOf(L"old\\x"), 7u + 100u);
    EXPECT_EQ(sizeOf(L"big"), 100u + 100u);
    EXPECT_EQ(valueOf<filesy::SubtreeSize>(data_, c_->rootVertex, PropertySchema::vertexSubtreeSize).get(),
              bytesBelow(host(L"")));
  }
};

TEST_F(LinkedFileScanTest, AFileGrownThroughOneLinkMarksTheFoldersOfTheOthers) {
  EXPECT_EQ(sizeOf(L"old\\x"), 7u + 40u);
  growShared();
  mark(L"a");  // what the change intake marks for the append
  scanAndWait();
  const auto byPath = verticesByPath(data_, *c_);
  EXPECT_TRUE(upToDate(byPath.at(L"a")));
  EXPECT_FALSE(upToDate(byPath.at(L"old\\x")));
  EXPECT_FALSE(upToDate(byPath.at(L"big")));
  EXPECT_TRUE(upToDate(byPath.at(L"a\\b")));
  EXPECT_TRUE(upToDate(byPath.at(L"gone")));
  scanAndWait();
  expectEveryFolderCurrent();
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ is marked whole"), 0u);
}

TEST_F(LinkedFileScanTest, PastTheBoundAChangedLinkMarksTheWholeDrive) {
  // The initial scan noted three links; a bound of two makes the table let go at the next read.
  c_->hardLinks.setLinkLimit(2);
  mark(L"a");
  scanAndWait();
  EXPECT_TRUE(c_->hardLinks.overflowed());
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ has more than 2 links"), 1u);
  // Marked whole while "a" was read: what that run read after it is current again.
  const auto byPath = verticesByPath(data_, *c_);
  for (const wchar_t* path : {L"", L"old", L"old\\x", L"big", L"gone", L"gone\\y"})
    EXPECT_FALSE(upToDate(byPath.at(path))) << path;

  growShared();
  mark(L"a");
  scanAndWait();  // the whole read asked for: it asks for no other
  expectEveryFolderCurrent();
  mark(L"gone\\y");  // a folder without such a file asks for nothing
  scanAndWait();
  for (const auto& [path, folder] : verticesByPath(data_, *c_)) EXPECT_TRUE(upToDate(folder)) << path;
}

}  // namespace
