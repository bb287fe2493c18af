/*
 * Checks the memory block that the service and its listener share through a file: how it is
 * opened, where its fields lie, how the ignore list and the drive letters are handed over, and how
 * its lock behaves between processes. Tests use both the block's own functions and raw reads and
 * writes at fixed offsets, so a changed layout shows. A SharedBlockSection holds the lock while it
 * lives, and functions given the mapping itself are called outside such a section. The lock tests
 * fork children that count under the lock or hold it until killed.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ChannelFixture.h"
#include "disk/GlobalData.h"
#include "disk/Settings.h"
#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SharedBlockTest : public ::testing::Test {
 protected:
  // A mapping of the block as the service would open it.
  std::unique_ptr<SharedMemory> mapped() {
    auto memory = std::make_unique<SharedMemory>();
    std::wstring error;
    EXPECT_TRUE(memory->open_or_create(error)) << std::string(error.begin(), error.end());
    return memory;
  }
  // Reads the file and not the mapping, so the checks see what has really reached the shared file.
  std::string bytes() {
    std::ifstream in(root_.blockFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ChannelRoot root_;
  // Stays false in all tests; it is handed to calls whose wait should not be ended by a stop.
  std::atomic<bool> noStop_{false};
};

TEST_F(SharedBlockTest, CreatedZeroedAndOpenForEveryAccount) {
  // This mask would turn a plain create with mode 0666 into 0600, so the opener has to set the
  // rights in some other way for every account to get in.
  const mode_t old = ::umask(077);
  auto memory = mapped();
  ::umask(old);
  struct stat info {};
  ASSERT_EQ(::stat(root_.blockFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u);
  // The size is 68 bytes of fields before the ignore list plus 5122 units of two bytes: 68 + 10244
  // = 10312.
  EXPECT_EQ(bytes(), std::string(10312, '\0'));
  EXPECT_NE(memory->base(), nullptr);
}

TEST_F(SharedBlockTest, OpenOrCreateSetsTheSizeOpenMapsAsItIs) {
  // One file is longer than the block and has to be cut, the other is shorter and has to grow.
  for (const std::size_t size : {std::size_t{20000}, std::size_t{100}}) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is opened.
    std::ofstream(root_.blockFile(), std::ios::binary | std::ios::trunc) << std::string(size, 'x');
    SharedMemory plain;
    std::wstring error;
    ASSERT_TRUE(plain.open(error));
    EXPECT_EQ(root_.blockSize(), size);
    auto memory = mapped();
    EXPECT_EQ(root_.blockSize(), 10312u) << size;
    const std::string content = bytes();
    // For 20000 the first 10312 bytes stay and no tail is left to check; for 100 the tail is 10212
    // zero bytes.
    const std::size_t kept = std::min<std::size_t>(size, 10312);
    EXPECT_EQ(content.substr(0, kept), std::string(kept, 'x'));
    EXPECT_EQ(content.substr(kept), std::string(10312 - kept, '\0'));
  }
}

TEST_F(SharedBlockTest, OpenOfAMissingBlockFailsWithAText) {
  SharedMemory memory;
  std::wstring error;
  EXPECT_FALSE(memory.open(error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(memory.base(), nullptr);
  EXPECT_EQ(memory.descriptor(), -1);
}

// Anything but a regular file with one link under the block's name is refused by both openers,
// without blocking on a FIFO and without touching what a link or a second name leads to.
TEST_F(SharedBlockTest, OnlyARegularFileOfItsOwnIsOpened) {
  TempTree outside;
  outside.file("target", "not the block");
  const std::string target = outside / "target";
  // Each entry puts something under the block's name and returns 0 on success, like the system
  // calls it uses. The last is a regular file with a single link, so only its owner gives a reason
  // to refuse it.
  const std::vector<std::pair<const char*, std::function<int()>>> plants = {
      {"link", [&] { return ::symlink(target.c_str(), root_.blockFile().c_str()); }},
      {"hard link", [&] { return ::link(target.c_str(), root_.blockFile().c_str()); }},
      {"FIFO", [&] { return ::mkfifo(root_.blockFile().c_str(), 0666); }},
      {"another account's file",
       [&] {
         std::ofstream(root_.blockFile()) << "planted";
         return ::chown(root_.blockFile().c_str(), 4242, 4242);
       }},
  };
  for (const auto& [name, plant] : plants) {
    SCOPED_TRACE(name);
    if (::geteuid() != 0 && std::string(name) == "another account's file") continue;  // skipped below
    // Needs the name to be free, as symlink, link and mkfifo fail on an existing one; the unlink
    // at the end of each round sees to that.
    ASSERT_EQ(plant(), 0);
    SharedMemory memory;
    std::wstring error;
    EXPECT_FALSE(memory.open(error));
    EXPECT_FALSE(memory.open_or_create(error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(memory.descriptor(), -1);
    std::ifstream in(target, std::ios::binary);
    // Fails if an opener followed the link or the second name and changed what it leads to.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not the block");
    ::unlink(root_.blockFile().c_str());
  }
  // Comes after the loop, so the other rows have run before the test is marked as skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another account's file: that row was not run";
}

TEST_F(SharedBlockTest, FieldsLandAtTheirOffsets) {
  auto memory = mapped();
  {
    // The inner braces end this section and release the lock before startListening, which needs
    // the lock itself and would otherwise wait on its own process.
    SharedBlockSection block(*memory, BlockLockWait::forever());
    serviceStarted(block, 0x10007u, 5u);
    announceDrive(block, L'D');
    announceDrive(block, L'E');
  }
  ASSERT_TRUE(startListening(*memory, noStop_).held);
  const std::wstring list = L"AB";
  writeServiceSettings(*memory, 30, true, &list);
  // One copy made after all the writes. Numbers and letters are stored low byte first, and the
  // expected strings with zero bytes are given a length because a zero would otherwise end them.
  const std::string b = bytes();
  EXPECT_EQ(std::string(b, 0, 4), std::string(4, '\0'));  // lock released
  EXPECT_EQ(b[4], 1);                                      // serviceRunning
  EXPECT_EQ(b[5], 1);                                      // guiListening
  EXPECT_EQ(std::string(b, 6, 2), std::string("\x1e\0", 2));  // pollingFrequency 30
  EXPECT_EQ(b[8], 1);                                      // verbose
  EXPECT_EQ(std::string(b, 12, 2), std::string("\x02\0", 2));
  EXPECT_EQ(std::string(b, 14, 4), std::string("D\0E\0", 4));
  // Offset 66 is 14 + 2 * 26, just past a letter field with room for A to Z.
  EXPECT_EQ(b[66], 1);  // ignoreListChanged
  EXPECT_EQ(b[67], 0);  // ignoreListCut
  EXPECT_EQ(std::string(b, 68, 6), std::string("A\0B\0\0\0", 6));
  SharedBlockSection block(*memory, BlockLockWait::forever());
  // Reads the same fields back through the block's own function, to show that it agrees with the
  // offsets above.
  const ServiceTick tick = readServiceTick(block);
  EXPECT_EQ(tick.pollingFrequency, 30);
  EXPECT_TRUE(tick.verbose && tick.serviceRunning && tick.guiListening);
  EXPECT_EQ(tick.changedDriveCount, 2);
}

// The ignore list from the dialog to the service.
struct ListCase {
  std::wstring list;
  std::size_t blockUnits;  // units in the block
  bool cut;
  std::wstring taken;      // what the service takes
};

class IgnoreListHandOver : public SharedBlockTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(IgnoreListHandOver, DialogWritesServiceTakes) {
  auto memory = mapped();
  writeServiceSettings(*memory, 10, false, &GetParam().list);
  SharedBlockSection block(*memory, BlockLockWait::forever());
  EXPECT_EQ(block.read<std::uint8_t>(67), GetParam().cut ? 1 : 0);
  // Together with the next check this pins the length: for 8 units the zero must be at 68 + 16 =
  // 84, and the unit before it, at 82, must not be zero.
  EXPECT_EQ(block.read<char16_t>(68 + 2 * GetParam().blockUnits), u'\0');
  // An empty list has no last unit; 0 - 1 would wrap round and lead to offset 66, where the flags
  // lie.
  if (GetParam().blockUnits > 0) {
    EXPECT_NE(block.read<char16_t>(68 + 2 * (GetParam().blockUnits - 1)), u'\0');
  }
  const std::optional<std::wstring> taken = takeIgnoreList(block);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(*taken, GetParam().taken);
  EXPECT_EQ(block.read<std::uint8_t>(66), 0);
  EXPECT_EQ(block.read<std::uint8_t>(67), 0);
  // The first take cleared the changed flag, so there is nothing left to hand over.
  EXPECT_FALSE(takeIgnoreList(block).has_value());
}

// Numbers each line with the length so far, giving PATTERN0, PATTERN9, PATTERN18 and so on, then
// cuts the text to exactly the wanted units. The text does not depend on the length asked for, so
// patterns(1023) is the start of patterns(1500).
std::wstring patterns(std::size_t units) {
  std::wstring text;
  while (text.size() < units) text += L"PATTERN" + std::to_wstring(text.size()) + L"\n";
  text.resize(units);
  return text;
}

// A list of 1023 units fits whole. One of 1500 is cut to 1023, and since its last line may then be
// half a pattern, the service takes only what stands before the last line feed. Without a cut, a
// last line with no line feed is kept, as in the RECYCLER row.
INSTANTIATE_TEST_SUITE_P(
    SharedBlock, IgnoreListHandOver,
    ::testing::Values(ListCase{patterns(1023), 1023, false, patterns(1023)},
                      ListCase{patterns(1500), 1023, true, patterns(1023).substr(0, patterns(1023).rfind(L'\n'))},
                      ListCase{L"RECYCLER", 8, false, L"RECYCLER"}, ListCase{L"\n\n\n", 3, false, L"\n\n\n"}));

TEST_F(SharedBlockTest, AListOfLineFeedsGivesNoPattern) {
  Settings settings;
  settings.scan.IgnoreList = L"\n\n\n";
  GlobalData data;
  // data keeps this pointer; settings is declared first and so outlives it.
  data.settings = &settings;
  data.loadIgnoreList();
  EXPECT_TRUE(data.ignoreList().ignorePatternsCopy().empty());
}

// A list written into the block by any account: the service takes only valid text (no control
// character but the line feed, no unpaired surrogate, lines of at most 255 units, at most 1023
// units ended by a zero unit), and clears the flags either way.
struct PlantedList {
  const char* what;
  std::u16string units;  // followed by a zero unit when shorter than the field
  bool cut;
  bool taken;
};

// Gives count * (width + 1) units, the line feed included: ten lines of 99 make 1000, and 23
// further letters bring the units_1023 row exactly to the limit.
std::u16string repeatedLines(std::size_t count, std::size_t width) {
  std::u16string text;
  for (std::size_t i = 0; i < count; ++i) text += std::u16string(width, u'a') + u'\n';
  return text;
}

class PlantedIgnoreList : public SharedBlockTest, public ::testing::WithParamInterface<PlantedList> {};

TEST_P(PlantedIgnoreList, OnlyValidTextIsTaken) {
  auto memory = mapped();
  SharedBlockSection block(*memory, BlockLockWait::forever());
  const std::u16string& units = GetParam().units;
  // Written straight into the field and not through writeServiceSettings, so the outcome rests on
  // the checks in takeIgnoreList alone.
  block.writeBytes(68, units.data(), units.size() * sizeof(char16_t));
  // A text of 5122 units fills the field; its zero unit would land at 68 + 2 * 5122 = 10312, just
  // past the block.
  if (units.size() < 5122) block.write<char16_t>(68 + 2 * units.size(), u'\0');
  block.write<std::uint8_t>(67, GetParam().cut ? 1 : 0);
  block.write<std::uint8_t>(66, 1);
  EXPECT_EQ(takeIgnoreList(block).has_value(), GetParam().taken);
  EXPECT_EQ(block.read<std::uint8_t>(66), 0);
  EXPECT_EQ(block.read<std::uint8_t>(67), 0);
}

// Line length counts UTF-16 units, not characters: 254 letters and one surrogate pair make 256 and
// are refused. In the last row the tab stands after the last line feed, so the cut removes it
// before the text is checked, and the three good lines are taken.
INSTANTIATE_TEST_SUITE_P(
    SharedBlock, PlantedIgnoreList,
    ::testing::Values(PlantedList{"tab", u"a\tb\n", false, false},
                      PlantedList{"carriage_return", u"RECYCLER\r\n", false, false},
                      PlantedList{"next_line_C1", u"a\u0085b", false, false},
                      PlantedList{"lone_high_surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", false, false},
                      PlantedList{"lone_low_surrogate", std::u16string(u"a") + char16_t(0xDC00), false, false},
                      PlantedList{"surrogate_pair", u"x\U0001F600\n", false, true},
                      PlantedList{"line_of_255", std::u16string(255, u'a'), false, true},
                      PlantedList{"line_of_256", std::u16string(256, u'a'), false, false},
                      PlantedList{"pair_past_255", std::u16string(254, u'a') + u"\U0001F600", false, false},
                      PlantedList{"units_1023", repeatedLines(10, 99) + std::u16string(23, u'b'), false, true},
                      PlantedList{"not_ended", repeatedLines(2000, 1).substr(0, 5122), false, false},
                      PlantedList{"cut_drops_a_bad_tail", repeatedLines(3, 4) + u"bad\t", true, true}),
    [](const ::testing::TestParamInfo<PlantedList>& info) { return std::string(info.param.what); });

// The announced letters as the listener takes them.
struct LetterCase {
  std::int16_t count;
  std::u16string letters;
  std::wstring taken;
};

class AnnouncedLetters : public SharedBlockTest, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(AnnouncedLetters, ClampedAndFiltered) {
  auto memory = mapped();
  // Taking the letters reports whether the listener is still registered, so it has to be
  // registered first.
  ASSERT_TRUE(startListening(*memory, noStop_).held);
  {
    SharedBlockSection block(*memory, BlockLockWait::forever());
    // Raw writes allow counts and letters that announceDrive need not produce.
    block.write<std::int16_t>(12, GetParam().count);
    block.writeBytes(14, GetParam().letters.data(), GetParam().letters.size() * 2);
  }
  const AnnouncedDrives announced = takeAnnouncedDrives(*memory, noStop_);
  EXPECT_TRUE(announced.listening);
  EXPECT_EQ(announced.letters, GetParam().taken);
}

// A negative count gives nothing, and 40 is held to the 26 letters of the field; unclamped it
// would read on to 14 + 80 = 94, across the flags and into the ignore list. Of the four units in
// aB[C only the capitals B and C pass, as [ comes right after Z.
INSTANTIATE_TEST_SUITE_P(SharedBlock, AnnouncedLetters,
                         ::testing::Values(LetterCase{-5, u"CD", L""}, LetterCase{0, u"CD", L""},
                                           LetterCase{40, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                                      L"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                                           LetterCase{4, u"aB[C", L"BC"}, LetterCase{2, u"CD", L"CD"}));

TEST_F(SharedBlockTest, FinishBatchRemovesWhatTheBatchTookAndReadsThePeriod) {
  // Letters in the block when the batch ends, entries the batch took, letters left.
  const struct {
    std::wstring announced;
    int taken;
    std::wstring left;
  } cases[] = {{L"C", 1, L""}, {L"CD", allAnnounced, L""}, {L"C", 0, L"C"}, {L"CDE", 1, L"DE"}, {L"", 1, L""}};
  auto memory = mapped();
  ASSERT_TRUE(startListening(*memory, noStop_).held);
  for (const auto& c : cases) {
    {
      SharedBlockSection block(*memory, BlockLockWait::forever());
      // Empties the list, so each case starts afresh whatever the one before left behind.
      block.write<std::int16_t>(12, 0);
      for (const wchar_t letter : c.announced) announceDrive(block, letter);
      block.write<std::int16_t>(6, 7);
    }
    // Entries go from the front: CDE with one taken leaves DE, so letters announced during the
    // batch stay for the next one. Taking one from an empty list must leave it empty.
    const BatchDone done = finishBatch(*memory, noStop_, c.taken);
    EXPECT_TRUE(done.listening);
    EXPECT_EQ(done.pollingFrequency, 7);
    EXPECT_EQ(takeAnnouncedDrives(*memory, noStop_).letters, c.left) << c.announced << " taken " << c.taken;
  }
}

TEST_F(SharedBlockTest, AStoppedListenerNeverSetsTheFlag) {
  auto memory = mapped();
  const std::atomic<bool> stopped{true};
  // The stop is set before the call, so the lock is not obtained and guiListening stays clear. The
  // next check passes noStop_ so that it can look at the flag.
  EXPECT_FALSE(startListening(*memory, stopped).held);
  EXPECT_FALSE(stillListening(*memory, noStop_).listening);
}

// Lock: counts from two processes, a holder killed, the exit's deadline.
pid_t forkChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  // The child must leave through _exit; returning would run the rest of the test and the fixture's
  // clean-up a second time in the child.
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  return pid;
}

TEST_F(SharedBlockTest, TwoProcessesCountUnderTheLock) {
  // Only creates the file: the mapping is dropped at once, but the children's open needs an
  // existing block.
  mapped();
  auto count = [] {
    SharedMemory memory;
    std::wstring error;
    // A failed check in the child would not reach the parent's test result, so the exit status
    // carries the failure.
    if (!memory.open(error)) ::_exit(1);
    for (int i = 0; i < 200000; ++i) {
      SharedBlockSection block(memory, BlockLockWait::forever());
      // Reading, adding and writing back is three steps, so without the lock the two children
      // would overwrite each other's counts and the total would fall short of 2 * 200000. Offset
      // 100 lies in the ignore list, which is unused and zero here.
      block.write<std::uint32_t>(100, block.read<std::uint32_t>(100) + 1);
    }
  };
  const pid_t first = forkChild(count);
  const pid_t second = forkChild(count);
  for (const pid_t pid : {first, second}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto memory = mapped();
  SharedBlockSection block(*memory, BlockLockWait::forever());
  EXPECT_EQ(block.read<std::uint32_t>(100), 400000u);
}

// A child that sets guiListening, takes the lock and keeps it until killed.
class Holder {
 public:
  // Needs an existing block, so the tests call mapped first. The child writes one byte to the pipe
  // once it has the lock, and the parent's read waits for it, so the lock is held by the time the
  // constructor returns.
  Holder() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = forkChild([&] {
      SharedMemory memory;
      std::wstring error;
      if (!memory.open(error)) ::_exit(1);
      std::atomic<bool> never{false};
      // Has to come before the section, since it takes the lock itself.
      startListening(memory, never);
      SharedBlockSection block(memory, BlockLockWait::forever());
      ::write(fds[1], "x", 1);
      for (;;) ::pause();
    });
    char byte = 0;
    ::read(fds[0], &byte, 1);
    ::close(fds[0]);
    ::close(fds[1]);
  }
  // The child pauses for ever, so it must be killed even if the test did not do so.
  ~Holder() { kill(); }
  void kill() {
    // Makes a second call harmless. It also matters for the values themselves: kill with 0 signals
    // the caller's whole process group, and with -1 every process it may signal. The waitpid below
    // returns once the child has ended, so the holder is really gone afterwards.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

TEST_F(SharedBlockTest, AKilledHolderIsTakenOver) {
  auto memory = mapped();
  Holder holder;
  holder.kill();
  const auto start = Clock::now();
  // The dead child never released the lock, so it has to be recognised as gone. The deadline of
  // one second keeps a failure from hanging the test.
  const BlockLockResult result = lockBlockFile(memory->descriptor(), BlockLockWait::until(start + 1s));
  EXPECT_EQ(result, BlockLockResult::takenOver);
  EXPECT_LT(Clock::now() - start, 1s);
  // A lock taken over counts as held and has to be released like any other.
  if (blockLockHeld(result)) unlockBlockFile(memory->descriptor());
}

TEST_F(SharedBlockTest, TheExitGivesUpOnALiveHolder) {
  auto memory = mapped();
  Holder holder;
  const auto start = Clock::now();
  // The holder is alive, so the call may neither take over the lock nor return before its 300 ms
  // are up.
  EXPECT_FALSE(stopListening(*memory, start + 300ms));
  EXPECT_GE(Clock::now() - start, 300ms);
  holder.kill();
  // The holder had set the flag and the failed stop left it alone; with the holder dead, the next
  // stop gets the lock and clears it.
  EXPECT_TRUE(stillListening(*memory, noStop_).listening);
  EXPECT_TRUE(stopListening(*memory, Clock::now() + 1s));
  EXPECT_FALSE(stillListening(*memory, noStop_).listening);
}

TEST_F(SharedBlockTest, AStopFlagEndsTheWait) {
  auto memory = mapped();
  Holder holder;
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(100ms);  // time that must pass: the lock's wait has begun
    stop = true;
  });
  // The holder stays alive and no deadline is set, so only the flag can end this wait.
  EXPECT_EQ(lockBlockFile(memory->descriptor(), BlockLockWait::whileRunning(stop)), BlockLockResult::stopped);
  // Has to be reached on every path, as destroying a thread that was not joined ends the program;
  // the check above is therefore not a fatal one.
  stopper.join();
}

TEST_F(SharedBlockTest, ABlockCutByAnotherProcessIsRestored) {
  auto memory = mapped();
  ASSERT_TRUE(startListening(*memory, noStop_).held);
  ::truncate(root_.blockFile().c_str(), 3);
  // Three bytes do not even cover the four-byte lock, and guiListening at offset 5 is cut off too.
  // The check has to bring back the full size and still report the listener as listening.
  const ListenerCheck check = stillListening(*memory, noStop_);
  EXPECT_TRUE(check.restored);
  EXPECT_TRUE(check.listening);
  EXPECT_EQ(root_.blockSize(), 10312u);
}

}  // namespace
