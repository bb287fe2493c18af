// The writer thread and the publication: when volumes are published, the polling period, the
// ignore list the GUI sends, and a block that cannot be made.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>
#include <fstream>
#include <iterator>

#include "framework/RegKey.h"
#include "service/ChangeFiles.h"
#include "service/EngineFixture.h"
#include "service/IgnorePatterns.h"
#include "service/ServiceSettings.h"
#include "support/FileText.h"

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

// Each publication of a volume counts one more in its numbering file, written before the letter
// is announced; a count that cannot be written leaves the batch unannounced and its change file
// for the next publication. A count the service cannot read starts again at 0.
TEST_F(Publication, EachPublicationCountsOneInItsNumberingFile) {
  useRoots({L"T:\\"});
  const std::string numberFile = dataFolder() + "/disk_T.number";
  ChangeWatch engine(&owner_);
  loadPublicationNumber(engine, openData(), 0);
  EXPECT_EQ(readFileText(numberFile), "0\r\n");
  ServiceFolder shared;
  std::wstring why;
  ASSERT_TRUE(shared.openSharedFolder(why));
  FakeGui gui;
  ASSERT_TRUE(gui.open());
  gui.listen();
  const auto publishTwoFolders = [&](int round) {
    addChange(volumeSlots()[0], L"T:\\a" + std::to_wstring(round), 100, false);
    addChange(volumeSlots()[0], L"T:\\b" + std::to_wstring(round), 100, false);
    SharedBlockSection block(gui.memory(), BlockLockWait::forever());
    engine.publish(block);
  };
  for (int round = 1; round <= 2; ++round) {
    publishTwoFolders(round);
    EXPECT_EQ(readFileText(numberFile), std::to_string(round) + "\r\n");
    EXPECT_EQ(gui.letters(), L"T");
    gui.consume(serviceDataFolderPath(), L'T');
  }
  std::filesystem::remove(numberFile);
  std::filesystem::create_directory(numberFile);
  publishTwoFolders(3);
  EXPECT_EQ(gui.letters(), L"");
  EXPECT_TRUE(std::filesystem::exists(changeFile('T')));
  EXPECT_EQ(owner_.count(L"A folder has the name of the publication count"), 1);
  std::filesystem::remove(numberFile);
  {
    SharedBlockSection block(gui.memory(), BlockLockWait::forever());
    engine.publish(block);
  }
  EXPECT_EQ(readFileText(numberFile), "3\r\n");
  EXPECT_EQ(recordPaths(gui.consume(serviceDataFolderPath(), L'T')).size(), 2u);

  std::ofstream(numberFile, std::ios::trunc) << "many";
  loadPublicationNumber(engine, openData(), 0);
  EXPECT_EQ(readFileText(numberFile), "0\r\n");
  EXPECT_EQ(owner_.count(L"The publication count is not a number"), 1);
}

// A list from the block is put in force and stored only when it is valid; each one taken is said
// once with the list it replaces, each one refused once with why.
TEST_F(Publication, OnlyAValidListFromTheBlockIsTakenAndStored) {
  ServiceFolder shared;
  std::wstring why;
  ASSERT_TRUE(shared.openSharedFolder(why));
  FakeGui gui;
  ASSERT_TRUE(gui.open());
  ChangeWatch engine(&owner_);
  const std::unique_ptr<RegKey> key = openServiceKey();
  key->SetValue("IgnoreList", "keep\n");
  setIgnorePatterns(L"keep\n");
  const auto plant = [&](const std::u16string& units) {
    SharedBlockSection block(gui.memory(), BlockLockWait::forever());
    block.writeBytes(offsetof(SharedBlock, ignoreList), units.data(), units.size() * sizeof(char16_t));
    if (units.size() < 5122) block.write<char16_t>(offsetof(SharedBlock, ignoreList) + 2 * units.size(), u'\0');
    block.write<std::uint8_t>(offsetof(SharedBlock, ignoreListChanged), 1);
    takeIgnoreList(engine, key.get(), block);
  };
  const auto stored = [&] {
    wxString list;
    key->QueryValue("IgnoreList", list);
    return list.ToStdWstring();
  };
  const struct {
    std::u16string units;
    const wchar_t* event;
  } refusals[] = {
      {std::u16string(5122, u'a'), L"Ignore list in the shared block refused: the list is not ended within 1023 units"},
      {u"ok\nb\tc", L"Ignore list in the shared block refused: line 2 holds the control character U+0009"},
      {std::u16string(300, u'x'), L"Ignore list in the shared block refused: line 1 is longer than 255 units"},
      {std::u16string(u"a") + char16_t(0xDFFF), L"Ignore list in the shared block refused: line 1 holds the unpaired surrogate U+DFFF"},
  };
  for (const auto& refusal : refusals) {
    plant(refusal.units);
    EXPECT_EQ(owner_.count(refusal.event), 1) << std::string(refusal.event, refusal.event + 60);
  }
  EXPECT_EQ(ignorePatterns(), std::vector<std::wstring>{L"KEEP"});
  EXPECT_EQ(stored(), L"keep\n");
  plant(u"new*\n");
  EXPECT_EQ(ignorePatterns(), std::vector<std::wstring>{L"NEW*"});
  EXPECT_EQ(stored(), L"new*\n");
  EXPECT_EQ(owner_.count(L"Ignore list taken from the shared block: \"new*\n\" (was \"keep\n\")"), 1);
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
  EXPECT_EQ(engine_->lastPublicationTick(), 20);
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

// Another account writes a period the service may not use: it is refused (said once), the block
// gets the period in force back, publication goes on at that period, and the registry never
// receives it; a valid period is taken and said with the one it replaces.
TEST_F(Writer, APeriodOutsideTheRangeIsRefusedAndNeverStored) {
  openServiceKey()->SetValue("PollingFrequency", 1L);
  startEngine();
  openGui();
  const auto poke = [&](std::int16_t seconds) {
    SharedBlockSection block(gui_.memory(), BlockLockWait::forever());
    block.write<std::int16_t>(offsetof(SharedBlock, pollingFrequency), seconds);
  };
  poke(9017);
  ASSERT_TRUE(eventually([&] {
    return owner_.count(L"Polling period in the shared block refused: the polling period 9017 s is outside 0 to 600 s; "
                        L"the service keeps 1 s") == 1;
  }));
  EXPECT_TRUE(eventually([&] { return readServiceStatus(gui_.memory()).pollingFrequency == 1; }));
  gui_.listen();
  drives_.file("T/new.txt");
  EXPECT_TRUE(eventually([&] { return gui_.letters() == L"T"; }, 5s));
  poke(30);
  EXPECT_TRUE(eventually([&] { return owner_.count(L"Polling period taken from the shared block: 30 s (was 1 s)") == 1; }));
  poke(-5);
  engine_->stop();
  EXPECT_EQ(engine_->writerResult(), 0);
  long stored = 0;
  ASSERT_TRUE(openServiceKey()->QueryValue("PollingFrequency", &stored));
  EXPECT_EQ(stored, 30);
}

// Another party holds the block's lock (a hung or hostile GUI): past the report time the service
// says so once for each hold, and goes on once the lock is free.
TEST_F(Writer, ALockHeldPastTheReportTimeIsSaidOncePerHold) {
  timing_.lockHeldReport = 200ms;
  startEngine();
  openGui();
  for (int hold = 1; hold <= 2; ++hold) {
    SCOPED_TRACE(hold);
    {
      SharedBlockSection held(gui_.memory(), BlockLockWait::forever());
      ASSERT_TRUE(held.held());
      ASSERT_TRUE(eventually([&] { return owner_.count(L"The shared block's lock has been held elsewhere") == hold; }));
      std::this_thread::sleep_for(600ms);  // three report times more: still one event for this hold
      EXPECT_EQ(owner_.count(L"The shared block's lock has been held elsewhere"), hold);
      held.write<std::int16_t>(offsetof(SharedBlock, pollingFrequency), static_cast<std::int16_t>(hold));
    }
    // The writer's next tick takes the period written during the hold: it has the lock again.
    ASSERT_TRUE(eventually([&] {
      return owner_.count(L"Polling period taken from the shared block: " + std::to_wstring(hold) + L" s") == 1;
    }));
  }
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

// Another account cuts the block or zeroes it (serviceRunning 0 among the rest): the writer
// goes on, mends the block, says so once for each damage and publishes again.
TEST_F(Writer, ACutOrZeroedBlockIsMendedOnceAndPublicationGoesOn) {
  startEngine();
  openGui();
  const std::string block = sys_ / "sysroot/ProgramData/Brelvox/Shared/Brelvox.QEL";
  struct Damage {
    const char* what;
    std::function<void()> apply;
    const wchar_t* event;
  };
  const std::vector<Damage> damages = {
      {"cut", [&] { ASSERT_EQ(::truncate(block.c_str(), 100), 0); }, L"The shared block was cut"},
      {"zeroed",
       [&] {
         std::fstream out(block, std::ios::in | std::ios::out | std::ios::binary);
         out << std::string(10312, '\0');
       },
       L"The shared block was cleared"},
  };
  int round = 0;
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    damage.apply();
    ASSERT_TRUE(eventually([&] { return owner_.count(damage.event) == 1; }));
    std::this_thread::sleep_for(300ms);  // several ticks: still one event
    EXPECT_EQ(owner_.count(damage.event), 1);
    EXPECT_TRUE(readServiceStatus(gui_.memory()).serviceRunning);
    EXPECT_EQ(std::filesystem::file_size(block), 10312u);
    gui_.listen();
    drives_.file("T/new" + std::to_string(++round) + ".txt");
    ASSERT_TRUE(eventually([&] { return gui_.letters() == L"T"; }));
    gui_.consume(dataFolderWide(), L'T');
  }
  engine_->stop();
  EXPECT_EQ(engine_->writerResult(), 0);
}

// A name planted in the shared folder never leads the service (root) to write elsewhere: in a
// folder others may write the service refuses the folder (one event); in its own folder it
// replaces what is not its block. The link's target stays as it was either way.
TEST_F(Writer, AnythingPlantedUnderTheBlocksNameIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    mode_t folderMode;
    bool refused;
  };
  for (const Case& c : {Case{"open to everyone", 0777, true}, Case{"the service's own", 0755, false}}) {
    SCOPED_TRACE(c.name);
    const std::string shared = sys_ / "sysroot/ProgramData/Brelvox/Shared";
    std::filesystem::create_directories(shared);
    ::chmod(shared.c_str(), c.folderMode);
    sys_.file("target", "not the block");
    std::filesystem::remove(shared + "/Brelvox.QEL");
    sys_.link("sysroot/ProgramData/Brelvox/Shared/Brelvox.QEL", sys_ / "target");
    RecordingOwner owner;
    engine_ = std::make_unique<ChangeWatch>(&owner, timing_);
    drives_.mapDrives({{'T', "T"}});
    enumerateVolumes();
    watchVolume(*engine_, volumeList()[0], 0);
    engine_->start();
    ASSERT_TRUE(eventually([&] {
      return owner.count(L"Error in SharedMemoryWriter thread") > 0 || owner.count(L"shm.open_or_create") > 0;
    }));
    engine_->stop();
    std::ifstream in(sys_ / "target");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not the block");
    EXPECT_EQ(owner.count(L"Error in SharedMemoryWriter thread"), c.refused ? 1 : 0);
    EXPECT_EQ(engine_->writerResult(), c.refused ? 1 : 0);
    EXPECT_EQ(std::filesystem::is_symlink(shared + "/Brelvox.QEL"), c.refused);
    if (!c.refused) {
      EXPECT_EQ(std::filesystem::file_size(shared + "/Brelvox.QEL"), 10312u);
    }
    engine_.reset();
    ::chmod(shared.c_str(), 0755);
  }
}

}  // namespace
