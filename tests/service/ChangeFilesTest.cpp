// Saving and loading a volume's change file: the form the GUI reads, the record limit and
// folding, the load modes, malformed files and whatever else lies under the file's name.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "disk/ChangeFile.h"
#include "service/EngineFixture.h"
#include "framework/TextConversion.h"
#include "platform/base/RegularFiles.h"
#include "platform/files/OwnedFiles.h"
#include "service/ChangeFiles.h"
#include "service/ServiceSettings.h"
#include "support/FileText.h"

namespace {

// Fixture with one volume, C:\, in slot 0. The helpers all go through that slot or its file
// disk_C.txt, so a test fills the set with add(), moves it to or from disk with save() and load(),
// and compares paths() or the file's bytes.
class ChangeFiles : public EngineTest {
 protected:
  // owner_ comes from EngineTest, so it exists before engine_ takes its address and outlives it.
  ChangeFiles() : engine_(&owner_) {
    useRoots({L"C:\\"});
    folder_ = openData();
    serviceVerbose.store(true);
  }
  ChangeRecordSet& set() { return volumeSlots()[0].records; }
  // The default time 100 appears literally in the expected file texts below, so changing it breaks
  // those tests.
  void add(const std::wstring& path, std::int64_t time = 100, bool subtree = false) {
    insertChange(set(), path, time, subtree);
  }
  // A limit of 0 means no limit. With a positive limit the records that were written leave the
  // set.
  bool save(std::size_t limit = 0) { return saveChanges(engine_, folder_, 0, limit); }
  void load(LoadMode mode) { loadChanges(engine_, folder_, 0, mode); }
  // Lists the records in the set's order, not in the order of adding. A record that covers its
  // subtree gets a trailing *, a character Windows does not allow in names, so C:\a* can't be
  // mistaken for a path.
  std::vector<std::wstring> paths() const {
    std::vector<std::wstring> out;
    for (const ChangeRecord& record : volumeSlots()[0].records) out.push_back(record.path + (record.subtree ? L"*" : L""));
    return out;
  }
  // The file as the GUI takes it: read when it is the service's regular file, then deleted.
  std::vector<ChangeFileRecord> guiRead() {
    std::string content;
    // These are EXPECTs because an ASSERT can't leave a function that returns a value. The file is
    // gone afterwards, so a test can call this once per save.
    EXPECT_EQ(readOwnedFile(folder_.path(), L"disk_C.txt", content), OwnedFileRead::read);
    std::istringstream in(content);
    std::vector<ChangeFileRecord> records;
    std::string error;
    EXPECT_TRUE(readChangeRecords(in, records, error)) << error;
    EXPECT_TRUE(removeOwnedFile(folder_.path(), L"disk_C.txt"));
    return records;
  }
  // The temporary stream is closed at the end of the statement, so the bytes are on file before a
  // following load() opens it.
  void plant(const std::string& bytes) { std::ofstream(changeFile('C'), std::ios::binary) << bytes; }

  ChangeWatch engine_;
  ServiceFolder folder_;
};

TEST_F(ChangeFiles, SavedWithoutLimitMatchesTheGoldenFile) {
  for (const wchar_t* path : {L"C:\\Data", L"C:\\Data\\x", L"C:\\Data\\y\\z", L"C:\\Temp"}) add(path, 1765700000);
  ASSERT_TRUE(save());
  // A record is three lines ended by CR LF: the path, the time and the subtree flag as 0 or 1.
  EXPECT_EQ(readFileText(changeFile('C')),
            "C:\\Data\r\n1765700000\r\n0\r\nC:\\Data\\x\r\n1765700000\r\n0\r\n"
            "C:\\Data\\y\\z\r\n1765700000\r\n0\r\nC:\\Temp\r\n1765700000\r\n0\r\n");
  EXPECT_EQ(set().size(), 4u);  // without a limit the set stays
  struct stat info {};
  ASSERT_EQ(::stat(changeFile('C').c_str(), &info), 0);
  // The mask 07777 keeps the setuid, setgid and sticky bits in the comparison, so 0644 also shows
  // that none of them is set.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(ChangeFiles, OverAThousandRecordsFoldIntoTheFolderAbove) {
  for (const wchar_t* path : {L"C:\\Data", L"C:\\Data\\x", L"C:\\Data\\y\\z", L"C:\\Temp", L"C:\\Other"}) add(path);
  for (int i = 0; i < 1000; ++i) add(L"C:\\Other\\" + std::to_wstring(i));
  ASSERT_TRUE(save());
  // The 1005 records become three. C:\Data takes in x and y\z, and C:\Other takes in its 1000
  // children, so both gain the subtree flag. C:\Temp has nothing below it and stays unflagged.
  EXPECT_EQ(recordPaths(guiRead()), (std::vector<std::wstring>{L"C:\\Data*", L"C:\\Other*", L"C:\\Temp"}));
}

TEST_F(ChangeFiles, ASiblingInsideARunStopsTheFolding) {
  // The character 2 sorts before the backslash, so C:\Data2 stands between C:\Data and C:\Data\x.
  // The run below C:\Data is broken there, and C:\Data\x stays a record of its own.
  for (const wchar_t* path : {L"C:\\Data", L"C:\\Data\\x", L"C:\\Data2"}) add(path);
  for (int i = 0; i < 1000; ++i) add(L"C:\\Other\\" + std::to_wstring(i));
  ASSERT_TRUE(save());
  const std::vector<std::wstring> paths = recordPaths(guiRead());
  EXPECT_EQ(std::vector<std::wstring>(paths.begin(), paths.begin() + 3),
            (std::vector<std::wstring>{L"C:\\Data", L"C:\\Data2", L"C:\\Data\\x"}));
}

TEST_F(ChangeFiles, LimitWritesTheFirstRecordsAndKeepsTheRest) {
  // Starting at 1000 gives every name four digits, so text order equals number order: d1000 to
  // d1299 are written and d1300 is left.
  for (int i = 0; i < 301; ++i) add(L"C:\\d" + std::to_wstring(1000 + i));
  ASSERT_TRUE(save(300));
  EXPECT_EQ(guiRead().size(), 300u);
  EXPECT_EQ(paths(), std::vector<std::wstring>{L"C:\\d1300"});
  const std::wstring file = folder_.path() + L"\\disk_C.txt";
  EXPECT_EQ(owner_.messages(EVENTLOG_INFORMATION_TYPE),
            std::vector<std::wstring>{L"Saved 300 out of 301 records in " + file +
                                      L" (limit 300)\n1 records left in the set"});
}

TEST_F(ChangeFiles, ReplaceKeepsTheFirstOfEqualPathsAndMergeTheLaterTime) {
  const std::string twice = "C:\\a\r\n10\r\n1\r\nC:\\a\r\n20\r\n0\r\n";
  add(L"C:\\old");
  plant(twice);
  load(LoadMode::replace);
  // Replace drops C:\old. Of the two C:\a records the first wins whole, with time 10 and flag 1.
  ASSERT_EQ(paths(), std::vector<std::wstring>{L"C:\\a*"});
  EXPECT_EQ(set().begin()->time, 10);
  EXPECT_FALSE(std::filesystem::exists(changeFile('C')));
  set().clear();
  add(L"C:\\old");
  plant(twice);
  load(LoadMode::merge);
  // Merge keeps C:\old and combines the two C:\a records: the later time 20 from the second, the
  // subtree flag from the first.
  ASSERT_EQ(paths(), (std::vector<std::wstring>{L"C:\\a*", L"C:\\old"}));
  EXPECT_EQ(set().begin()->time, 20);
  // The event counts the records read from the file, so both loads say 2 although replace kept
  // just one.
  EXPECT_EQ(owner_.count(L"Loaded 2 records from "), 2);
}

TEST_F(ChangeFiles, AnUnterminatedLastLineStillGivesItsRecord) {
  // The lines here end in a bare LF, which loading accepts as well as CR LF.
  plant("C:\\a\n10\n0\nC:\\b\n11\n1");
  load(LoadMode::replace);
  EXPECT_EQ(paths(), (std::vector<std::wstring>{L"C:\\a", L"C:\\b*"}));
}

struct MalformedCase {
  const char* name;
  std::string bytes;
  const wchar_t* fault;  // how the error event goes on after the file's path
};

// ChangeFiles is already a gtest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class MalformedFile : public ChangeFiles, public ::testing::WithParamInterface<MalformedCase> {};

// The records before the fault stay, the volume root is added with the subtree flag, the file
// is deleted and one error names the fault.
TEST_P(MalformedFile, KeepsWhatWasReadAndMarksTheVolume) {
  plant(GetParam().bytes);
  load(LoadMode::replace);
  // Each case begins with the good record C:\a, which is why one expectation serves them all. A
  // new case has to begin the same way.
  EXPECT_EQ(paths(), (std::vector<std::wstring>{L"C:\\*", L"C:\\a"}));
  EXPECT_FALSE(std::filesystem::exists(changeFile('C')));
  const auto errors = owner_.messages(EVENTLOG_ERROR_TYPE);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], L"Error in loading data from " + folder_.path() + L"\\disk_C.txt: " + GetParam().fault);
}

// In TimeZero the record C:\c after the fault is well formed, yet it is not loaded: reading stops
// at the first fault. The record numbers in the messages count from 1.
INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedFile,
    ::testing::Values(MalformedCase{"TimeZero", "C:\\a\r\n10\r\n0\r\nC:\\b\r\n0\r\n0\r\nC:\\c\r\n5\r\n0\r\n",
                                    L"C:\\b, 0"},
                      MalformedCase{"TimeNotANumber", "C:\\a\r\n10\r\n0\r\nC:\\b\r\nsoon\r\n0\r\n",
                                    L"record 2: time is not a number"},
                      MalformedCase{"LongLine", "C:\\a\r\n10\r\n0\r\n" + std::string(5000, 'x') + "\r\n1\r\n0\r\n",
                                    L"record 2: path line too long"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChangeFiles, AnEmptyFileIsDeletedSilently) {
  plant("");
  load(LoadMode::merge);
  EXPECT_FALSE(std::filesystem::exists(changeFile('C')));
  // An empty file counts as no records, not as a cut-off one, so neither an error nor an
  // information event is raised.
  EXPECT_TRUE(owner_.events().empty());
}

TEST_F(ChangeFiles, LatinOneRoundTripsAndWiderCharactersBecomeTheirAncestor) {
  add(L"C:\\Caf\u00e9\\", 7);
  add(L"C:\\Data\\\u20ac\\x", 8);
  ASSERT_TRUE(save());
  EXPECT_EQ(readFileText(changeFile('C')), "C:\\Caf\xe9\\\r\n7\r\n0\r\nC:\\Data\r\n8\r\n1\r\n");
  set().clear();
  load(LoadMode::replace);
  EXPECT_EQ(paths(), (std::vector<std::wstring>{L"C:\\Caf\u00e9\\", L"C:\\Data*"}));
}

TEST_F(ChangeFiles, FoldersStoredAlikeAreOneRecord) {
  recordChange(volumeSlots()[0], L"C:\\Data\\\u20ac1\\", 5);
  recordChange(volumeSlots()[0], L"C:\\Data\\\u20ac2", 6);
  recordChange(volumeSlots()[0], L"C:\\Data", 7);
  ASSERT_TRUE(save());
  // The first two paths both shorten to C:\Data with the subtree flag, and the third is C:\Data
  // itself. The one record keeps the first time, 5, and the flag, though the last change came
  // without one.
  EXPECT_EQ(readFileText(changeFile('C')), "C:\\Data\r\n5\r\n1\r\n");
}

TEST_F(ChangeFiles, TheGuiReadsWhatTheServiceSaves) {
  add(L"C:\\a\\b\\", 1765700001);
  add(L"C:\\", 1765700002, true);
  add(L"C:\\zero", 0);
  ASSERT_TRUE(save());
  const std::vector<ChangeFileRecord> records = guiRead();
  ASSERT_EQ(records.size(), 3u);
  // The root was added second but sorts first, being a prefix of the other paths.
  EXPECT_EQ(records[0].path, L"C:\\");
  EXPECT_EQ(records[0].flag, 1);
  EXPECT_EQ(records[1].path, L"C:\\a\\b\\");
  EXPECT_EQ(records[1].time, 1765700001);
  EXPECT_GT(records[2].time, 1765700002);  // time 0 is written as now
  // The zero time is reported, yet the save succeeds. Loading treats a time of 0 as a fault, as
  // the TimeZero case shows, so a 0 can't go into the file.
  EXPECT_EQ(owner_.messages(EVENTLOG_ERROR_TYPE), std::vector<std::wstring>{L"error in save : C:\\zero, 0"});
}

TEST_F(ChangeFiles, AFailedWriteKeepsEveryRecord) {
  for (int i = 0; i < 5; ++i) add(L"C:\\d" + std::to_wstring(i));
  setServiceFileWriteFailureForTests(ENOSPC);
  EXPECT_FALSE(save(3));
  // The failure setting is global, so it is switched off before the checks and can't reach later
  // tests.
  setServiceFileWriteFailureForTests(0);
  // Records leave the set only after a successful write; otherwise the three within the limit
  // would be missing here.
  EXPECT_EQ(set().size(), 5u);
  EXPECT_EQ(owner_.count(L"Failed to write file\n"), 1);
  EXPECT_TRUE(owner_.messages(EVENTLOG_INFORMATION_TYPE).empty());
}

// Lives outside the test because the hook lambda captures nothing.
std::vector<std::string> durableEvents;

TEST_F(ChangeFiles, ASaveIsWrittenAsideSyncedAndRenamedWithTheFolderSynced) {
  add(L"C:\\new");
  durableEvents.clear();
  setDurableWriteHookForTests([](const char* what, const std::string& path) { durableEvents.push_back(what + (" " + path)); });
  // The result is held so that the hook is removed before a failing ASSERT can leave the test.
  const bool saved = save();
  setDurableWriteHookForTests(nullptr);
  ASSERT_TRUE(saved);
  // The order matters. Syncing the contents before the rename keeps a crash from leaving the real
  // name on a half-written file, and syncing the folder last makes the rename itself durable.
  EXPECT_EQ(durableEvents, (std::vector<std::string>{"file disk_C.txt.new", "rename disk_C.txt", "folder ."}));
  EXPECT_EQ(readFileText(changeFile('C')), "C:\\new\r\n100\r\n0\r\n");
  struct stat info {};
  ASSERT_EQ(::lstat(changeFile('C').c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_FALSE(std::filesystem::exists(changeFile('C') + ".new"));
}

// A write or sync that fails leaves the previous file whole and no temporary beside it.
TEST_F(ChangeFiles, AFailedSaveKeepsThePreviousFile) {
  // Each setter takes an errno value to fail with, and 0 turns the failure off again.
  const struct {
    void (*fault)(int);
    const char* name;
  } faults[] = {{&setServiceFileWriteFailureForTests, "write"}, {&setSyncFailureForTests, "sync"}};
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    set().clear();
    // Each pass starts from a cleared set and a good file holding just C:\old, so the text
    // compared below is the same for both faults.
    add(L"C:\\old");
    ASSERT_TRUE(save());
    add(L"C:\\more");
    fault.fault(EIO);
    EXPECT_FALSE(save());
    fault.fault(0);
    EXPECT_EQ(readFileText(changeFile('C')), "C:\\old\r\n100\r\n0\r\n");
    EXPECT_FALSE(std::filesystem::exists(changeFile('C') + ".new"));
  }
  // One message per pass: a failed sync is reported in the same words as a failed write.
  EXPECT_EQ(owner_.count(L"Failed to write file\n"), 2);
}

// A name planted where the temporary goes is removed, never written through.
TEST_F(ChangeFiles, ALinkPlantedAsTheTemporaryIsNotFollowed) {
  sys_.file("outside.txt", "kept");
  ASSERT_EQ(::symlink((sys_ / "outside.txt").c_str(), (changeFile('C') + ".new").c_str()), 0);
  add(L"C:\\new");
  ASSERT_TRUE(save());
  EXPECT_EQ(readFileText(sys_ / "outside.txt"), "kept");
  EXPECT_EQ(readFileText(changeFile('C')), "C:\\new\r\n100\r\n0\r\n");
}

// Whatever is planted under the change file's name: never read or written through, one event.
class PlantedItem : public ChangeFiles {
 protected:
  const std::string outside_ = sys_ / "outside.txt";
  // Expects C:\new with time 100 to be the only record in the set, and a single removal event over
  // the whole test, counting any load made before.
  void savesOwnFile() {
    ASSERT_TRUE(save());
    struct stat info {};
    // lstat looks at the name itself, so a link left in place would fail the regular-file check
    // instead of passing as its target.
    ASSERT_EQ(::lstat(changeFile('C').c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(readFileText(changeFile('C')), "C:\\new\r\n100\r\n0\r\n");
    EXPECT_EQ(owner_.count(L"Removed an item that was not the service's change file"), 1);
  }
};

TEST_F(PlantedItem, LinkToAnOutsideFile) {
  sys_.file("outside.txt", "C:\\x\n1\n0\n");
  ASSERT_EQ(::symlink(outside_.c_str(), changeFile('C').c_str()), 0);
  add(L"C:\\new");
  savesOwnFile();
  EXPECT_EQ(readFileText(outside_), "C:\\x\n1\n0\n");
}

TEST_F(PlantedItem, FifoIsNeverWaitedOn) {
  ASSERT_EQ(::mkfifo(changeFile('C').c_str(), 0666), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would hang
  // the test here.
  load(LoadMode::merge);
  EXPECT_TRUE(set().empty());
  add(L"C:\\new");
  savesOwnFile();
}

TEST_F(PlantedItem, HardLinkIsRefused) {
  // The text is a valid record, so if the load did read the file, C:\x would show up in the set.
  sys_.file("outside.txt", "C:\\x\n1\n0\n");
  ASSERT_EQ(::link(outside_.c_str(), changeFile('C').c_str()), 0);
  load(LoadMode::merge);
  EXPECT_TRUE(set().empty());
  EXPECT_EQ(readFileText(outside_), "C:\\x\n1\n0\n");
  add(L"C:\\new");
  ASSERT_TRUE(save());
  // Both names share one inode, so writing in place would have changed this text too. The save has
  // to put a new file under the name.
  EXPECT_EQ(readFileText(outside_), "C:\\x\n1\n0\n");
  EXPECT_EQ(readFileText(changeFile('C')), "C:\\new\r\n100\r\n0\r\n");
  EXPECT_EQ(owner_.count(L"Removed an item that was not the service's change file"), 1);
}

TEST_F(PlantedItem, AnotherUsersFileIsUnread) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  plant("C:\\x\n1\n0\n");
  ASSERT_EQ(::chown(changeFile('C').c_str(), 65534, 65534), 0);
  load(LoadMode::merge);
  EXPECT_TRUE(set().empty());
  add(L"C:\\new");
  savesOwnFile();
}

TEST_F(PlantedItem, FolderKeepsTheRecordsInMemoryReportedOnce) {
  std::filesystem::create_directory(changeFile('C'));
  add(L"C:\\new");
  // A file can't be renamed over a folder, so the save fails and C:\new has to stay in the set.
  EXPECT_FALSE(save(300));
  load(LoadMode::merge);
  EXPECT_FALSE(save(300));
  EXPECT_EQ(paths(), std::vector<std::wstring>{L"C:\\new"});
  // Two saves and a load meet the folder, but together they raise one event.
  EXPECT_EQ(owner_.events().size(), 1u);
  EXPECT_EQ(owner_.count(L"A folder has the name of the change file"), 1);
}

}  // namespace

namespace {

// Built on EngineTest directly, because the ChangeFiles constructor opens the data folder before a
// test body runs.
class ServiceFolders : public EngineTest {};

TEST_F(ServiceFolders, MissingLevelsAreMadeWithTheirModes) {
  ::umask(077);
  ServiceFolder data, shared;
  std::wstring why;
  ASSERT_TRUE(data.openDataFolder(why));
  ASSERT_TRUE(shared.openSharedFolder(why));
  ::umask(022);
  const auto mode = [&](const std::string& relative) {
    // Zeroed first, so a folder that was not made yields mode 0 and fails the comparison.
    struct stat info {};
    ::lstat((sys_ / ("sysroot/ProgramData/" + relative)).c_str(), &info);
    return info.st_mode & 07777;
  };
  EXPECT_EQ(mode("Brelvox"), 0755u);
  // Under the umask 077 a plain mkdir would give at most 0700, so this mode has to be set
  // explicitly.
  EXPECT_EQ(mode("Brelvox/Kestrix/Service"), 0777u);
  EXPECT_EQ(mode("Brelvox/Shared"), 0755u);
  EXPECT_EQ(data.path(), serviceDataFolderPath());
}

TEST_F(ServiceFolders, ALevelOthersMayWriteOrALinkIsNotUsed) {
  sys_.folder("sysroot/ProgramData/Brelvox");
  ::chmod((sys_ / "sysroot/ProgramData/Brelvox").c_str(), 0777);
  ServiceFolder folder;
  std::wstring why;
  EXPECT_FALSE(folder.openDataFolder(why));
  ::chmod((sys_ / "sysroot/ProgramData/Brelvox").c_str(), 0755);
  sys_.folder("elsewhere");
  sys_.link("sysroot/ProgramData/Brelvox/Kestrix", sys_ / "elsewhere");
  // The level above is back to 0755 by now, so the link is what causes this refusal.
  EXPECT_FALSE(folder.openDataFolder(why));
  EXPECT_FALSE(std::filesystem::exists(sys_ / "elsewhere/Service"));
}

}  // namespace
