// The writer thread and the publication: when volumes are published, the polling period, the
// ignore list the GUI sends, and a block that cannot be made.
#include <filesystem>

#include "framework/RegKey.h"
#include "service/ChangeFiles.h"
#include "service/EngineFixture.h"
#include "service/IgnorePatterns.h"
#include "service/ServiceSettings.h"

namespace {

using namespace std::chrono_literals;

class Publication : public EngineTest {};

// One folder changing on its own is published at every fourth opportunity; a second folder
// goes out at the next one.
TEST_F(Publication, ASingleFolderWaitsThreeOpportunities) {
  useRoots({L"T:\\"});
  ServiceFolder shared;
  std::wstring why;
  ASSERT_TRUE(shared.openSharedFolder(why));
  FakeGui gui;
  ASSERT_TRUE(gui.open());
  gui.listen();
  ChangeWatch engine(&owner_);
  std::vector<int> published;
  for (int opportunity = 1; opportunity <= 10; ++opportunity) {
    addChange(volumeSlots()[0], L"T:\\a", 100 + opportunity, false);
    if (opportunity == 10) addChange(volumeSlots()[0], L"T:\\b", 100, false);
    {
      SharedBlockSection block(gui.memory(), BlockLockWait::forever());
      engine.publish(block);
    }
    if (gui.letters() == L"T") {
      published.push_back(opportunity);
      gui.consume(serviceDataFolderPath(), L'T');
    }
  }
  EXPECT_EQ(published, (std::vector<int>{1, 5, 9, 10}));
  // A volume whose file cannot be written is not announced and keeps its records.
  std::filesystem::create_directory(changeFile('T'));
  addChange(volumeSlots()[0], L"T:\\c", 100, false);
  {
    SharedBlockSection block(gui.memory(), BlockLockWait::forever());
    engine.publish(block);
  }
  EXPECT_EQ(gui.letters(), L"");
  EXPECT_EQ(volumeSlots()[0].records.size(), 1u);
}

TEST_F(Publication, AListWithoutItsZeroUnitIsKeptToItsSize) {
  ServiceFolder shared;
  std::wstring why;
  ASSERT_TRUE(shared.openSharedFolder(why));
  FakeGui gui;
  ASSERT_TRUE(gui.open());
  SharedBlockSection block(gui.memory(), BlockLockWait::forever());
  const std::u16string units(5122, u'a');
  block.writeBytes(offsetof(SharedBlock, ignoreList), units.data(), units.size() * sizeof(char16_t));
  block.write<std::uint8_t>(offsetof(SharedBlock, ignoreListChanged), 1);
  takeIgnoreList(nullptr, block);
  EXPECT_EQ(ignorePatterns(), std::vector<std::wstring>{std::wstring(1023, L'A')});
  setIgnorePatterns(L"");
}

class Writer : public WatchingEngine {};

TEST_F(Writer, APeriodOfTenPublishesFirstAtTheTwentiethTick) {
  openData();
  std::ofstream(changeFile('T'), std::ios::binary) << "T:\\kept\r\n5\r\n0\r\n";
  openServiceKey()->SetValue("PollingFrequency", 10L);
  ServiceFolder shared;
  std::wstring why;
  ASSERT_TRUE(shared.openSharedFolder(why));
  ASSERT_TRUE(gui_.open());
  gui_.listen();
  startEngine();
  ASSERT_TRUE(eventually([&] { return gui_.letters() == L"T"; }, 5s));
  EXPECT_EQ(lastPublicationTickForTests(), 20);
  EXPECT_EQ(recordPaths(gui_.consume(dataFolderWide(), L'T')), std::vector<std::wstring>{L"T:\\kept"});
}

TEST_F(Writer, ACutIgnoreListIsStoredUpToItsLastLineFeedAndInForce) {
  startEngine();
  openGui();
  ASSERT_TRUE(eventually([] { return ignorePatterns().size() == 6; }));
  std::wstring list;
  for (int i = 0; i < 250; ++i) list += L"p" + std::to_wstring(1000 + i) + L"\n";  // 1,500 units
  writeServiceSettings(gui_.memory(), 0, false, &list);
  ASSERT_TRUE(eventually([] { return ignorePatterns().size() == 170; }));
  wxString stored;
  ASSERT_TRUE(openServiceKey()->QueryValue("IgnoreList", stored));
  EXPECT_EQ(stored.ToStdWstring(), list.substr(0, 170 * 6 - 1));
  EXPECT_TRUE(isIgnored(L"T:\\P1169\\x"));
  EXPECT_FALSE(isIgnored(L"T:\\P1170\\x"));
}

TEST_F(Writer, ABlockThatCannotBeMadeIsReportedOnceAndChangesAreStillRecorded) {
  sys_.file("sysroot/ProgramData/Brelvox/Shared");
  startEngine();
  ASSERT_TRUE(eventually([&] { return owner_.count(L"Error in SharedMemoryWriter thread") > 0; }));
  drives_.file("T/new.txt");
  ASSERT_TRUE(eventually([&] { return !pending().empty(); }));
  engine_->stop();
  EXPECT_EQ(engine_->writerResult(), 1);
  EXPECT_EQ(owner_.count(L"Error in SharedMemoryWriter thread : failed to open or create shared memory"), 1);
  EXPECT_EQ(owner_.count(L"Error in SharedMemoryWriter thread"), 1);
}

}  // namespace
