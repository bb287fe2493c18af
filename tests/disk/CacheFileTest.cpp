#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "disk/DiskPaths.h"
#include "graph/FileSystemProperties.h"
#include "graph/Space.h"
#include "graph/VertexFactory.h"
#include "platform/base/RegularFiles.h"
#include "support/TempDir.h"

namespace {

// Drives C: and D: (two folders of one file system: equal capacities), a temporary
// LOCALAPPDATA for the cache.
class CacheFileTest : public ::testing::Test {
 protected:
  CacheFileTest() : appData_("LOCALAPPDATA", appDataDir_.path().c_str()) {}
  void SetUp() override {
    drives_.file("c/c-only/f", std::string(10, 'c'));
    drives_.file("d/d-only/f", std::string(20, 'd'));
    drives_.mapDrives({{'C', "c"}, {'D', "d"}});
  }

  std::unique_ptr<GlobalData> newStore() {
    auto data = std::make_unique<GlobalData>();
    prepareStore(*data, settings_, pool_);
    return data;
  }
  // A store after its start-up load, with every record's root scan seen.
  std::unique_ptr<GlobalData> loadedStore() {
    auto data = newStore();
    data->load();
    return data;
  }
  std::string cacheFile(const char* name = "space.qk") { return appDataDir_.path() + "/Brelvox/Kestrix/" + name; }
  std::string readCache() {
    std::ifstream in(cacheFile(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void writeCache(const std::string& text) { std::ofstream(cacheFile(), std::ios::binary) << text; }
  std::wstring graphName(GlobalData& data, qk::Graph* graph) {
    return graph->graphProperties()->at<qk::Name>(data.schema().propertyIndex[PropertySchema::graphName]).get();
  }
  bool holdsFolder(GlobalData& data, wchar_t letter, const std::wstring& path) {
    DriveRecord& record = driveOf(data, letter);
    return record.graph != nullptr && verticesByPath(data, record).count(path) == 1;
  }

  LogCapture log_;
  TempDir appDataDir_;
  ScopedEnv appData_;
  DriveFixture drives_;
  ThreadPool pool_{4};
  Settings settings_;
};

TEST_F(CacheFileTest, SavedGraphsComeBackToTheirOwnDrives) {
  {
    auto first = loadedStore();
    EXPECT_TRUE(first->spaceStore().cachedDataText.empty());
    // A stray folder beside C:'s tree: only the drive's tree is bound.
    DriveRecord& c = driveOf(*first, L'C');
    qk::Vertex* stray = first->spaceStore().space->vertexFactory().createVertex();
    c.graph->addVertex(stray);
    first->spaceStore().save();
  }
  auto second = loadedStore();
  EXPECT_TRUE(holdsFolder(*second, L'C', L"c-only"));
  EXPECT_TRUE(holdsFolder(*second, L'D', L"d-only"));
  DriveRecord& c = driveOf(*second, L'C');
  EXPECT_EQ(c.graph->order(), 2u);
  EXPECT_EQ(folderName(c.rootVertex), L"C:\\");
  const std::wstring& text = second->spaceStore().cachedDataText;
  EXPECT_EQ(text.rfind(L"Cached data:<br>", 0), 0u);
  EXPECT_NE(text.find(L"Disk (C:\\) " + c.label + L", capacity: "), std::wstring::npos);
  EXPECT_NE(text.find(L", graph order: 3.<br>"), std::wstring::npos);  // read before the stray went
  EXPECT_EQ(text.find(L"New disks found"), std::wstring::npos);
}

TEST_F(CacheFileTest, LooseMatchTakesANewLabelAndANewLetter) {
  loadedStore()->spaceStore().save();
  drives_.mapDrives({{'C', "c"}, {'E', "d"}});
  drives_.file("d/added/f", std::string(5, 'a'));
  auto data = newStore();
  driveOf(*data, L'C').label = L"Relabelled";
  data->load();
  DriveRecord& c = driveOf(*data, L'C');
  DriveRecord& e = driveOf(*data, L'E');
  EXPECT_TRUE(holdsFolder(*data, L'C', L"c-only"));
  EXPECT_EQ(c.graph->graphProperties()
                ->at<filesy::DiskLabel>(data->schema().propertyIndex[PropertySchema::graphDiskLabel])
                .get(),
            L"Relabelled");
  ASSERT_TRUE(holdsFolder(*data, L'E', L"d-only"));
  EXPECT_EQ(graphName(*data, e.graph), L"E:\\");
  EXPECT_EQ(folderName(e.rootVertex), L"E:\\");

  // A later update scan reads the drive under its new letter.
  StandInPanel panel;
  e.diskPanel = &panel;
  data->scans().setFolderUpToDate(e, e.rootVertex, false);
  e.startUpdateScan();
  ASSERT_EQ(e.updateScan.wait(10000), 0);
  e.updateScan.closeEvent();
  e.diskPanel = nullptr;
  EXPECT_TRUE(holdsFolder(*data, L'E', L"added"));
  std::wstring name, path;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  ASSERT_TRUE(getFullPath(verticesByPath(*data, e).at(L"added"), e.rootVertex, e.graph, name, path, vertices, edges));
  EXPECT_EQ(path, L"E:\\added");
}

// A drive root without subfolders beside a larger stray tree is still the root.
TEST_F(CacheFileTest, RootNamedAsTheDriveWinsOverALargerStrayTree) {
  {
    auto first = loadedStore();
    DriveRecord& c = driveOf(*first, L'C');
    removeFolderSubtree(c.graph, verticesByPath(*first, c).at(L"c-only"));
    qk::Vertex* stray = first->spaceStore().space->vertexFactory().createVertex();
    qk::Vertex* strayChild = first->spaceStore().space->vertexFactory().createVertex();
    stray->ownProperties()->at<qk::Name>(first->schema().propertyIndex[PropertySchema::vertexName]).set(L"stray");
    c.graph->addEdge(first->spaceStore().space->edgeFactory().createEdge(stray, strayChild));
    first->spaceStore().save();
  }
  auto second = loadedStore();
  DriveRecord& c = driveOf(*second, L'C');
  EXPECT_EQ(c.graph->order(), 1u);
  EXPECT_EQ(folderName(c.rootVertex), L"C:\\");
}

// A cached graph without vertices is scanned as a new disk, in the same graph.
TEST_F(CacheFileTest, EmptyCachedGraphIsScannedAsANewDisk) {
  {
    auto first = loadedStore();
    DriveRecord& c = driveOf(*first, L'C');
    removeFolderSubtree(c.graph, c.rootVertex);
    c.rootVertex = nullptr;
    first->spaceStore().save();
  }
  auto second = loadedStore();
  DriveRecord& c = driveOf(*second, L'C');
  ASSERT_NE(c.rootVertex, nullptr);
  EXPECT_TRUE(holdsFolder(*second, L'C', L"c-only"));
  EXPECT_EQ(second->spaceStore().space->graphFactory().graphs().size(), 2u);
  EXPECT_NE(second->spaceStore().cachedDataText.find(L"New disks found:<br>Disk (C:\\) "), std::wstring::npos);
}

TEST_F(CacheFileTest, SummaryEscapesLabelsAndRoots) {
  {
    auto first = newStore();
    driveOf(*first, L'C').label = L"<b>&\"x\"";
    first->load();
    first->spaceStore().save();
  }
  drives_.mapDrives({{'D', "d"}});
  auto second = loadedStore();
  EXPECT_EQ(second->spaceStore().cachedDataText.find(L"<b>"), std::wstring::npos);
  EXPECT_NE(second->spaceStore().cachedDataText.find(L"Disk (C:\\) &lt;b&gt;&amp;&quot;x&quot;, capacity: "),
            std::wstring::npos);
  EXPECT_NE(second->spaceStore().cachedDataText.find(L"Disk (C:\\) &lt;b&gt;&amp;&quot;x&quot; is unmounted."),
            std::wstring::npos);
}

TEST_F(CacheFileTest, UnmountedDiskIsKeptListedAndSavedAgain) {
  loadedStore()->spaceStore().save();
  drives_.mapDrives({{'C', "c"}});
  {
    auto data = loadedStore();
    EXPECT_NE(data->spaceStore().cachedDataText.find(L"Disk (D:\\) "), std::wstring::npos);
    EXPECT_NE(data->spaceStore().cachedDataText.find(L" is unmounted.<br>"), std::wstring::npos);
  }  // saved at destruction
  drives_.mapDrives({{'C', "c"}, {'D', "d"}, {'F', "d/d-only"}});
  auto data = loadedStore();
  EXPECT_TRUE(holdsFolder(*data, L'D', L"d-only"));
  EXPECT_NE(data->spaceStore().cachedDataText.find(L"<br>&nbsp;New disks found:<br>Disk (F:\\) "), std::wstring::npos);
}

TEST_F(CacheFileTest, UnusableCacheLeadsToTheInitialScan) {
  loadedStore()->spaceStore().save();
  const std::string good = readCache();
  const size_t sizeAt = good.find("\"Size\",\"SubtreeSize\"");
  ASSERT_NE(sizeAt, std::string::npos);
  std::string reordered = good;
  reordered.replace(sizeAt, 20, "\"SubtreeSize\",\"Size\"");
  std::string corrupted = good;
  corrupted.replace(good.size() / 2, 8, "#,zz,@@,");
  for (const std::string& bad : {good.substr(0, good.size() / 2), corrupted, reordered}) {
    writeCache(bad);
    auto data = newStore();
    data->load();
    EXPECT_TRUE(data->spaceStore().cachedDataText.empty());
    EXPECT_TRUE(holdsFolder(*data, L'C', L"c-only"));
    EXPECT_TRUE(holdsFolder(*data, L'D', L"d-only"));
    EXPECT_EQ(readCache(), bad);  // not written before there is something to save
  }
}

TEST_F(CacheFileTest, RescanOptionReadsNoFile) {
  loadedStore()->spaceStore().save();
  writeCache("not a cache");
  auto data = newStore();
  data->spaceStore().rescanAll = true;
  data->load();
  EXPECT_TRUE(data->spaceStore().cachedDataText.empty());
  EXPECT_TRUE(holdsFolder(*data, L'C', L"c-only"));
}

TEST_F(CacheFileTest, FailedWriteKeepsTheOldCacheAndLeavesNoTemporaryFile) {
  auto data = loadedStore();
  data->spaceStore().save();
  const std::string before = readCache();
  setSyncFailureForTests(EIO);  // the disk refuses the new file
  data->spaceStore().save();
  setSyncFailureForTests(0);
  EXPECT_EQ(readCache(), before);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(cacheFile("space_.qk"))));
}

// A cache that fails to load: one line with the reader's error, and the damaged file is kept
// once as "space.damaged.qk" (an existing one is kept) when the new cache replaces it.
TEST_F(CacheFileTest, DamagedCacheIsSaidAndKeptOnceBeforeItIsReplaced) {
  loadedStore()->spaceStore().save();
  const std::string good = readCache();
  for (const std::string& bad : {good.substr(0, good.size() / 2), std::string("not a cache either")}) {
    writeCache(bad);
    const size_t linesBefore = LogCapture::countStartingWith(L"The cache ");
    auto data = newStore();
    data->load();
    EXPECT_EQ(LogCapture::countStartingWith(L"The cache "), linesBefore + 1);
    EXPECT_NE(data->spaceStore().damagedCacheText.find(L"could not be loaded ("), std::wstring::npos)
        << data->spaceStore().damagedCacheText;
    EXPECT_NE(data->spaceStore().damagedCacheText.find(L"(line "), std::wstring::npos)
        << data->spaceStore().damagedCacheText;
    data->spaceStore().save();
    EXPECT_EQ(readCache().rfind("Brelvox1.0.0\r\nVertexFormalProperties", 0), 0u);
    std::ifstream kept(cacheFile("space.damaged.qk"), std::ios::binary);
    std::ostringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), good.substr(0, good.size() / 2));  // the first damaged file is kept
  }
  auto data = loadedStore();  // the good cache loads and says nothing
  EXPECT_TRUE(data->spaceStore().damagedCacheText.empty());
}

// A FIFO under the cache's name is not waited on: it reads as a damaged cache, the drives
// are scanned and the save puts a regular cache in its place.
TEST_F(CacheFileTest, FifoAsTheCacheNeitherBlocksNorIsKept) {
  std::filesystem::create_directories(appDataDir_.path() + "/Brelvox/Kestrix");
  ASSERT_EQ(::mkfifo(cacheFile().c_str(), 0600), 0);
  auto data = loadedStore();
  EXPECT_TRUE(holdsFolder(*data, L'C', L"c-only"));
  EXPECT_FALSE(data->spaceStore().damagedCacheText.empty());
  data->spaceStore().save();
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(cacheFile())));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(cacheFile("space.damaged.qk"))));
  EXPECT_TRUE(holdsFolder(*loadedStore(), L'D', L"d-only"));
}

// A link planted as the temporary is removed, its target untouched; a cache that is a link is
// written through the link; the file is synced before the rename and the folder after it.
TEST_F(CacheFileTest, SaveNeverWritesThroughAPlantedTemporaryKeepsALinkAndIsDurable) {
  static std::vector<std::string> events;
  const TempDir elsewhere;
  const std::string victim = elsewhere.path() + "/victim";
  std::ofstream(victim) << "keep me";
  auto data = loadedStore();
  std::filesystem::create_directories(appDataDir_.path() + "/Brelvox/Kestrix");
  ASSERT_EQ(::symlink(victim.c_str(), cacheFile("space_.qk").c_str()), 0);
  data->spaceStore().save();
  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(cacheFile("space_.qk"))));
  EXPECT_EQ(readCache().rfind("Brelvox1.0.0\r\n", 0), 0u);

  const std::string target = elsewhere.path() + "/kept-cache.qk";
  std::filesystem::copy_file(cacheFile(), target);
  std::filesystem::remove(cacheFile());
  ASSERT_EQ(::symlink(target.c_str(), cacheFile().c_str()), 0);
  events.clear();
  setDurableWriteHookForTests([](const char* what, const std::string& path) { events.push_back(what + (" " + path)); });
  data->spaceStore().save();
  setDurableWriteHookForTests(nullptr);
  EXPECT_TRUE(std::filesystem::is_symlink(cacheFile()));
  EXPECT_EQ(readCache().rfind("Brelvox1.0.0\r\n", 0), 0u);
  // The hard links file and the numbers of the changes taken follow, in the data folder itself.
  const std::string dataFolder = appDataDir_.path() + "/Brelvox/Kestrix";
  EXPECT_EQ(events, (std::vector<std::string>{"file " + elsewhere.path() + "/kept-cache_.qk", "rename " + target,
                                              "folder " + elsewhere.path(), "file " + dataFolder + "/hardlinks_.txt",
                                              "rename " + dataFolder + "/hardlinks.txt", "folder " + dataFolder,
                                              "file " + dataFolder + "/numbers.txt.new",
                                              "rename " + dataFolder + "/numbers.txt", "folder " + dataFolder}));
}

TEST_F(CacheFileTest, CacheFoldersAreTheOwnersAlone) {
  loadedStore()->spaceStore().save();
  for (const std::string& folder : {appDataDir_.path() + "/Brelvox", appDataDir_.path() + "/Brelvox/Kestrix"}) {
    struct stat facts {};
    ASSERT_EQ(::stat(folder.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(CacheFileTest, MissingDataFolderIsCreatedForTheOwner) {
  const std::string base = appDataDir_.path() + "/fresh/.local/share";
  ScopedEnv missing("LOCALAPPDATA", base.c_str());
  loadedStore()->spaceStore().save();
  EXPECT_TRUE(std::filesystem::exists(base + "/Brelvox/Kestrix/space.qk"));
  for (const std::string& folder : {appDataDir_.path() + "/fresh", base}) {
    struct stat facts {};
    ASSERT_EQ(::stat(folder.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700u) << folder;
  }
}

// "c/one/shared" also linked as "c/two/shared", saved with a cache.
class LinkedCacheTest : public CacheFileTest {
 protected:
  void SetUp() override {
    CacheFileTest::SetUp();
    drives_.file("c/one/shared", std::string(10, 's'));
    drives_.folder("c/two");
    ASSERT_EQ(::link(drives_.host("c/one/shared").c_str(), drives_.host("c/two/shared").c_str()), 0);
    settings_.scan.StartUpScanDepth = 10;
    loadedStore()->spaceStore().save();
  }
  bool upToDate(GlobalData& data, wchar_t letter, const std::wstring& path) {
    DriveRecord& record = driveOf(data, letter);
    return valueOf<filesy::UpToDate>(data, verticesByPath(data, record).at(path), PropertySchema::vertexUpToDate).get();
  }
  void updateScan(DriveRecord& record) {
    StandInPanel panel;
    record.diskPanel = &panel;
    record.startUpdateScan();
    ASSERT_EQ(record.updateScan.wait(10000), 0);
    record.diskPanel = nullptr;
  }
};

TEST_F(LinkedCacheTest, ACachedStartKnowsTheFoldersOfAFilesOtherLinks) {
  EXPECT_TRUE(std::filesystem::is_regular_file(cacheFile("hardlinks.txt")));
  auto data = loadedStore();
  DriveRecord& c = driveOf(*data, L'C');
  ASSERT_TRUE(upToDate(*data, L'C', L"two"));
  std::ofstream(drives_.host("c/one/shared"), std::ios::app) << "grown";
  data->scans().setFolderUpToDate(c, verticesByPath(*data, c).at(L"one"), false);
  updateScan(c);
  EXPECT_TRUE(upToDate(*data, L'C', L"one"));
  EXPECT_FALSE(upToDate(*data, L'C', L"two"));
}

// A links file that cannot be trusted: the drives from the cache are read whole.
TEST_F(LinkedCacheTest, DamagedLinksFileMarksTheCachedDrivesWhole) {
  const std::string header = "Kestrix hard links 1\n";
  const std::string damaged[] = {
      "not a links file\n",
      header + "drive\tC:\\\t0\t0 0\nfolder\tone\n",                       // no end
      header + "drive\tC:\\\t0\t0 0\nfile\t1\t2\t3\t9\nend\n",          // no folder 9
      header + "end\nmore\n",                                             // lines after the end
  };
  const std::string cache = readCache();
  for (const std::string& text : damaged) {
    writeCache(cache);  // the store of the case before saved its marks
    std::ofstream(cacheFile("hardlinks.txt"), std::ios::binary | std::ios::trunc) << text;
    const size_t said = LogCapture::countStartingWith(L"The hard links file ");
    auto data = loadedStore();
    for (const wchar_t letter : {L'C', L'D'})
      for (const auto& [path, folder] : verticesByPath(*data, driveOf(*data, letter)))
        EXPECT_FALSE(valueOf<filesy::UpToDate>(*data, folder, PropertySchema::vertexUpToDate).get()) << text << path;
    EXPECT_EQ(LogCapture::countStartingWith(L"The hard links file ") - said, 1u) << text;
  }
}

// The data folder may be reached through links: a linked data home and a linked
// "Brelvox/Kestrix" are followed both when the cache is saved and when it is read.
TEST_F(CacheFileTest, LinksInTheDataFoldersPathAreFollowed) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    const char* link;    // under the temporary folder, the link made
    const char* target;  // under the temporary folder, where it points (made first)
    const char* base;    // LOCALAPPDATA under the temporary folder
    const char* cache;   // where the saved cache then lies
  };
  const Case cases[] = {
      {"data home is a link", "home-link", "real-home", "home-link", "real-home/Brelvox/Kestrix/space.qk"},
      {"the program's folder is a link", "linked/Brelvox/Kestrix", "real-kestrix", "linked",
       "real-kestrix/space.qk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TempDir root;
    fs::create_directories(root.path() + "/" + c.target);
    fs::create_directories(fs::path(root.path() + "/" + c.link).parent_path());
    ASSERT_EQ(::symlink((root.path() + "/" + c.target).c_str(), (root.path() + "/" + c.link).c_str()), 0);
    ScopedEnv base("LOCALAPPDATA", (root.path() + "/" + c.base).c_str());
    const size_t notSaved = LogCapture::countStartingWith(L"Cannot find directory");
    loadedStore()->spaceStore().save();
    EXPECT_EQ(LogCapture::countStartingWith(L"Cannot find directory"), notSaved);
    EXPECT_TRUE(fs::is_regular_file(root.path() + "/" + c.cache));
    EXPECT_TRUE(fs::is_symlink(root.path() + "/" + c.link));
    auto second = loadedStore();
    EXPECT_NE(second->spaceStore().cachedDataText.find(L"Cached data:"),
              std::wstring::npos);  // read, not scanned afresh
  }
}

// A cache that is a link to something other than a regular file (a FIFO, and as root a
// character device, both made in the test's own folder) is never written through and its end
// never replaced; the save says so.
TEST_F(CacheFileTest, LinkToANodeIsNeitherWrittenThroughNorReplaced) {
  struct Case {
    const char* label;
    mode_t kind;
  };
  const TempDir elsewhere;
  std::filesystem::create_directories(appDataDir_.path() + "/Brelvox/Kestrix");
  for (const Case& c : {Case{"FIFO", S_IFIFO}, Case{"character device", S_IFCHR}}) {
    SCOPED_TRACE(c.label);
    const std::string node = elsewhere.path() + "/node-" + std::to_string(c.kind);
    if (::mknod(node.c_str(), c.kind | 0600, c.kind == S_IFCHR ? makedev(1, 3) : 0) != 0) {
      ASSERT_EQ(c.kind, S_IFCHR) << "a FIFO can always be made";
      GTEST_SKIP() << "mknod of a character device is not permitted here (errno " << errno << ")";
    }
    std::filesystem::remove(cacheFile());
    ASSERT_EQ(::symlink(node.c_str(), cacheFile().c_str()), 0);
    auto data = loadedStore();  // read as a damaged cache, never waited on
    const size_t notSaved = LogCapture::countStartingWith(L"The cache could not be saved in ");
    data->spaceStore().save();
    EXPECT_EQ(LogCapture::countStartingWith(L"The cache could not be saved in "), notSaved + 1);
    struct stat info {};
    ASSERT_EQ(::lstat(node.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, c.kind);
    EXPECT_TRUE(std::filesystem::is_symlink(cacheFile()));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(elsewhere.path() + "/node-" +
                                                                          std::to_string(c.kind) + ".damaged")));
  }
}

TEST(CacheLoadProgress, GaugeValuesNeverDivideByZero) {
  EXPECT_EQ(SpaceStore::loadProgressValue(0, 0), -1);
  EXPECT_EQ(SpaceStore::loadProgressValue(0, 5), -1);
  EXPECT_EQ(SpaceStore::loadProgressValue(100, 101), -1);
  EXPECT_EQ(SpaceStore::loadProgressValue(100, 50), 100);
  EXPECT_EQ(SpaceStore::loadProgressValue(100, 100), 200);
  EXPECT_EQ(SpaceStore::loadProgressValue(3, 1), 66);
}

}  // namespace
