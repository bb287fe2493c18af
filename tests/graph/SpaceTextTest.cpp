// The space's text file: a round trip of a folder tree and a graph with graph-level
// values, line ends, compaction, progress reports, and the faults that fail a load and
// leave the space as it was.
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "framework/TextConversion.h"
#include "graph/StringProperties.h"
#include "support/TempDir.h"
#include "tests/graph/FolderSpaceSupport.h"
#include "tests/graph/GraphTestSupport.h"

namespace qk::test {
namespace {

// Two graphs over a folder tree: the tree of 40 folders, and a disk-like graph with its own
// values over three of those folders and a folder of its own; plus a folder and an edge in
// no graph, made first so that compaction has to renumber everything after them.
struct TwoGraphs : FolderSpace {
  TwoGraphs() {
    // With the stray folder at Id 0 the tree starts at Id 1 and has to end at 0 after compaction.
    // The edge runs from the stray to itself, so it touches no vertex that is kept.
    Vertex* stray = folder(1000);
    space->edgeFactory().createEdge(stray, stray);
    tree = folderTree(40);
    disk = space->graphFactory().createGraph();
    ActualProperties& values = *disk->graphProperties();
    values.at<Name>(0).set(L"D:\\");
    // The comma is also the file's separator and quotes surround its property names, so this value
    // shows whether stored text is kept apart from the format. Its other characters go beyond
    // ASCII.
    values.at<filesy::DiskLabel>(1).set(L"Données, \"archive\" \x263A");
    // 1ull << 40 does not fit in 32 bits, and 0xDEADBEEF below is above the largest signed 32-bit
    // value, so a reader or writer using too narrow a type would change them.
    values.at<filesy::DiskCapacity>(2).value = 1ull << 40;
    values.at<filesy::FileSystemType>(4).set(L"NTFS");
    values.at<PropertyTemplate::UInt>(6).value = 0xDEADBEEF;
    values.at<PropertyTemplate::Int>(7).value = -3;
    // 0.25, like the -1.5 further down, has an exact binary form, so the loaded value can be
    // compared with == without a tolerance.
    values.at<PropertyTemplate::Real>(8).value = 0.25;
    Vertex* own = folder(2000);
    auto& registry = space->vertexFactory().registry();
    // The folder gets no addVertex of its own: it enters the disk graph as an end of this edge, so
    // its member values can be set only after this call.
    disk->addEdge(space->edgeFactory().createEdge(registry[2], own));
    disk->addVertex(registry[5]);
    disk->vertexProperties(own)->at<_V1>(5).value = true;
    disk->vertexProperties(registry[5])->at<_R2>(3).value = -1.5;
  }
  Graph* tree;
  Graph* disk;
};

TEST(SpaceText, SavedSpaceLoadsIntoFreshSpaceWithEqualContents) {
  TempDir dir;
  TwoGraphs saved;
  saved.space->compact();
  const auto& registry = saved.space->vertexFactory().registry();
  // Compaction leaves Ids without gaps and equal to the registry index, which is also how the
  // vertex records are numbered in the file.
  for (std::size_t i = 0; i < registry.size(); ++i) ASSERT_EQ(registry[i]->id(), i);
  EXPECT_EQ(registry.size(), 1u + 40 + 1 + 1);  // the stray folder is gone: tree, disk graph, its folder
  // A tree of 40 folders has 39 edges, and the disk graph adds one. The stray's edge to itself
  // must be gone, or the count would be 41.
  EXPECT_EQ(saved.space->edgeFactory().registry().size(), 39u + 1);
  EXPECT_EQ(saved.tree->id(), 0u);
  std::string path = dir.path() + "/space.qk";
  saved.space->save(path);

  FolderSpace loaded;
  loaded.vertexFormal.clear();  // the file's sets replace whatever the space had
  loaded.space->load(path);
  EXPECT_EQ(describeSpace(*loaded.space), describeSpace(*saved.space));
  EXPECT_EQ(loaded.space->graphFactory().graphs().size(), 2u);
  // A graph is itself a vertex in the registry, so it is found by its vertex Id, and the cast
  // shows that the loader built a Graph for that record and not a plain vertex.
  auto* disk = dynamic_cast<Graph*>(loaded.space->vertexFactory().find(saved.disk->id()));
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->graphProperties()->at<filesy::DiskLabel>(1).get(), L"Données, \"archive\" \x263A");
  EXPECT_EQ(disk->graphProperties()->at<PropertyTemplate::Real>(8).value, 0.25);
  EXPECT_TRUE(listsAreExact(*disk));

  std::string bytes = fileBytes(path);
  // rfind with position 0 can match only at the very start, so this is a prefix test that does not
  // search the rest of the file.
  EXPECT_EQ(bytes.rfind("Brelvox1.0.0\r\nVertexFormalProperties,14,\"Name\",", 0), 0u);
  std::size_t lineEnds = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    ASSERT_EQ(bytes[i - 1], '\r') << "at byte " << i;
    ++lineEnds;
  }
  // 43 vertex records, 40 edge records and ten version, property and count lines already make 93,
  // so a file that lost a section would fall short.
  EXPECT_GT(lineEnds, 90u);
}

TEST(SpaceText, WidePathIsTranslatedAndNamedInErrors) {
  TempDir dir;
  TwoGraphs saved;
  std::wstring path = utf8ToWide(dir.path()) + L"\\wide.qk";
  saved.space->save(path);
  FolderSpace loaded;
  loaded.space->load(path);
  EXPECT_EQ(describeSpace(*loaded.space), describeSpace(*saved.space));

  std::wstring missing = utf8ToWide(dir.path()) + L"\\no folder\\space.qk";
  // The message has to give the path as the caller wrote it, backslashes included, only converted
  // to UTF-8.
  std::string shown = dir.path() + "\\no folder\\space.qk";
  try {
    saved.space->save(missing);
    FAIL();
  } catch (const std::runtime_error& error) {
    // what() returns a char pointer, but the other side is a std::string, so the texts are
    // compared and not the addresses.
    EXPECT_EQ(error.what(), "qk::Space error: Failed to open output file " + shown + " for writing");
  }
  try {
    loaded.space->load(missing);
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), "qk::Space error: Failed to open input file " + shown + " for reading");
  }
}

// A file that is there but cannot be read as one says why after the usual text.
TEST(SpaceText, UnopenableFileSaysWhy) {
  TempDir dir;
  const std::string folder = dir.path() + "/folder";
  const std::string fifo = dir.path() + "/fifo";
  const std::string loop = dir.path() + "/loop";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, and none comes here, so a
  // load that simply opened the path would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The link names itself as its target, so following it never ends at a file and the system gives
  // up with an error.
  ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
  const std::pair<std::string, const char*> cases[] = {
      {folder, ": it is a folder"}, {fifo, ": it is a FIFO"}, {loop, ": its links make a loop"}};
  for (const auto& [path, why] : cases) {
    FolderSpace loaded;
    try {
      loaded.space->load(path);
      // ADD_FAILURE records the failure and goes on, where FAIL would return from the test and
      // leave the remaining cases untried.
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), "qk::Space error: Failed to open input file " + path + " for reading" + why);
    }
  }
}

// A file the reader may not read: the load runs in a child that gives up root first.
TEST(SpaceText, UnreadableFileSaysSo) {
  TempDir dir;
  const std::string path = dir.path() + "/closed.qk";
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // its permissions are taken away.
  std::ofstream(path) << "Brelvox1.0.0\n";
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // The child may run as another user, who must still be able to pass through the folder;
  // otherwise the load would fail on the folder and not on the file's own mode.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string expected = "qk::Space error: Failed to open input file " + path + " for reading: no permission to read it";
  // Giving up root with setuid cannot be undone, so it happens in a child process and the
  // remaining tests keep their rights. The child leaves through _exit on each path, because
  // returning would run the TempDir destructor and the rest of the tests a second time.
  const pid_t child = ::fork();
  if (child == 0) {
    // Root can read a file of mode 0, so the load would succeed. An ordinary user is already
    // refused and needs no change.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
    try {
      FolderSpace loaded;
      loaded.space->load(path);
    } catch (const std::runtime_error& error) {
      ::_exit(error.what() == expected ? 0 : 1);
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code to read, so that case is ruled out before
  // WEXITSTATUS is used.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another text, 2: could not give up root, 3: read";
}

TEST(SpaceText, EmptySpaceWritesKeysAndZeroCounts) {
  TestSpace empty;
  // The test space comes with formal properties, which would otherwise appear in the header with
  // counts above 0.
  empty.vertexFormal.clear(), empty.edgeFormal.clear(), empty.graphFormal.clear(), empty.graphVertexFormal.clear();
  std::ostringstream out;
  empty.space->writeText(out);
  EXPECT_EQ(out.str(),
            "Brelvox1.0.0\nVertexFormalProperties,0,#\nEdgeFormalProperties,0,#\nGraphFormalProperties,0,#\n"
            "GraphVertexFormalProperties,0,#\nGraphEdgeFormalProperties,0,#\nBrelvox1.0.0\n"
            "VertexFactory,0\nEdgeFactory,0\nGraphFactory,0\n");
  std::istringstream in(out.str());
  TestSpace other;
  // The space read into has a vertex and its own formal properties, so the comparison shows that
  // loading an empty space removes both.
  other.vertex();
  other.space->readText(in);
  EXPECT_EQ(describeSpace(*other.space), describeSpace(*empty.space));
}

// The save writes the sections in pieces of consecutive records on several threads: past a
// piece's size (4,096 records) the text is still every record in registry order, and the
// graph's block the one its own writer gives.
TEST(SpaceText, SectionsLargerThanOnePieceKeepTheRecordsInOrder) {
  FolderSpace space;
  // With the graph itself the vertex section has 140,001 records: 34 full pieces of 4,096 and a
  // last one of 737, so both full and partial pieces must join without a gap.
  Graph* tree = space.folderTree(140000);
  std::ostringstream expected;
  expected << "VertexFactory," << space.space->vertexFactory().registry().size();
  for (const Vertex* vertex : space.space->vertexFactory().registry()) {
    // The line end goes before each record, not after it, so the last one is closed by the "\n"
    // that starts the next section's count line.
    expected << '\n';
    vertex->writeText(expected);
  }
  expected << "\nEdgeFactory," << space.space->edgeFactory().registry().size();
  for (const Edge* edge : space.space->edgeFactory().registry()) {
    expected << '\n';
    edge->writeText(expected);
  }
  expected << "\nGraphFactory,1\n";
  tree->writeGraphText(expected);
  expected << '\n';
  std::ostringstream out;
  space.space->writeText(out);
  const std::string text = out.str();
  // Only the sections are compared. The property lines before them start with
  // "VertexFormalProperties", which this search does not match.
  const std::size_t sections = text.find("VertexFactory,");
  ASSERT_NE(sections, std::string::npos);
  // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of text; the size check
  // after it still gives a hint of what went wrong.
  EXPECT_TRUE(text.compare(sections, std::string::npos, expected.str()) == 0);
  EXPECT_EQ(text.size() - sections, expected.str().size());
}

// A stream that keeps nothing and notes, at every write, how far the heap in use rose above
// what it was when the stream was made.
class HeapWatchBuffer : public std::streambuf {
 public:
  static std::size_t heapInUse() {
    // glibc counts blocks taken from its arenas in uordblks and large blocks mapped on their own
    // in hblkhd. Text buffers can be of either kind, so both are added.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  }
  // The starting figure is taken when the object is made, so whatever must not count, such as the
  // space being saved, has to exist by then.
  const std::size_t base = heapInUse();
  std::size_t highest = 0;
  std::size_t bytes = 0;

 protected:
  // No put area is set, so single characters arrive here and longer runs in xsputn. Returning
  // anything but end-of-file tells the stream that the character was taken.
  int_type overflow(int_type c) override {
    note(1);
    return traits_type::not_eof(c);
  }
  // Returning less than n would count as a failed write and set the stream's badbit, which stops
  // later output.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    note(n);
    return n;
  }

 private:
  void note(std::streamsize n) {
    bytes += static_cast<std::size_t>(n);
    // The heap is looked at only when something is written, so the figure is the highest at those
    // moments and a peak between two writes is not seen.
    highest = std::max(highest, heapInUse() - std::min(base, heapInUse()));
  }
};

// The save hands each piece on once it and those before it are written: the text held in
// memory at any moment is a few pieces, not the whole sections (a space's save at exit must
// not need its text's size on top of the space).
TEST(SpaceText, SaveHoldsAFewPiecesNotTheWholeText) {
  if (HeapWatchBuffer::heapInUse() == 0) GTEST_SKIP() << "the heap's figures are not available (a sanitizer's allocator)";
  FolderSpace space;
  space.folderTree(140000);
  // The thread count is shared by the whole test program, so it is put back after the save. Fixing
  // it at 2 keeps the result from depending on the machine's number of cores.
  const unsigned saved = spaceTextWriting.threads;
  spaceTextWriting.threads = 2;
  HeapWatchBuffer sink;
  std::ostream out(&sink);
  space.space->writeText(out);
  spaceTextWriting.threads = saved;
  // The text must be above 8 MiB for the limit to mean something: a third of it is then more than
  // 2.7 MiB, while a small text could fit whole into a few pieces.
  ASSERT_GT(sink.bytes, 8u << 20);
  EXPECT_LT(sink.highest, sink.bytes / 3) << "held at most " << sink.highest << " bytes of a " << sink.bytes
                                          << "-byte text";
}

TEST(SpaceText, CompactionWithoutStraysKeepsIdentifiersAndLists) {
  FolderSpace space;
  Graph* tree = space.folderTree(50);
  // The incidence lists are brought up to date first, so that the check after compact() can tell
  // whether it marked them as outdated without need.
  tree->updateIncidenceLists(true);
  std::string before = describeSpace(*space.space);
  space.space->compact();
  EXPECT_EQ(describeSpace(*space.space), before);
  EXPECT_FALSE(tree->incidenceDirty());

  space.space->vertexFactory().createVertex();  // a stray at the end
  Vertex* first = space.space->vertexFactory().registry()[0];
  space.space->edgeFactory().createEdge(first, first);  // a stray edge at the end
  // The strays are last in their registries, so removing them renumbers nothing and the
  // description stays equal. The removal still marks the tree's incidence lists dirty, unlike the
  // compaction above that had nothing to remove.
  space.space->compact();
  EXPECT_EQ(describeSpace(*space.space), before);
  EXPECT_TRUE(tree->incidenceDirty());
}

// The small space of the graph tests as a file with LF line ends: vertices 0 and 2,
// graph 1, edge 0 from 0 to 2; the graph holds all of them.
const char* const smallSpace =
    "Brelvox1.0.0\n"                               // 1
    "VertexFormalProperties,2,\"Weight\",\"Z\",#\n"  // 2
    "EdgeFormalProperties,1,\"Weight\",#\n"          // 3
    "GraphFormalProperties,1,\"Weight\",#\n"         // 4
    "GraphVertexFormalProperties,1,\"X\",#\n"        // 5
    "GraphEdgeFormalProperties,0,#\n"              // 6
    "Brelvox1.0.0\n"                               // 7
    "VertexFactory,3\n"                            // 8
    "0,0,2,1,0,#\n"                                // 9
    "1,1,2,1,0,#\n"                                // 10
    "2,0,2,1,0,#\n"                                // 11
    "EdgeFactory,1\n"                              // 12
    "0,0,2,1,1,#\n"                                // 13
    "GraphFactory,1\n"                             // 14
    "1,1,5,#\n"                                    // 15
    "2\n"                                          // 16
    "0,1,10,#\n"                                   // 17
    "2,1,20,#\n"                                   // 18
    "1\n"                                          // 19
    "0,0,#\n";                                     // 20

// Lines count from 1, and the line's own end is kept, so later lines keep their numbers. The text
// must have that many lines: a failed find gives npos, and npos + 1 is 0, which would start again
// at the top.
std::string replaceLine(std::string text, int line, const std::string& replacement) {
  std::size_t begin = 0;
  for (int i = 1; i < line; ++i) begin = text.find('\n', begin) + 1;
  return text.replace(begin, text.find('\n', begin) - begin, replacement);
}

std::string firstLines(const std::string& text, int lines) {
  std::size_t end = 0;
  for (int i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// The input must have plain LF ends, as a CR already there would be doubled.
std::string withCrLf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::string randomBytes() {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string bytes(4096, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(SpaceText, SmallFileReadsAsWritten) {
  for (const std::string& text : {std::string(smallSpace), withCrLf(smallSpace)}) {
    TestSpace space;
    std::istringstream in(text);
    space.space->readText(in);
    std::ostringstream out;
    space.space->writeText(out);
    // The lines are sorted because member lines may come out in another order than they were read.
    // Both inputs are compared with the LF text, since writeText ends lines with LF whatever the
    // input used.
    EXPECT_EQ(sortedLines(out.str()), sortedLines(smallSpace));
  }
}

// The line counts from 1, and endOfFile tells a text that ran out from one that holds something
// wrong.
struct BadInput {
  const char* name;
  std::string text;
  std::string reason;
  std::uint64_t line;
  bool endOfFile;
};

void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

class SpaceTextBadInput : public ::testing::TestWithParam<BadInput> {};

// A space holding elements and graphs of its own is exactly as before a failed load.
TEST_P(SpaceTextBadInput, FailsNamingTheLineAndChangesNothing) {
  const BadInput& input = GetParam();
  TestSpace space;
  std::istringstream original(smallSpace);
  space.space->readText(original);
  // Many of the damaged texts differ from the small space in one line only. The extra vertex makes
  // the space differ from what such a text describes, so contents taken over from it would show.
  space.vertex();
  std::string before = describeSpace(*space.space);
  std::istringstream in(input.text);
  try {
    space.space->readText(in);
    FAIL() << "no error";
  } catch (const SpaceFormatError& error) {
    EXPECT_EQ(error.reason(), input.reason);
    EXPECT_EQ(error.line(), input.line);
    EXPECT_EQ(error.endOfFile(), input.endOfFile);
  }
  EXPECT_EQ(describeSpace(*space.space), before);
}

const std::string small = smallSpace;
INSTANTIATE_TEST_SUITE_P(
    Faults, SpaceTextBadInput,
    ::testing::Values(
        BadInput{"Empty", "", "Empty file", 1, true},
        BadInput{"RandomBytes", randomBytes(), "Expected the version line \"Brelvox1.0.0\"", 1, false},
        BadInput{"WrongVersion", replaceLine(small, 1, "Brelvix1.0.0"), "Expected the version line \"Brelvox1.0.0\"", 1,
                 false},
        BadInput{"WrongSecondVersion", replaceLine(small, 7, "1.0.0"), "Expected the version line \"Brelvox1.0.0\"", 7,
                 false},
        BadInput{"Truncated", firstLines(small, 10), "Failed to read vertex Id", 11, true},
        BadInput{"TruncatedInRecord", small.substr(0, small.find("2,0,2,1")) + "2,0,2", "Failed to read a value of type 'int'",
                 11, true},
        BadInput{"VertexCountTooLarge", replaceLine(small, 8, "VertexFactory,5"), "Failed to read vertex Id", 12, false},
        BadInput{"GraphCountTooLarge", replaceLine(small, 14, "GraphFactory,2"), "Failed to read graph Id", 21, true},
        BadInput{"NonNumber", replaceLine(small, 10, "1,1,x,1,0,#"), "Failed to read vertex property count", 10, false},
        BadInput{"NonNumberCrLf", withCrLf(replaceLine(small, 10, "1,1,x,1,0,#")), "Failed to read vertex property count",
                 10, false},
        BadInput{"NegativeCount", replaceLine(small, 8, "VertexFactory,-1"), "Failed to read vertex count", 8, false},
        BadInput{"BadValue", replaceLine(small, 9, "0,0,2,one,0,#"), "Failed to read a value of type 'int'", 9, false},
        BadInput{"BadFlag", replaceLine(small, 9, "0,10,2,1,0,#"), "Failed to read isGraph flag", 9, false},
        BadInput{"TooFewValues", replaceLine(small, 9, "0,0,1,1,#"), "Incorrect number of vertex properties", 9, false},
        BadInput{"MissingHash", replaceLine(small, 13, "0,0,2,1,1,"), "Failed to read \"#\" from input stream", 13, false},
        BadInput{"FirstOutOfRange", replaceLine(small, 13, "0,3,2,1,1,#"), "First vertex Id out of range", 13, false},
        BadInput{"SecondOutOfRange", replaceLine(small, 13, "0,0,18446744073709551615,1,1,#"),
                 "Second vertex Id out of range", 13, false},
        BadInput{"GraphIdOfVertex", replaceLine(small, 15, "2,1,5,#"), "Incorrect graph Id", 15, false},
        BadInput{"MemberOutOfRange", replaceLine(small, 17, "9,1,10,#"), "Failed to read graph vertex Id", 17, false},
        BadInput{"UnknownProperty", replaceLine(small, 3, "EdgeFormalProperties,1,\"Heft\",#"), "Unknown property Heft",
                 3, false}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(SpaceText, GraphsMustBeForestsWhenRequired) {
  // Members carry the traversal flag the forest test needs; edge 1 leads from vertex 2 back
  // to vertex 0, a cycle.
  std::string header = replaceLine(firstLines(small, 11), 5, "GraphVertexFormalProperties,1,\"_V1\",#");
  std::string tree = header + "EdgeFactory,1\n0,0,2,1,1,#\nGraphFactory,1\n1,1,5,#\n2\n0,1,0,#\n2,1,0,#\n1\n0,0,#\n";
  // Two edges join the same two vertices, while a forest over two vertices can have one edge at
  // most. Each edge and Id is valid by itself, so only the forest test can refuse this text.
  std::string cycle = header +
                      "EdgeFactory,2\n0,0,2,1,1,#\n1,2,0,1,1,#\n"
                      "GraphFactory,1\n1,1,5,#\n2\n0,1,0,#\n2,1,0,#\n2\n0,0,#\n1,0,#\n";
  // Without setForestsRequired the same text loads, which shows that the later failure comes from
  // the requirement and not from the text's form.
  TestSpace relaxed;
  std::istringstream in(cycle);
  relaxed.space->readText(in);
  EXPECT_EQ(relaxed.space->edgeFactory().registry().size(), 2u);

  TestSpace strict;
  strict.space->setForestsRequired(true);
  std::istringstream treeIn(tree);
  // A valid tree goes in first, which shows that the strict space accepts forests and gives the
  // failed load real contents to leave alone.
  strict.space->readText(treeIn);
  std::string before = describeSpace(*strict.space);
  std::istringstream again(cycle);
  try {
    strict.space->readText(again);
    FAIL();
  } catch (const SpaceFormatError& error) {
    EXPECT_EQ(error.reason(), "Graph 1 is not a forest");
  }
  EXPECT_EQ(describeSpace(*strict.space), before);
}

struct Report {
  std::uint64_t total, done;
  std::wstring stage;
};
// The callback is a plain function without an argument for a context, so its reports have to be
// gathered in a global.
std::vector<Report> reports;
void record(std::uint64_t total, std::uint64_t done, const std::wstring& stage) {
  reports.push_back({total, done, stage});
}

// The reports, the callback and the mode outlive each test, so the fixture clears the first on
// entry and resets the other two on exit; otherwise later loads in the program would go on
// reporting.
struct ProgressFixture : ::testing::Test {
  ProgressFixture() {
    reports.clear();
    spaceProgressCallback = &record;
  }
  ~ProgressFixture() override {
    spaceProgressCallback = nullptr;
    spaceProgressMode = 0;
  }
  // A file of `count` folders in one tree.
  static std::string folderFile(std::uint64_t count) {
    FolderSpace space;
    space.folderTree(count);
    std::ostringstream out;
    space.space->writeText(out);
    return out.str();
  }
};

TEST_F(ProgressFixture, PositionModeReportsStartStagesStepsAndEnd) {
  spaceProgressMode = 4;
  // The mode is already set while this file is written. The checks below want the total of the
  // loaded text in each report and 0 done in the first, so writing must not add reports that break
  // this.
  std::string text = folderFile(250);
  std::istringstream in(text);
  FolderSpace space;
  space.space->readText(in);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().done, 0u);
  EXPECT_EQ(reports.front().stage, L"");
  EXPECT_EQ(reports.back().stage, L"Finished");
  EXPECT_EQ(reports.back().done, text.size());
  std::vector<std::wstring> stages;
  std::size_t vertexSteps = 0;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].total, text.size());
    EXPECT_LE(reports[i].done, reports[i].total);
    if (i > 0) {
      EXPECT_GE(reports[i].done, reports[i - 1].done);
    }
    // A report with a stage name opens a stage and one without is a step inside it. After two
    // names the reader is in "Vertices", so only the steps before "Edges" are counted.
    if (!reports[i].stage.empty()) {
      stages.push_back(reports[i].stage);
    } else if (stages.size() == 2) {
      ++vertexSteps;
    }
  }
  EXPECT_EQ(stages, (std::vector<std::wstring>{L"Formal properties", L"Vertices", L"Edges", L"Graphs", L"Complete",
                                               L"Finished"}));
  EXPECT_EQ(vertexSteps, 126u);  // 251 records (the graph too): after 0, 2, ..., 250
}

TEST_F(ProgressFixture, IndeterminateModeReportsBeyondTheTotal) {
  spaceProgressMode = 2;
  std::string text = folderFile(10);
  std::istringstream in(text);
  FolderSpace space;
  space.space->readText(in);
  ASSERT_GT(reports.size(), 11u);  // start, 5 stages, 11 vertex steps, edge steps, a graph step, end
  // Report 0, the start, is left out. The later ones, "Finished" among them, have to stay one past
  // the total.
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_EQ(reports[i].done, text.size() + 1);
}

TEST_F(ProgressFixture, EmptyFileReportsOnlyTheStartWithTotalZero) {
  spaceProgressMode = 4;
  std::istringstream in("");
  TestSpace space;
  // The start is reported before the version line is looked for, so it is there although the load
  // throws; neither a stage nor "Finished" may follow.
  EXPECT_THROW(space.space->readText(in), SpaceFormatError);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].total, 0u);
  EXPECT_EQ(reports[0].done, 0u);
}

TEST_F(ProgressFixture, NoReportsWithoutModeOrBeyondModeFour) {
  std::string text = folderFile(5);
  for (int mode : {0, -1}) {
    spaceProgressMode = mode;
    std::istringstream in(text);
    FolderSpace().space->readText(in);
    EXPECT_TRUE(reports.empty());
  }
  spaceProgressMode = 5;
  std::istringstream in(text);
  FolderSpace().space->readText(in);
  // The loads before this one left the list empty, so the single report belongs to the load in
  // mode 5.
  ASSERT_EQ(reports.size(), 1u);  // the start only
}

}  // namespace
}  // namespace qk::test
