// What the change intake took from the service, kept beside the cache until a save holds it,
// and the service's publication numbers that tell a GUI when another one took changes.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChannelFixture.h"
#include "StoreFixture.h"
#include "disk/ChangeFile.h"
#include "disk/ChangeIntake.h"
#include "disk/SharedBlock.h"
#include "graph/FileSystemProperties.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Drive C with a few folders, a temporary LOCALAPPDATA for the cache and the files beside it,
// the service's folders and its block.
class TakenChangesTest : public ::testing::Test {
 protected:
  TakenChangesTest() : appData_("LOCALAPPDATA", appDataDir_.path().c_str()) {}
  void SetUp() override {
    drives_.file("c/a/b/f", std::string(10, 'f'));
    drives_.file("c/x/y/g", std::string(5, 'g'));
    drives_.file("c/q/h", "h");
    drives_.mapDrives({{'C', "c"}});
    settings_.scan.StartUpScanDepth = 10;
    settings_.scan.IgnoreList = L"";
    std::wstring error;
    ASSERT_TRUE(service_.open_or_create(error));
  }

  // A store after its start-up load (the cache when there is one), the stand-in on drive C.
  std::unique_ptr<GlobalData> started() {
    auto data = std::make_unique<GlobalData>();
    prepareStore(*data, settings_, pool_);
    data->load();
    driveOf(*data, L'C').diskPanel = &panel_;
    return data;
  }
  void finish(std::unique_ptr<GlobalData>& data) {
    releasePanel(*data, driveOf(*data, L'C'));
    data.reset();
  }

  std::string kept() const { return appDataDir_.path() + "/Brelvox/Kestrix"; }
  std::vector<std::string> keptBatches() const {
    std::vector<std::string> names;
    if (fs::exists(kept()))
      for (const auto& entry : fs::directory_iterator(kept()))
        if (entry.path().filename().string().rfind("kept_", 0) == 0) names.push_back(entry.path().filename());
    return names;
  }
  // What a killed program leaves: the data folder as it stands now, put back after the store
  // (whose end saves the cache) is gone.
  void asIfKilled(std::unique_ptr<GlobalData>& data) {
    const std::string copy = appDataDir_.path() + "/at-kill";
    fs::copy(kept(), copy, fs::copy_options::recursive);
    finish(data);
    fs::remove_all(kept());
    fs::rename(copy, kept());
  }

  // The service publishes: the change file and its number (nullopt: no numbering file).
  void publish(const std::vector<ChangeFileRecord>& records, std::optional<std::uint64_t> number) {
    writeChangeFile(records);
    setNumber(number);
  }
  void writeChangeFile(const std::vector<ChangeFileRecord>& records) {
    std::ofstream out(root_.dataFolder() + "/disk_C.txt", std::ios::binary);
    writeChangeRecords(out, records);
  }
  std::string numberFile() const { return root_.dataFolder() + "/disk_C.number"; }
  void setNumber(std::optional<std::uint64_t> number) {
    fs::remove(numberFile());
    if (number) std::ofstream(numberFile(), std::ios::binary) << publicationNumberText(*number);
  }
  void setServiceRunning(bool running) {
    SharedBlockSection block(service_, BlockLockWait::forever());
    block.write<std::uint8_t>(offsetof(SharedBlock, serviceRunning), running ? 1 : 0);
  }
  void take(GlobalData& data) {
    ASSERT_TRUE(startListening(service_, noStop_).held);
    ChangeIntake(data, noStop_).processChangedDrives(service_, L"C", root_.dataFolderWide());
  }

  qk::Vertex* folder(GlobalData& data, const std::wstring& path) { return verticesByPath(data, driveOf(data, L'C')).at(path); }
  bool own(GlobalData& data, const std::wstring& path) {
    return valueOf<filesy::UpToDate>(data, folder(data, path), PropertySchema::vertexUpToDate).get();
  }
  bool below(GlobalData& data, const std::wstring& path) {
    return valueOf<filesy::UpToDate>(data, folder(data, path), PropertySchema::vertexSubtreeUpToDate).get();
  }
  bool rootMarked(GlobalData& data) {
    for (qk::Vertex* vertex : panel_.marked)
      if (vertex == driveOf(data, L'C').rootVertex) return true;
    return false;
  }

  LogCapture log_;
  TempDir appDataDir_;
  ScopedEnv appData_;
  DriveFixture drives_;
  ChannelRoot root_;
  ThreadPool pool_{4};
  Settings settings_;
  StandInPanel panel_;
  SharedMemory service_;
  std::atomic<bool> noStop_{false};
};

// Killed after taking a batch and before saving: the next start marks the batch's folders (a
// plain record its folder, a subtree record everything below it) and nothing else; the save
// after it holds them and removes the kept batch.
TEST_F(TakenChangesTest, ABatchTakenBeforeAKillIsMarkedAtTheNextStart) {
  auto first = started();
  finish(first);  // a cache saved by a clean exit
  auto second = started();
  publish({{L"C:\\a\\b\\", 1, 0}, {L"C:\\x\\", 1, 1}}, std::nullopt);
  take(*second);
  ASSERT_FALSE(own(*second, L"a\\b"));
  EXPECT_FALSE(fs::exists(root_.dataFolder() + "/disk_C.txt"));
  EXPECT_EQ(keptBatches().size(), 1u);
  asIfKilled(second);

  auto third = started();
  EXPECT_FALSE(own(*third, L"a\\b"));
  EXPECT_FALSE(below(*third, L"a"));
  EXPECT_FALSE(below(*third, L""));
  for (const wchar_t* path : {L"x", L"x\\y"}) {
    EXPECT_FALSE(own(*third, path)) << path;
    EXPECT_FALSE(below(*third, path)) << path;
  }
  for (const wchar_t* path : {L"", L"a", L"q"}) EXPECT_TRUE(own(*third, path)) << path;
  third->spaceStore().save();
  EXPECT_TRUE(keptBatches().empty());
  finish(third);
  auto fourth = started();
  EXPECT_FALSE(own(*fourth, L"a\\b"));  // the save held the mark
  finish(fourth);
}

// A batch is kept before the change file goes, and a save removes only what it holds: a batch
// taken after the save began stays for the next start.
TEST_F(TakenChangesTest, OnlyTheBatchesASaveHoldsAreRemoved) {
  auto first = started();
  publish({{L"C:\\a\\", 1, 0}}, std::nullopt);
  take(*first);
  const TakenChanges::Held held = first->listener().taken.hold();
  publish({{L"C:\\q\\", 1, 0}}, std::nullopt);
  take(*first);
  ASSERT_EQ(keptBatches().size(), 2u);
  ASSERT_TRUE(first->listener().taken.saved(held, kept()));
  const std::vector<std::string> left = keptBatches();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(readFileText(kept() + "/" + left[0]).find("C:\\q\\"), std::string::npos);
  finish(first);
}

// The service's number of a batch against the account's own (5): one past it, or the same, is
// this GUI's own channel; a gap, a count gone back, or a numbering file missing or refused
// while the service runs means another program took changes: the drive is read whole.
TEST_F(TakenChangesTest, TheServiceNumbersTellWhenAnotherProgramTookChanges) {
  enum class File { number, missing, link };
  struct Case {
    const char* what;
    File file;
    std::uint64_t number;
    bool serviceRunning;
    bool taking;  // the GUI takes a batch of that number; otherwise its periodic look
    bool whole;
  };
  const Case cases[] = {
      {"the next batch", File::number, 6, true, true, false},
      {"the same number again", File::number, 5, true, true, false},
      {"one batch taken elsewhere", File::number, 7, true, true, true},
      {"the count started again", File::number, 1, true, true, true},
      {"a batch on its way", File::number, 6, true, false, false},
      {"a gap seen while idle", File::number, 7, true, false, true},
      {"the file missing", File::missing, 0, true, true, true},
      {"the file missing while idle", File::missing, 0, true, false, true},
      {"a link in its place", File::link, 6, true, false, true},
      {"the file missing, no service", File::missing, 0, false, false, false},
  };
  auto data = started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data->listener().taken.setKnown(L'C', 5);
    panel_.marked.clear();
    setServiceRunning(c.serviceRunning);
    setNumber(c.file == File::number ? std::optional<std::uint64_t>(c.number) : std::nullopt);
    if (c.file == File::link) {
      std::ofstream(drives_.host("elsewhere"), std::ios::binary) << publicationNumberText(c.number);
      fs::create_symlink(drives_.host("elsewhere"), numberFile());
    }
    if (c.taking) {
      writeChangeFile({{L"C:\\a\\", 1, 0}});
      take(*data);
    } else {
      ChangeIntake(*data, noStop_).checkPublishedNumbers(root_.dataFolderWide(), c.serviceRunning);
    }
    EXPECT_EQ(rootMarked(*data), c.whole);
    fs::remove(numberFile());
    fs::remove(drives_.host("elsewhere"));
  }
  setServiceRunning(false);
  finish(data);
}

// A drive whose number was taken in the last run is not read whole at the next start; one the
// numbers file does not name (a cache saved before numbers were kept) is, once.
TEST_F(TakenChangesTest, TheNumberTakenIsSavedWithTheCache) {
  setNumber(3);
  auto first = started();
  ChangeIntake(*first, noStop_).checkPublishedNumbers(root_.dataFolderWide(), true);
  EXPECT_FALSE(rootMarked(*first));  // read from nothing: the number is taken as it stands
  publish({{L"C:\\a\\", 1, 0}}, 4);
  take(*first);
  finish(first);
  EXPECT_EQ(readFileText(kept() + "/numbers.txt"), "C 4\r\n");

  auto second = started();
  ChangeIntake(*second, noStop_).checkPublishedNumbers(root_.dataFolderWide(), true);
  EXPECT_FALSE(rootMarked(*second));
  finish(second);

  fs::remove(kept() + "/numbers.txt");
  auto third = started();
  ChangeIntake(*third, noStop_).checkPublishedNumbers(root_.dataFolderWide(), true);
  EXPECT_TRUE(rootMarked(*third));
  panel_.marked.clear();
  ChangeIntake(*third, noStop_).checkPublishedNumbers(root_.dataFolderWide(), true);
  EXPECT_FALSE(rootMarked(*third));  // once
  finish(third);
}

}  // namespace
