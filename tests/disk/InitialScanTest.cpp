/*
 * Runs the start-up scan over real host folders mapped to drives C: and D:, and compares the
 * resulting graphs with an independent walk of the same folders. The fixture builds the tree,
 * prepares a GlobalData with settings, sets and a thread pool, and turns each graph into a map
 * from path to vertex that the tests look things up in. Other tests inject a read error, go past
 * the host's path limit, and record what a dialog is sent under different throttle settings. The
 * throttles and the read fault hook are shared beyond a single fixture, so tests set them
 * explicitly.
 */
#include "disk/InitialScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriveFixture.h"
#include "disk/FolderScan.h"
#include "disk/GlobalData.h"
#include "disk/LoadingDialog.h"
#include "disk/ProductProperties.h"
#include "disk/Settings.h"
#include "framework/ThreadPool.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"
#include "graph/SubtreeSizeCalculator.h"
#include "graph/StringProperties.h"
#include "platform/files/FileTime.h"

namespace {

// Records what the scans post; the main-thread operations are not used by them.
class ScanRecordingDialog : public LoadingDialog {
 public:
  void setText1(const std::wstring&) override {}
  void setText2(const std::wstring&) override {}
  void setGaugeRange(int) override {}
  void setGaugeValue(int) override {}
  void update() override {}
  void processPendingEvents() override {}
  // Scans run on pool threads, so each post function takes the lock before it appends.
  void postText1(const std::wstring& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    text1.push_back(text);
  }
  void postText2(const std::wstring& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    text2.push_back(text);
  }
  void postProgress(int value) override {
    std::lock_guard<std::mutex> lock(mutex);
    progress.push_back(value);
  }

  // Guards the three vectors while a scan runs; the tests read them without it once initialScan
  // has returned.
  std::mutex mutex;
  std::vector<std::wstring> text1;
  std::vector<std::wstring> text2;
  std::vector<int> progress;
};

// What a reference walk of the host tree finds in one folder.
struct Reference {
  std::uint64_t size = 0;
  int files = 0;
};

// Counts the files directly in the folder, not those below it, to match what a vertex's Size and
// FileCount hold. is_regular_file answers for a link's target, so the is_symlink test is what
// keeps links out.
Reference walkFolder(const std::string& hostFolder) {
  Reference reference;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder)) {
    if (entry.is_regular_file(/*no follow:*/) && !entry.is_symlink()) {
      reference.size += entry.file_size();
      ++reference.files;
    }
  }
  return reference;
}

// Drive C: is a depth-5 tree with ignored folders, a link and a small drive D: inside it.
class InitialScanTest : public ::testing::Test {
 protected:
  // The host tree must exist before the drives are mapped and discovered, and createFormalSets
  // must precede registerProperties, which throws without the sets.
  void SetUp() override {
    drives_.file("r1.txt", std::string(10, 'r'));
    drives_.file("a/a1", std::string(5, 'a'));
    drives_.file("a/a2", std::string(7, 'a'));
    drives_.file("a/b/b1", std::string(3, 'b'));
    drives_.folder("a/b2");
    drives_.file("a/b/c/c1", std::string(11, 'c'));
    drives_.file("a/b/c/d/e/e1", std::string(13, 'e'));
    drives_.folder("f");
    // These three folders match ignore patterns and must not appear in the graph. The lower-case
    // name shows that matching does not depend on case, as the patterns are upper case.
    drives_.file("$Foo/x", "x");
    drives_.file("system volume information/y", "y");
    drives_.file("a/{x}/z", "z");
    drives_.link("link", "a");
    drives_.file("other/o1", std::string(4, 'o'));
    // D: lies inside C:'s tree, so the folder "other" must be missing from C:'s graph.
    drives_.mapDrives({{'C', ""}, {'D', "other"}});

    settings_.scan.StartUpScanDepth = 2;
    data_.settings = &settings_;
    data_.loadIgnoreList();
    data_.createFormalSets();
    data_.registerProperties();
    data_.discoverDrives(nullptr);
    data_.scans().threadPool = &pool_;
  }
  void TearDown() override {
    // The hook is static and would otherwise still be in force in the next test.
    FolderScan::setReadFaultHookForTests(nullptr);
  }

  DriveRecord& drive(wchar_t letter) {
    for (DriveRecord* record : data_.drives().driveRecords())
      if (record->root[0] == letter) return *record;
    throw std::runtime_error("no such drive");
  }

  // The vertices of a drive's graph by path below the root ("" the root, "a\b").
  std::map<std::wstring, qk::Vertex*> verticesByPath(DriveRecord& record) {
    std::map<std::wstring, qk::Vertex*> byPath;
    collect(record, record.rootVertex, L"", byPath);
    EXPECT_EQ(byPath.size(), record.graph->order());
    EXPECT_EQ(record.graph->edgeCount(), record.graph->order() - 1);
    return byPath;
  }

  void collect(DriveRecord& record, qk::Vertex* folder, const std::wstring& path,
               std::map<std::wstring, qk::Vertex*>& byPath) {
    byPath[path] = folder;
    record.graph->updateIncidenceLists(true);
    for (qk::Edge* edge : record.graph->incidentEdges(folder)) {
      // An edge runs from parent to child. The edge to the folder's own parent is listed here too,
      // and following it would send the recursion back up without end.
      if (edge->first() != folder) continue;
      const std::wstring name = value<qk::Name>(edge->second(), PropertySchema::vertexName).get();
      collect(record, edge->second(), path.empty() ? name : path + L"\\" + name, byPath);
    }
  }

  // P has to be the type registered at that entry, since the table yields only a position.
  template <class P>
  qk::Placed<P>& value(qk::Vertex* vertex, PropertySchema::PropertyIndexEntry entry) {
    return vertex->ownProperties()->at<P>(data_.schema().propertyIndex[entry]);
  }

  // The host folder of a path below C:'s root (plain ASCII names here).
  std::string hostOf(const std::wstring& path) {
    std::string relative(path.begin(), path.end());
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return drives_.host(relative);
  }

  // Members are destroyed in reverse order, so data_ goes first, while the settings, pool and host
  // tree it refers to still exist.
  DriveFixture drives_;
  ThreadPool pool_{4};
  Settings settings_;
  GlobalData data_;
};

// With a depth of 2, the folders at depths 0 to 2 are read. Reading a\b creates a vertex for a\b\c
// at depth 3, which stays unread with size 0, and nothing below it is created.
TEST_F(InitialScanTest, ReadsDownToTheStartUpDepthAndCreatesOneLevelMore) {
  data_.scans().initialScan(nullptr);
  DriveRecord& c = drive(L'C');
  auto byPath = verticesByPath(c);
  std::set<std::wstring> paths;
  for (const auto& entry : byPath) paths.insert(entry.first);
  EXPECT_EQ(paths, (std::set<std::wstring>{L"", L"a", L"a\\b", L"a\\b2", L"a\\b\\c", L"f"}));
  EXPECT_EQ(value<qk::Name>(c.rootVertex, PropertySchema::vertexName).get(), L"C:\\");
  EXPECT_EQ(c.graph->graphProperties()->at<qk::Name>(data_.schema().propertyIndex[PropertySchema::graphName]).get(),
            L"C:\\");

  for (const auto& [path, vertex] : byPath) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    const bool read = path != L"a\\b\\c";
    EXPECT_EQ(value<filesy::UpToDate>(vertex, PropertySchema::vertexUpToDate).get(), read);
    const Reference reference = read ? walkFolder(hostOf(path)) : Reference{};
    EXPECT_EQ(value<filesy::Size>(vertex, PropertySchema::vertexSize).get(), reference.size);
    EXPECT_EQ(value<filesy::FileCount>(vertex, PropertySchema::vertexFileCount).get(), reference.files);
    EXPECT_EQ(value<LastScanSize>(vertex, PropertySchema::vertexLastScanSize).get(), reference.size);
    // The scan time is set only where the size is not 0: f and a\b2 are read and up to date, yet
    // keep a time of 0.
    EXPECT_EQ(fileTimeValue(value<LastScanTime>(vertex, PropertySchema::vertexLastScanTime).get()) != 0,
              reference.size != 0);
  }
  // A found folder carries its find record's facts.
  struct stat facts;
  ASSERT_EQ(::stat(hostOf(L"a").c_str(), &facts), 0);
  EXPECT_EQ(fileTimeValue(value<filesy::ModificationTime>(byPath[L"a"], PropertySchema::vertexModificationTime).get()),
            fileTimeValue(fileTimeFromUnix(facts.st_mtim.tv_sec, facts.st_mtim.tv_nsec)));
  // Tests the one bit, since a folder may carry other attributes as well.
  EXPECT_TRUE(value<filesy::AttributeFlags>(byPath[L"a"], PropertySchema::vertexAttributeFlags).get() &
              FILE_ATTRIBUTE_DIRECTORY);

  // Subtree sizes over the graph equal the walk's sizes of the folders read below each one
  // (the unread depth-3 folder counts 0).
  ASSERT_TRUE(filesy::SubtreeSizeCalculator(c.graph, c.rootVertex).run());
  auto sizeOf = [&](const std::wstring& path) { return walkFolder(hostOf(path)).size; };
  // A subtree size leaves out the folder's own files: a gets the 3 bytes of a\b and not its own
  // 12, and the root gets 12 + 3 = 15 without the 10 of r1.txt.
  const std::map<std::wstring, std::uint64_t> subtree{
      {L"", sizeOf(L"a") + sizeOf(L"f") + sizeOf(L"a\\b") + sizeOf(L"a\\b2")},
      {L"a", sizeOf(L"a\\b") + sizeOf(L"a\\b2")},
      {L"a\\b", 0},
      {L"f", 0}};
  for (const auto& [path, bytes] : subtree)
    EXPECT_EQ(value<filesy::SubtreeSize>(byPath[path], PropertySchema::vertexSubtreeSize).get(), bytes);

  // The root scan was seen and closed: nothing waits for it at exit.
  EXPECT_EQ(c.folderScan.wait(0), 0);
  EXPECT_TRUE(c.folderScan.folderList.empty());

  // The inner drive is a graph of its own, not a part of C:.
  DriveRecord& d = drive(L'D');
  // The drive holds one file and no folders, so its graph is the root alone, with the file's 4
  // bytes as size.
  EXPECT_EQ(d.graph->order(), 1u);
  EXPECT_EQ(value<filesy::Size>(d.rootVertex, PropertySchema::vertexSize).get(), 4u);
}

TEST_F(InitialScanTest, UnreadableFolderKeepsItsVertexAndIsNotUpToDate) {
  // The hook sees the search pattern of each read; a nonzero result becomes that read's error, and
  // 0 lets it go ahead.
  FolderScan::setReadFaultHookForTests(
      [](const std::wstring& search) -> DWORD { return search == L"C:\\a\\*.*" ? ERROR_ACCESS_DENIED : 0; });
  data_.scans().initialScan(nullptr);
  auto byPath = verticesByPath(drive(L'C'));
  ASSERT_EQ(byPath.count(L"a"), 1u);
  // Subfolders become known only by reading their parent, so a failed read of a leaves out
  // everything below it, while its siblings are unaffected.
  EXPECT_EQ(byPath.count(L"a\\b"), 0u);
  EXPECT_FALSE(value<filesy::UpToDate>(byPath[L"a"], PropertySchema::vertexUpToDate).get());
  EXPECT_EQ(value<filesy::Size>(byPath[L"a"], PropertySchema::vertexSize).get(), 0u);
  EXPECT_TRUE(value<filesy::UpToDate>(byPath[L"f"], PropertySchema::vertexUpToDate).get());
  EXPECT_TRUE(value<filesy::UpToDate>(byPath[L""], PropertySchema::vertexUpToDate).get());
}

// A chain of 24 folders of 200-byte names below C:\a, far beyond the host's path limit, with
// one file in every folder: the scan reads it to the bottom.
TEST_F(InitialScanTest, ReadsFoldersBeyondTheHostPathLimit) {
  constexpr int levels = 24;
  const std::string name(200, 'n');
  // Each level is created relative to its parent's descriptor, so no call gets more than a
  // 200-byte name. One path to the bottom would be refused by the host.
  int fd = ::open(hostOf(L"a").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < levels; ++level) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "12345", 5), 5);
    ::close(file);
  }
  ::close(fd);
  // Folder a is at depth 1 and the last level at depth 25, so a limit of 26 includes it.
  settings_.scan.StartUpScanDepth = levels + 2;
  data_.scans().initialScan(nullptr);
  auto byPath = verticesByPath(drive(L'C'));
  std::wstring path = L"a";
  for (int level = 1; level <= levels; ++level) {
    path += L"\\" + std::wstring(name.begin(), name.end());
    SCOPED_TRACE(level);
    ASSERT_EQ(byPath.count(path), 1u);
    EXPECT_EQ(value<filesy::FileCount>(byPath[path], PropertySchema::vertexFileCount).get(), 1);
    EXPECT_EQ(value<filesy::Size>(byPath[path], PropertySchema::vertexSize).get(), 5u);
    EXPECT_TRUE(value<filesy::UpToDate>(byPath[path], PropertySchema::vertexUpToDate).get());
  }
  // Proves that the tree is deep enough to matter: 24 levels of 200 bytes and a separator are 4824
  // bytes before the prefix.
  EXPECT_GT(hostOf(path).size(), 4096u);
}

TEST_F(InitialScanTest, NothingIsPostedWithoutATarget) {
  ScanRecordingDialog dialog;
  // The null passed to initialScan has to win over this earlier target. Both throttles are opened
  // wide, so silence cannot come from them.
  data_.progress().progressTarget = &dialog;
  startupPulseThrottle().reset(0);
  startupTextThrottle().reset(0);
  settings_.scan.ScanProgressTimeout = 0;
  data_.scans().initialScan(nullptr);
  EXPECT_TRUE(dialog.text1.empty());
  EXPECT_TRUE(dialog.text2.empty());
  EXPECT_TRUE(dialog.progress.empty());
}

TEST_F(InitialScanTest, ReportsAreThrottledByTheTimeout) {
  ScanRecordingDialog dialog;
  const ULONGLONG now = GetTickCount64();
  // Starting both throttles at the present time with a timeout of an hour holds back path texts
  // and progress. The heading still arrives, as it does not go through a throttle.
  startupPulseThrottle().reset(now);
  startupTextThrottle().reset(now);
  settings_.scan.ScanProgressTimeout = 3600 * 1000;
  data_.scans().initialScan(&dialog);
  EXPECT_EQ(dialog.text1, std::vector<std::wstring>{L"Initial scan (depth: 2)"});
  EXPECT_TRUE(dialog.text2.empty());
  EXPECT_TRUE(dialog.progress.empty());
}

TEST_F(InitialScanTest, PathTextsStopBelowTheThirdLevel) {
  ScanRecordingDialog dialog;
  startupPulseThrottle().reset(0);
  startupTextThrottle().reset(0);
  settings_.scan.ScanProgressTimeout = 0;
  // Deep enough to read down to a\b\c\d\e, so the missing deeper paths come from the limit on
  // texts and not from the scan's depth.
  settings_.scan.StartUpScanDepth = 10;
  data_.scans().initialScan(&dialog);
  EXPECT_FALSE(dialog.progress.empty());
  for (int value : dialog.progress) EXPECT_EQ(value, -1);
  ASSERT_FALSE(dialog.text2.empty());
  for (const std::wstring& path : dialog.text2) {
    // Levels 1 to 3: a drive's root and the folders at depths 1 and 2.
    EXPECT_LE(std::count(path.begin(), path.end(), L'\\'), 2) << std::string(path.begin(), path.end());
  }
}

}  // namespace
