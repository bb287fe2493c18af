/*
 * Tests how reported folder changes reach the graph. A change file is written to the data folder
 * and its drive announced in the shared block; the intake reads the file, deletes it, logs the
 * count and clears up-to-date flags or hands a subtree to the panel. Some tests run this on their
 * own thread through batch(), others start the listener of data_ and wait until changedDriveCount
 * falls to 0. The file must be written before the drive is announced, since the listener may read
 * it at once.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "ChannelFixture.h"
#include "StoreFixture.h"
#include "disk/ChangeFile.h"
#include "disk/ChangeIntake.h"
#include "disk/FolderScan.h"
#include "disk/SharedBlock.h"
#include "graph/FileSystemProperties.h"
#include "platform/files/OwnedFiles.h"
#include "support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Drive C (and D) read whole by the initial scan, a stand-in panel on C, the service's
// folders in a temporary system root and the block mapped as the service maps it.
class ChangeIntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.file("c/a/b/f", std::string(10, 'f'));
    drives_.file("c/x/y/g", std::string(5, 'g'));
    drives_.file("c/$skip/z/h", "h");
    drives_.file("d/k/l", "l");
    drives_.mapDrives({{'C', "c"}, {'D', "d"}});
    c_ = &scanWithPanel(data_, settings_, pool_, panel_, L'C');
    std::wstring error;
    ASSERT_TRUE(service_.open_or_create(error));
  }
  // The remove hook outlives the fixture, so it is cleared here even when an ASSERT has ended the
  // test early.
  void TearDown() override {
    releasePanel(data_, *c_);
    setOwnedFileRemoveHookForTests(nullptr);
  }

  std::string changeFile(char letter) { return root_.dataFolder() + "/disk_" + letter + ".txt"; }
  // Replaces the whole file. The tail goes in raw after the well-formed records, which is how the
  // malformed files are made.
  void writeChanges(char letter, const std::vector<ChangeFileRecord>& records, const std::string& tail = "") {
    std::ofstream out(changeFile(letter), std::ios::binary);
    writeChangeRecords(out, records);
    out << tail;
  }
  void announce(const std::wstring& letters) {
    SharedBlockSection block(service_, BlockLockWait::forever());
    for (const wchar_t letter : letters) announceDrive(block, letter);
  }
  // One batch on this thread, as the listener runs it.
  void batch(const std::wstring& letters) {
    // A failed ASSERT leaves only this helper, and the test goes on without the batch. Once the
    // call returns, files and flags are settled, so callers needn't wait.
    ASSERT_TRUE(startListening(service_, noStop_).held);
    intake_.processChangedDrives(service_, letters, root_.dataFolderWide());
  }
  // Doesn't follow links, so a link counts as present whatever it points to.
  bool exists(const std::string& path) { return std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found; }

  // The listener may be marking: the graph is read under the diagram mutex.
  qk::Vertex* folder(const std::wstring& path) {
    // The path is relative to the drive, and the empty path is its root.
    std::lock_guard<std::recursive_mutex> lock(panel_.diagramMutex());
    return verticesByPath(data_, *c_).at(path);
  }
  qk::Placed<filesy::UpToDate>& flag(qk::Vertex* vertex, bool second) {
    return valueOf<filesy::UpToDate>(data_, vertex,
                                     second ? PropertySchema::vertexSubtreeUpToDate : PropertySchema::vertexUpToDate);
  }
  // Lists the folders handed to the panel as whole subtrees; a plain change clears the folder's
  // flag without appearing here.
  std::vector<std::wstring> markedNames() {
    std::lock_guard<std::recursive_mutex> lock(panel_.diagramMutex());
    std::vector<std::wstring> names;
    for (qk::Vertex* vertex : panel_.marked)
      names.push_back(valueOf<qk::Name>(data_, vertex, PropertySchema::vertexName).get());
    return names;
  }
  std::size_t countEvents(const std::wstring& event) {
    const auto events = panel_.events();
    return std::count(events.begin(), events.end(), event);
  }

  LogCapture log_;
  DriveFixture drives_;
  ChannelRoot root_;
  ThreadPool pool_{4};
  Settings settings_;
  GlobalData data_;
  StandInPanel panel_;
  DriveRecord* c_ = nullptr;
  SharedMemory service_;
  std::atomic<bool> noStop_{false};
  // Members are destroyed from the bottom up: intake_ goes before the data_ and noStop_ it was
  // given, and data_ before pool_.
  ChangeIntake intake_{data_, noStop_};
};

TEST_F(ChangeIntakeTest, TheListenerMarksAnnouncedChangesAndTheUpdateScanReadsThem) {
  settings_.scan.IgnoreList = L"$*";
  data_.loadIgnoreList();
  qk::Vertex* b = folder(L"a\\b");
  // The climb from b clears subtree flags upwards until it meets one already cleared. With a
  // preset to false it never gets to the root, whose flag must still be true below.
  flag(folder(L""), true).set(true);
  flag(folder(L"a"), true).set(false);  // the climb stops here
  data_.listener().startChangeListener();
  ASSERT_TRUE(waitFor([&] { return stillListening(service_, noStop_).listening; }, 5000ms));
  // The record in $skip matches the ignore list: it counts among the three changes but leaves its
  // folder's flag alone.
  writeChanges('C', {{L"C:\\a\\b\\", 1, 0}, {L"C:\\x\\y\\", 1, 1}, {L"C:\\$skip\\z\\", 1, 0}});
  // Created after the initial scan, so its 100 bytes can enter b's size only through the update
  // scan.
  drives_.file("c/a/b/new", std::string(100, 'n'));
  announce(L"C");
  ASSERT_TRUE(waitFor([&] { return readServiceStatus(service_).changedDriveCount == 0; }, 2000ms));
  EXPECT_FALSE(exists(changeFile('C')));
  EXPECT_FALSE(flag(b, false).get());
  EXPECT_FALSE(flag(folder(L"a"), true).get());
  EXPECT_TRUE(flag(folder(L""), true).get());
  EXPECT_TRUE(flag(folder(L"$skip\\z"), false).get());
  EXPECT_EQ(markedNames(), std::vector<std::wstring>{L"y"});
  EXPECT_EQ(countEvents(L"repaint"), 1u);
  // The asterisk marks the record with the subtree flag, and the backslashes of the quoted paths
  // appear doubled.
  EXPECT_EQ(LogCapture::countStartingWith(
                L"Detected 3 changes on disk C:\\<br><small>&quot;C:\\\\a\\\\b\\\\&quot;</small>"
                L"<br><small>&quot;C:\\\\x\\\\y\\\\&quot;*</small>"),
            1u);
  EXPECT_EQ(data_.ownChanges().ignoreOnceTimeout, 10);

  const std::uint64_t before = valueOf<filesy::Size>(data_, b, PropertySchema::vertexSize).get();
  c_->startUpdateScan();
  ASSERT_EQ(c_->updateScan.wait(10000), 0);
  EXPECT_EQ(valueOf<filesy::Size>(data_, b, PropertySchema::vertexSize).get(), before + 100);
}

TEST_F(ChangeIntakeTest, SixRecordsLogTheCountAlone) {
  std::vector<ChangeFileRecord> records;
  // The literal is a backslash and the letter n, not a line feed: the paths run from \n0 to \n5.
  // None of them was scanned, yet they count.
  for (int i = 0; i < 6; ++i) records.push_back({L"\\n" + std::to_wstring(i), 1, 0});
  writeChanges('C', records);
  batch(L"C");
  EXPECT_EQ(LogCapture::countStartingWith(L"Detected 6 changes on disk C:\\"), 1u);
  EXPECT_EQ(LogCapture::all().back(), L"Detected 6 changes on disk C:\\");
  writeChanges('C', {{L"\\n", 1, 0}});
  batch(L"C");
  EXPECT_EQ(LogCapture::all().back(), L"Detected 1 change on disk C:\\<br><small>&quot;\\\\n&quot;</small>");
}

// An entry made for the file f matches a record for its folder \a\b, and the match uses it up. The
// same record in the second batch is therefore taken as a real change.
TEST_F(ChangeIntakeTest, AnOwnChangeIsDroppedOnce) {
  data_.ownChanges().addIgnoreOnce(L"C:\\a\\b\\f", true);
  writeChanges('C', {{L"\\a\\b", 1, 0}});
  batch(L"C");
  EXPECT_TRUE(flag(folder(L"a\\b"), false).get());
  EXPECT_EQ(data_.ownChanges().ignoreOnce.size(), 0u);
  writeChanges('C', {{L"\\a\\b", 1, 0}});
  batch(L"C");
  EXPECT_FALSE(flag(folder(L"a\\b"), false).get());
}

TEST_F(ChangeIntakeTest, RegisterEntriesLiveForTheTimeOut) {
  IgnoreOnce once;
  once.add(L"C:\\a", 1000);
  // Had this renewed the entry, it would live until 1015. With the time still 1000, its age is 9
  // at 1009, so it stays, and 10 at 1010, which reaches the limit.
  once.add(L"C:\\a", 1005);  // keeps its first time
  once.purge(10, 1009);
  EXPECT_EQ(once.size(), 1u);
  once.purge(10, 1010);
  EXPECT_EQ(once.size(), 0u);
}

TEST_F(ChangeIntakeTest, MissingNamesMarkTheDeepestFolderAndARootSubtreeTheDrive) {
  writeChanges('C', {{L"C:\\a\\gone\\deeper\\", 1, 0}, {L"C:\\x\\gone\\", 1, 1}, {L"C:\\", 1, 1}});
  batch(L"C");
  EXPECT_FALSE(flag(folder(L"a"), false).get());
  EXPECT_FALSE(flag(folder(L"x"), false).get());
  EXPECT_EQ(markedNames(), std::vector<std::wstring>{L"C:\\"});
}

// At namespace scope the hook can count without capturing; atomic because the update scan runs
// apart from the test's thread.
std::atomic<int> refusedListings{0};

// A folder the update scan was refused is left alone until a change is reported inside it.
TEST_F(ChangeIntakeTest, AChangeInsideARefusedFolderLetsTheNextScanTryIt) {
  // Marks b as stale so that the first update scan goes into it.
  data_.scans().setFolderUpToDate(*c_, folder(L"a\\b"), false);
  refusedListings = 0;
  FolderScan::setReadFaultHookForTests([](const std::wstring& search) -> DWORD {
    if (search != L"C:\\a\\b\\*.*") return 0;
    ++refusedListings;
    return ERROR_ACCESS_DENIED;
  });
  const auto scan = [&] {
    c_->startUpdateScan();
    ASSERT_EQ(c_->updateScan.wait(10000), 0);
  };
  scan();
  const int tried = refusedListings.load();
  EXPECT_GT(tried, 0);
  scan();
  // An equal count shows that the second scan didn't try b again.
  EXPECT_EQ(refusedListings.load(), tried);
  writeChanges('C', {{L"C:\\a\\b\\", 1, 0}});
  batch(L"C");
  scan();
  // TearDown resets only the remove hook, so this one is cleared here. The ASSERT in scan leaves
  // just the lambda, so a failed scan still gets to this line.
  FolderScan::setReadFaultHookForTests(nullptr);
  EXPECT_GT(refusedListings.load(), tried);
}

// Either fault deletes the file and marks the whole drive, since the changes after it are unknown.
// The first file still delivers its one good record; the second has none, so no second "Detected"
// line is logged.
TEST_F(ChangeIntakeTest, AMalformedFileCountsWhatCameBeforeAndMarksTheDrive) {
  writeChanges('C', {{L"C:\\a\\b\\", 1, 0}}, "C:\\x\r\nlater\r\n0\r\n");
  batch(L"C");
  writeChanges('C', {}, "garbage\r\n");
  batch(L"C");
  EXPECT_FALSE(exists(changeFile('C')));
  EXPECT_FALSE(flag(folder(L"a\\b"), false).get());
  EXPECT_EQ(markedNames(), (std::vector<std::wstring>{L"C:\\", L"C:\\"}));
  EXPECT_EQ(LogCapture::countStartingWith(L"Detected 1 change on disk C:\\"), 1u);
  EXPECT_EQ(LogCapture::countStartingWith(L"Change file "), 2u);  // two different faults
}

TEST_F(ChangeIntakeTest, AnUndeletableFileIsLoggedOnceAndIntakeGoesOn) {
  setOwnedFileRemoveHookForTests([](const std::wstring&) { return EACCES; });
  for (int i = 0; i < 2; ++i) {
    writeChanges('C', {{L"C:\\a\\b\\", 1, 0}});
    batch(L"C");
    flag(folder(L"a\\b"), false).set(true);
  }
  // The same fault on the same file is logged once over two batches, while the change is taken in
  // both times.
  EXPECT_EQ(LogCapture::countStartingWith(L"Change file "), 1u);
  EXPECT_EQ(LogCapture::countStartingWith(L"Detected 1 change on disk C:\\"), 2u);
  setOwnedFileRemoveHookForTests(nullptr);
  writeChanges('C', {{L"C:\\x\\", 1, 0}});
  batch(L"C");
  EXPECT_FALSE(flag(folder(L"x"), false).get());
  EXPECT_FALSE(exists(changeFile('C')));
}

// A service that stops while the listener is between reading a change file and deleting it
// writes its records to a new file under that name: the listener deletes only what it read.
TEST_F(ChangeIntakeTest, AFileRewrittenBetweenReadingAndDeletingStays) {
  static std::string rewritten;
  rewritten = changeFile('C');
  setOwnedFileRemoveHookForTests([](const std::wstring&) {
    // The temporary stream closes at the end of the statement, so the new record is written out
    // before the removal goes on.
    std::ofstream(rewritten, std::ios::binary) << "C:\\x\\\r\n1\r\n0\r\n";
    return 0;
  });
  writeChanges('C', {{L"C:\\a\\", 1, 0}});
  batch(L"C");
  setOwnedFileRemoveHookForTests(nullptr);
  EXPECT_FALSE(flag(folder(L"a"), false).get());
  ASSERT_TRUE(exists(changeFile('C')));
  batch(L"C");
  EXPECT_FALSE(flag(folder(L"x"), false).get());
  EXPECT_FALSE(exists(changeFile('C')));
}

TEST_F(ChangeIntakeTest, ADriveWithoutPanelLeavesItsFileAndTheLaterOnes) {
  // The batch stops at the first drive without a panel, so D's file stays as well and both can be
  // read later.
  c_->diskPanel = nullptr;
  writeChanges('C', {{L"C:\\a\\", 1, 0}});
  writeChanges('D', {{L"D:\\k\\", 1, 0}});
  batch(L"CD");
  batch(L"CD");
  c_->diskPanel = &panel_;
  EXPECT_TRUE(exists(changeFile('C')));
  EXPECT_TRUE(exists(changeFile('D')));
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk C:\\ has no diagram"), 1u);
}

TEST_F(ChangeIntakeTest, AnUnknownDriveIsReadDeletedAndLogged) {
  writeChanges('E', {{L"E:\\q\\", 1, 0}});
  // A and B have no change file, which doesn't keep the batch from getting to E.
  batch(L"ABE");
  EXPECT_FALSE(exists(changeFile('E')));
  EXPECT_EQ(LogCapture::countStartingWith(L"Detected 1 change on disk E:\\"), 1u);
}

TEST_F(ChangeIntakeTest, ALinkOrForeignFileIsLeftUnread) {
  drives_.file("elsewhere", "C:\\a\\\r\n1\r\n0\r\n");
  std::filesystem::create_symlink(drives_.host("elsewhere"), changeFile('C'));
  std::filesystem::create_hard_link(drives_.host("elsewhere"), changeFile('E'));
  // A plain open of a FIFO for reading blocks until a writer comes, so a batch that did so would
  // hang here.
  ASSERT_EQ(::mkfifo(changeFile('F').c_str(), 0600), 0);
  batch(L"CEF");
  batch(L"CEF");
  EXPECT_TRUE(flag(folder(L"a"), false).get());
  for (const char letter : {'C', 'E', 'F'}) EXPECT_TRUE(exists(changeFile(letter))) << letter;
  EXPECT_EQ(LogCapture::countStartingWith(L"Change file "), 3u);
  EXPECT_EQ(LogCapture::countStartingWith(L"Detected"), 0u);
}

TEST_F(ChangeIntakeTest, StoppingMidBatchReturnsWithinATick) {
  static std::atomic<bool> inBatch{false};
  inBatch = false;
  setOwnedFileRemoveHookForTests([](const std::wstring&) {
    inBatch = true;
    std::this_thread::sleep_for(300ms);  // a slow removal: the stop comes while it lasts
    return 0;
  });
  writeChanges('C', {{L"C:\\a\\", 1, 0}});
  writeChanges('D', {{L"D:\\k\\", 1, 0}});
  data_.listener().startChangeListener();
  ASSERT_TRUE(waitFor([&] { return stillListening(service_, noStop_).listening; }, 5000ms));
  announce(L"CD");
  ASSERT_TRUE(waitFor([&] { return inBatch.load(); }, 3000ms));
  const auto start = Clock::now();
  data_.listener().stopChangeListener();
  EXPECT_LT(Clock::now() - start, 1000ms);
  // The batch was given up during C, so D's file stays and the block still counts both drives.
  EXPECT_TRUE(exists(changeFile('D')));
  EXPECT_EQ(readServiceStatus(service_).changedDriveCount, 2);
  EXPECT_EQ(data_.listener().listenerResult.wait_for(0s), std::future_status::ready);
}

// Waiting on a future that isn't valid is undefined, so a stop without a start has to return
// before any wait.
TEST_F(ChangeIntakeTest, AnUnstartedListenerStopsAtOnce) {
  GlobalData fresh;
  const auto start = Clock::now();
  fresh.listener().stopChangeListener();
  EXPECT_LT(Clock::now() - start, 50ms);
  EXPECT_FALSE(fresh.listener().listenerResult.valid());
}

TEST_F(ChangeIntakeTest, WithoutTheBlockIntakeIsOff) {
  std::filesystem::remove_all(std::filesystem::path(root_.blockFile()).parent_path());
  data_.listener().startChangeListener();
  ASSERT_EQ(data_.listener().listenerResult.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(LogCapture::countStartingWith(L"Change intake is off: "), 1u);
  // The line names the folder looked for, which the system root decides.
  const std::wstring file = SharedMemory::backingFile("Brelvox.QEL");
  EXPECT_EQ(LogCapture::countStartingWith(L"Change intake is off: Cannot open " + file.substr(0, file.rfind(L'\\')) + L": "),
            1u);
}

TEST_F(ChangeIntakeTest, ABlockCutWhileListeningIsRestoredAndIntakeGoesOn) {
  data_.listener().startChangeListener();
  ASSERT_TRUE(waitFor([&] { return stillListening(service_, noStop_).listening; }, 5000ms));
  ASSERT_EQ(::truncate(root_.blockFile().c_str(), 0), 0);
  // Waited for before announce(), which writes through the mapping in service_: touching a mapped
  // page beyond the end of its file raises SIGBUS.
  ASSERT_TRUE(waitFor([&] { return LogCapture::countStartingWith(L"The shared block was cut") == 1; }, 5000ms));
  writeChanges('C', {{L"C:\\a\\", 1, 0}});
  announce(L"C");
  // The file goes before the marks are made: the batch's end says both are done.
  ASSERT_TRUE(waitFor([&] { return readServiceStatus(service_).changedDriveCount == 0; }, 3000ms));
  EXPECT_FALSE(exists(changeFile('C')));
  EXPECT_FALSE(flag(folder(L"a"), false).get());
  EXPECT_EQ(root_.blockSize(), 10312u);
}

// Another account writes a polling period the GUI may not use: the listener refuses it (logged
// once), keeps its own and goes on taking batches; a valid one is taken and logged.
TEST_F(ChangeIntakeTest, APeriodOutsideTheRangeIsRefusedAndIntakeGoesOn) {
  const auto setPeriod = [&](std::int16_t seconds) {
    SharedBlockSection block(service_, BlockLockWait::forever());
    block.write<std::int16_t>(offsetof(SharedBlock, pollingFrequency), seconds);
  };
  const auto deliver = [&](const std::wstring& folder) {
    writeChanges('C', {{L"C:\\" + folder + L"\\", 1, 0}});
    announce(L"C");
    return waitFor([&] { return readServiceStatus(service_).changedDriveCount == 0; }, 3000ms);
  };
  // Set before the start, so the listener meets the bad value from the beginning.
  setPeriod(9017);
  data_.listener().startChangeListener();
  ASSERT_TRUE(waitFor([&] { return stillListening(service_, noStop_).listening; }, 5000ms));
  ASSERT_TRUE(deliver(L"a"));
  // A second delivery gives the refusal another chance to be logged, yet it must appear once.
  ASSERT_TRUE(deliver(L"x"));
  EXPECT_FALSE(flag(folder(L"x"), false).get());
  EXPECT_EQ(LogCapture::countStartingWith(L"Polling period in the shared block refused: the polling period 9017 s is "
                                          L"outside 0 to 600 s; the change intake keeps 1 s"),
            1u);
  EXPECT_EQ(data_.ownChanges().ignoreOnceTimeout, 10);
  setPeriod(5);
  // By the end of this batch the new period is in use, so the log is checked without a further
  // wait. The time-out grows with the period, from 10 to 15.
  ASSERT_TRUE(deliver(L"a\\b"));
  EXPECT_EQ(LogCapture::countStartingWith(L"Polling period taken from the shared block: 5 s"), 1u);
  EXPECT_EQ(data_.ownChanges().ignoreOnceTimeout, 15);
}

// Another account clears the listening flag: the running listener sets it again and takes in
// the next batch; once its own exit has stopped it, the flag cleared at exit stays clear.
TEST_F(ChangeIntakeTest, AListeningFlagClearedByAnotherAccountIsSetAgain) {
  data_.listener().startChangeListener();
  ASSERT_TRUE(waitFor([&] { return stillListening(service_, noStop_).listening; }, 5000ms));
  ASSERT_TRUE(stopListening(service_, Clock::now() + 1s));
  ASSERT_TRUE(waitFor([&] { return stillListening(service_, noStop_).listening; }, 3000ms));
  // The listener logs just after setting the flag again.
  EXPECT_TRUE(waitFor(
      [&] { return LogCapture::countStartingWith(L"The shared block's listening flag was cleared") == 1; }, 2000ms));
  writeChanges('C', {{L"C:\\a\\", 1, 0}});
  announce(L"C");
  ASSERT_TRUE(waitFor([&] { return readServiceStatus(service_).changedDriveCount == 0; }, 3000ms));
  EXPECT_FALSE(exists(changeFile('C')));
  data_.listener().stopChangeListener();
  // Clearing the flag once more after the listener's own exit must also succeed.
  ASSERT_TRUE(stopListening(service_, Clock::now() + 1s));
  // Time that must pass: more than the intake's one-second tick, at which a listener still
  // running would raise the flag again.
  std::this_thread::sleep_for(1200ms);
  EXPECT_FALSE(stillListening(service_, noStop_).listening);
}

}  // namespace
