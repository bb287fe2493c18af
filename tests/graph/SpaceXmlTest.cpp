// The XML form of a space: the document's head, a round trip, the faults that fail a
// load and leave the space as it was; and the view sections of both file forms.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sstream>

#include "support/TempDir.h"
#include "tests/graph/FolderSpaceSupport.h"
#include "tests/graph/GraphTestSupport.h"

namespace qk::test {
namespace {

// A folder tree and a second graph with graph values over part of it; the graph's name has
// white space at its ends and in runs, which must read back as written.
struct XmlSpace : FolderSpace {
  XmlSpace() {
    Graph* tree = folderTree(30);
    Graph* disk = space->graphFactory().createGraph();
    // The quotes, angle brackets and ampersand have a meaning of their own in XML, so a round trip
    // of this name covers escaping as well as white space.
    disk->graphProperties()->at<Name>(0).set(L" E:\\,  \"<&>\" \t x  ");
    disk->graphProperties()->at<PropertyTemplate::Int>(7).value = -1;
    // The second graph is handed the tree's own edge pointers, not new edges, so both graphs refer
    // to the same edges of one space.
    for (const auto& member : tree->edgeMap())
      if (member.first->first()->id() == 1) disk->addEdge(member.first);
  }
};

TEST(SpaceXml, DocumentHeadAndRootAsWritten) {
  TempDir dir;
  XmlSpace space;
  std::string path = dir.path() + "/space.xml";
  space.space->saveXml(path);
  std::string bytes = fileBytes(path);
  // Searching backwards from position 0 can match only at the very start, so the result is 0 when
  // the file begins with this text and npos otherwise.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r\n"
                        "<?brelvox version='1.0.0'?>\r\n<!-- Brelvox Kestrix graph space -->\r\n<Space>\r\n",
                        0),
            0u);
  TiXmlDocument document;
  ASSERT_TRUE(document.LoadFile(path));
  // Each name is followed by a space, so the expected text below ends in one too; comparing one
  // string checks the order as well as the presence of the sections.
  std::string children;
  for (const TiXmlElement* child = document.RootElement()->FirstChildElement(); child;
       child = child->NextSiblingElement())
    children += child->ValueStr() + " ";
  EXPECT_EQ(children,
            "VertexFormalProperties EdgeFormalProperties GraphFormalProperties GraphVertexFormalProperties "
            "GraphEdgeFormalProperties VertexFactory EdgeFactory GraphFactory ");
  const TiXmlElement* vertex = document.RootElement()->FirstChildElement("VertexFactory")->FirstChildElement();
  EXPECT_STREQ(vertex->Attribute("IsGraph"), "1");
  EXPECT_STREQ(vertex->Attribute("PropertyCount"), "14");
}

TEST(SpaceXml, SavedSpaceLoadsIntoFreshSpaceWithEqualContents) {
  TempDir dir;
  XmlSpace saved;
  std::string path = dir.path() + "/space.xml";
  saved.space->saveXml(path);
  FolderSpace loaded;
  // Emptied before the load, so that what this set holds afterwards cannot be left over from the
  // fixture's own setup.
  loaded.graphFormal.clear();
  loaded.space->loadXml(path);
  EXPECT_EQ(describeSpace(*loaded.space), describeSpace(*saved.space));
  for (Graph* graph : loaded.space->graphFactory().graphs()) EXPECT_TRUE(listsAreExact(*graph));
}

TEST(SpaceXml, SaveToMissingFolderFails) {
  TempDir dir;
  XmlSpace space;
  std::string path = dir.path() + "/none/space.xml";
  try {
    space.space->saveXml(path);
    FAIL();
  } catch (const std::runtime_error& error) {
    // The right side is a std::string, so this compares the text and not the pointers.
    EXPECT_EQ(error.what(), "qk::Space error: Failed to open output file " + path + " for writing");
  }
}

// The XML of the small space of the text tests.
std::string smallXml() {
  // Built on the first call and kept, since the parameter list below asks for it many times. The
  // bytes are read before the lambda returns, while the temporary folder still exists.
  static const std::string xml = [] {
    TempDir dir;
    TestSpace space;
    // The order of creation matters: it gives v0 identifier 0, the graph 1 and v2 identifier 2,
    // and the fault patterns below search for exactly these numbers.
    Vertex* v0 = space.vertex();
    Graph* g = space.graph();
    Vertex* v2 = space.vertex();
    g->addEdge(space.edge(v0, v2));
    space.space->saveXml(dir.path() + "/small.xml");
    return fileBytes(dir.path() + "/small.xml");
  }();
  return xml;
}

// Changes the first occurrence only, in its own copy of the text: "abab" with "b" to "x" gives
// "axab". When the pattern is absent the result is a message in place of the XML, so a case never
// goes on with the unchanged, loadable text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  return at == std::string::npos ? "pattern not found: " + from : text.replace(at, from.size(), to);
}

struct BadXml {
  // Becomes the last part of the test's name, so it must be unique and made of characters gtest
  // accepts there.
  const char* name;
  std::string text;  // empty: no file at all
  std::string reason;
};

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// BadXml. Without it a failure would print the raw bytes of the struct.
void PrintTo(const BadXml& input, std::ostream* out) { *out << input.name; }

class SpaceXmlBadInput : public ::testing::TestWithParam<BadXml> {};

// The space gets a graph with one vertex before the load, because in an empty space lost contents
// would not show. Its description is taken before the attempt and compared after the error.
TEST_P(SpaceXmlBadInput, FailsWithReasonAndChangesNothing) {
  TempDir dir;
  std::string path = dir.path() + "/bad.xml";
  if (!GetParam().text.empty()) writeBytes(path, GetParam().text);
  TestSpace space;
  space.graph()->addVertex(space.vertex());
  std::string before = describeSpace(*space.space);
  try {
    space.space->loadXml(path);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), "Error loading xml file " + path + ". " + GetParam().reason);
  }
  // Reached even when the message above differs, because EXPECT_EQ does not end the test; FAIL
  // does, so a load without an error stops there.
  EXPECT_EQ(describeSpace(*space.space), before);
}

// In the UTF-8 cases, 0xe8 opens a three-byte sequence that the text ends in, and 0xc3 needs a
// continuation byte but meets a parenthesis. The small space holds identifiers 0 to 2, so 3 is the
// first value out of range, and a count of 4 exceeds its three records. NoSpace renames both tags
// to keep the XML well formed. GraphIdOfVertex points the graph record at identifier 2, a plain
// vertex.
INSTANTIATE_TEST_SUITE_P(
    Faults, SpaceXmlBadInput,
    ::testing::Values(
        BadXml{"NoFile", "", "Failed to open file"},
        // TinyXML alone reads past its buffer on this cut sequence.
        BadXml{"CutUtf8Sequence", "<a>\xe8", "Invalid UTF-8 text"},
        BadXml{"Utf8InsideValidXml", replaced(smallXml(), "<Space>", "<Space>\xc3("), "Invalid UTF-8 text"},
        BadXml{"OtherVersion", replaced(smallXml(), "'1.0.0'", "'1.0.1'"), "Incorrect version"},
        BadXml{"ShortInstruction", replaced(smallXml(), "brelvox version='1.0.0'", "b"), "Incorrect version"},
        BadXml{"NoInstruction", replaced(smallXml(), "<?brelvox version='1.0.0'?>", ""), "Unknown version"},
        BadXml{"NoDeclaration",
               replaced(smallXml(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>", ""),
               "Incorrect file format"},
        BadXml{"NoSpace", replaced(replaced(smallXml(), "<Space>", "<Room>"), "</Space>", "</Room>"),
               "<Space> tag cannot be found"},
        BadXml{"FirstOutOfRange", replaced(smallXml(), "FirstVertexId=\"0\"", "FirstVertexId=\"3\""),
               "First vertex Id out of range"},
        BadXml{"SecondNegative", replaced(smallXml(), "SecondVertexId=\"2\"", "SecondVertexId=\"-2\""),
               "Second vertex Id out of range"},
        BadXml{"TooFewVertices", replaced(smallXml(), "<VertexFactory Count=\"3\"", "<VertexFactory Count=\"4\""),
               "Missing vertex records"},
        BadXml{"ValueCount", replaced(smallXml(), "IsGraph=\"1\" PropertyCount=\"2\"", "IsGraph=\"1\" PropertyCount=\"1\""),
               "Incorrect number of vertex properties"},
        BadXml{"GraphIdOfVertex", replaced(smallXml(), "<Graph Id=\"1\"", "<Graph Id=\"2\""), "Incorrect graph Id"}),
    [](const ::testing::TestParamInfo<BadXml>& info) { return std::string(info.param.name); });

TEST(SpaceXml, InstructionNameIsNotCompared) {
  TempDir dir;
  std::string path = dir.path() + "/other.xml";
  // The replacement name is as long as the old one, so the version stays at the same offset within
  // the instruction.
  writeBytes(path, replaced(smallXml(), "brelvox version", "qelvoxy version"));
  TestSpace space;
  space.space->loadXml(path);
  // Two plain vertices and the graph, which is registered as a vertex itself.
  EXPECT_EQ(space.space->vertexFactory().registry().size(), 3u);
}

// A view that keeps one number and its two formal sets.
struct FakeView : SpaceView {
  FormalProperties& vertexViewFormalProperties() override { return vertexView; }
  FormalProperties& edgeViewFormalProperties() override { return edgeView; }
  void bindProperties() override { ++binds; }
  void setSpace(Space* newSpace) override { space = newSpace; }
  void writeText(std::ostream& out) override { out << number << ",#"; }
  // Takes the whole line, but stoi stops at the first character that is no digit: "42,#" gives 42,
  // and a carriage return left at the end does no harm. A line without a leading number makes stoi
  // throw.
  void readText(std::istream& in) override {
    std::string line;
    std::getline(in, line);
    number = std::stoi(line);
  }
  void writeXml(TiXmlElement& element) override { element.SetAttribute("Number", number); }
  // Unlike writeXml, which fills the element it is given, this receives the parent and looks up
  // the GraphView child itself. If the attribute is missing, the number keeps its former value.
  void readXml(const TiXmlElement& root) override {
    root.FirstChildElement("GraphView")->QueryIntAttribute("Number", &number);
  }
  FormalProperties vertexView, edgeView;
  int number = 0;
  int binds = 0;
  // Not owned; kept only so that a test can compare it with the space that was loaded.
  Space* space = nullptr;
};

TEST(SpaceView, ViewSectionsFollowTheFactoriesInBothForms) {
  TempDir dir;
  XmlSpace saved;
  FakeView view;
  view.vertexView.addProperty(prototypeOf<X>());
  view.vertexView.addProperty(prototypeOf<Y>());
  view.edgeView.addProperty(prototypeOf<Selected>());
  view.number = 42;
  std::string textPath = dir.path() + "/view.qk", xmlPath = dir.path() + "/view.xml";
  saved.space->save(textPath, &view);
  saved.space->saveXml(xmlPath, &view);
  std::string bytes = fileBytes(textPath);
  // The leading number of each set is its count of properties, and the 42 before the last mark
  // comes from the view's own writeText.
  EXPECT_NE(bytes.find("\r\nBrelvox1.0.0\r\nVertexViewFormalProperties,2,\"X\",\"Y\",#\r\n"
                       "EdgeViewFormalProperties,1,\"Selected\",#\r\nBrelvox1.0.0\r\nGraphView,42,#\r\n"),
            std::string::npos);

  for (bool xml : {false, true}) {
    FolderSpace loaded;
    // Starts with empty sets and number 0, so the values checked below must come from the file.
    FakeView other;
    xml ? loaded.space->loadXml(xmlPath, &other) : loaded.space->load(textPath, &other);
    EXPECT_EQ(describeSpace(*loaded.space), describeSpace(*saved.space));
    std::ostringstream sets;
    other.vertexView.writeText(sets);
    other.edgeView.writeText(sets);
    EXPECT_EQ(sets.str(), "2,\"X\",\"Y\",#1,\"Selected\",#");
    EXPECT_EQ(other.number, 42);
    // A load binds the view's properties exactly once, whichever form it reads.
    EXPECT_EQ(other.binds, 1);
    EXPECT_EQ(other.space, loaded.space.get());
  }

  // A file without view sections read with a view fails and restores the view's sets.
  std::string plainPath = dir.path() + "/plain.qk";
  saved.space->save(plainPath);
  FolderSpace loaded;
  try {
    // Here the view still holds the two vertex properties added above, so the count checked after
    // the failure shows that they were put back.
    loaded.space->load(plainPath, &view);
    ADD_FAILURE() << "no error";
  } catch (const SpaceFormatError& error) {
    EXPECT_EQ(error.reason(), "Failed to read \"GraphView\" from input stream");
  }
  EXPECT_EQ(view.vertexView.count(), 2u);
  EXPECT_EQ(loaded.space->vertexFactory().registry().size(), 0u);
}

}  // namespace
}  // namespace qk::test
