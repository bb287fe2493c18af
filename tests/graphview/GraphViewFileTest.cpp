// The text and XML forms of a graph view: view files, and a view saved and loaded inside
// its space.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ViewPlacing.h"
#include "support/TempDir.h"

namespace qk::test {
namespace {

// Vertices a (square), b (circle) and c (diamond) with the edges a-b and b-c; b is
// selected and a exchanged to the top of the drawing order (c, b, a).
struct ThreeVertices : ViewFixture {
  // The space is set before the graph, and the graph must be bound before the vertices are placed,
  // since positions, views and selection are stored in the view's own entries for the bound graph.
  ThreeVertices() {
    a = vertex(), b = vertex(), c = vertex();
    ab = edge(a, b), bc = edge(b, c);
    view->setSpace(space.get());
    view->setGraph(graph);
    place(*this, a, 10, 20);
    place(*this, b, 30, 40);
    place(*this, c, 50, 60);
    VertexViewFactory& views = *VertexViewFactory::instance();
    view->setVertexView(a, views.acquireSquareDotView(false, DotView::Red, DotView::Blue, DotView::N, DotView::S, 7));
    view->setVertexView(b, views.acquireCircleDotView(true, DotView::Green, DotView::Gray, DotView::E, DotView::W, 9));
    view->setVertexView(c, views.acquireDiamondDotView(true, DotView::Yellow, DotView::Gray, DotView::E, DotView::W, 11));
    view->selection().selectVertex(view->vertexEntry(b), false);
    view->bringToFront(a);
    // Both default views are asked for and the references given back at once, because the caller
    // needs neither. The saved text has a record for each of them.
    view->getDefaultVertexView()->release();
    view->getDefaultEdgeView()->release();
  }
  // The filled Gray square dot of size 9 that a view uses when nothing else is given.
  VertexView* builtInDefault() {
    // Views are shared, so acquiring with equal arguments yields the same object and tests can
    // compare pointers. The reference is given back before returning, so the result serves for
    // comparison and does not keep the view alive.
    VertexView* view = VertexViewFactory::instance()->acquireSquareDotView(true, DotView::Gray, DotView::Gray,
                                                                           DotView::E, DotView::W, 9);
    view->release();
    return view;
  }
  std::string text() {
    std::ostringstream out;
    view->writeText(out);
    return out.str();
  }
  // A fresh view over the same space that reads the text.
  std::unique_ptr<TestGraphView> readBack(const std::string& text) {
    // No graph is bound here. readText finds it by the id in the text, which is why the space has
    // to be set first.
    auto fresh = std::make_unique<TestGraphView>(&vertexViewFormal, &edgeViewFormal);
    fresh->setSpace(space.get());
    std::istringstream in(text);
    fresh->readText(in);
    return fresh;
  }
  Vertex *a, *b, *c;
  Edge *ab, *bc;
};

// Changes the first match only, so callers pass enough context to hit the intended record; a
// leading "\n" ties the match to the start of a line. A missing pattern is reported as a failure
// and the text comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Binary mode keeps "\r\n" as two characters on platforms that translate line ends, so the bytes
// can be compared exactly.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(GraphViewFile, SavesGoldenBytesAndLoadsThemBack) {
  ThreeVertices f;
  TempDir dir;
  const std::string path = dir.path() + "/view.txt";
  f.view->save(path);
  // The graph's id is only known at run time, so it is spliced into the expected text.
  const std::string g = std::to_string(f.graph->id());
  // Vertex records follow the drawing order c, b, a, hence the ids 3, 2, 1. Before "#" stand the
  // id, the number of values, x, y and the selection flag, which is 1 for b alone. After it comes
  // the view: a's "1,0,1,0,0,4,7" is the square kind, not filled, Red, Blue, N, S and size 7, in
  // the order of the acquire arguments.
  const std::string golden =
      "Brelvox\r\n" + g + ",0,0,0,255,255,255,#\r\n"
      "DefaultVertexView,1,1,4,4,2,6,9,#\r\n"
      "DefaultEdgeView,1,4,#\r\n"
      "VertexSequence,3\r\n"
      "3,3,50,60,0,#,3,1,3,4,2,6,11,#\r\n"
      "2,3,30,40,1,#,2,1,2,4,2,6,9,#\r\n"
      "1,3,10,20,0,#,1,0,1,0,0,4,7,#\r\n"
      "Edges,2\r\n"
      "0,2,0,0,#,1,4,#\r\n"
      "1,2,0,0,#,1,4,#\r\n";
  EXPECT_EQ(fileBytes(path), golden);

  // The file is written with "\r\n", but loading must accept plain "\n" as well.
  for (const std::string& ends : {std::string("\r\n"), std::string("\n")}) {
    std::string bytes = golden;
    // Stepping past the replacement is essential: in the "\r\n" pass the text is replaced by
    // itself, and the search would otherwise find the same place forever.
    for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos;) bytes.replace(at, 2, ends), at += ends.size();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // load opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
    TestGraphView loaded(&f.vertexViewFormal, &f.edgeViewFormal);
    loaded.setSpace(f.space.get());
    loaded.load(path);
    std::ostringstream out;
    loaded.writeText(out);
    EXPECT_EQ(out.str(), f.text());
    EXPECT_EQ(loaded.vertexView(f.b), f.view->vertexView(f.b));
    // An assertion that stops the test, because the next line reads element 0.
    ASSERT_EQ(loaded.selection().selectedVertices().size(), 1u);
    EXPECT_EQ(loaded.selection().selectedVertices()[0]->vertex(), f.b);
  }
}

TEST(GraphViewFile, LoadRefusesAFileOfAnotherKind) {
  ThreeVertices f;
  TempDir dir;
  const std::string path = dir.path() + "/other.txt";
  // The first line begins like a valid header, "Brelvox", but goes on, so a check of the prefix
  // alone would wrongly accept it.
  std::ofstream(path) << "Brelvox1.0.0\n";
  try {
    f.view->load(path);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "qk::GraphView error: " + path + " is not a graph view file");
  }
}

TEST(GraphViewFile, WritingWithoutAGraphWritesNothing) {
  TestGraphView empty(nullptr, nullptr);
  std::ostringstream out;
  // The missing graph has to be noticed before the first character is written, as the stream is
  // checked to be still empty.
  EXPECT_THROW(empty.writeText(out), std::logic_error);
  EXPECT_EQ(out.str(), "");
}

// Bad records: the error and the view left consistent (drawing order untouched or unbound).
TEST(GraphViewFile, BadRecordsGiveClearErrors) {
  // Each case makes one edit to good text. For "duplicate vertex", c's record takes id 2, so b's
  // own record after it is the repeat. For "value count", both the count and the values shrink to
  // two, so the record agrees with itself but not with the three values the view expects.
  struct Case {
    const char* name;
    std::string from, to;
    std::string message;
  } cases[] = {
      {"count", "VertexSequence,3", "VertexSequence,4",
       "Incorrect number of vertices.\n\tVertex count read from file: 4\n\tVertex sequence size: 3\n\t"
       "Vertex view map size: 3\n"},
      {"duplicate vertex", "\n3,3,50,60", "\n2,3,50,60", "Vertex named twice in the view"},
      {"duplicate edge", "\n1,2,0,0,#,1,4,#", "\n0,2,0,0,#,1,4,#", "Edge named twice in the view"},
      {"unknown vertex", "\n3,3,50,60", "\n9,3,50,60", "Vertex 9 not found in VertexViewMap[3]\nGraph "},
      {"value count", "\n3,3,50,60,0,#", "\n3,2,50,60,#", "Incorrect number of properties"},
      {"negative id", "\n3,3,50,60", "\n-3,3,50,60", "Failed to read a value of type 'unsigned long long'"},
  };
  for (const Case& c : cases) {
    ThreeVertices f;
    const std::string bad = replaced(f.text(), c.from, c.to);
    auto fresh = std::make_unique<TestGraphView>(&f.vertexViewFormal, &f.edgeViewFormal);
    fresh->setSpace(f.space.get());
    std::istringstream in(bad);
    try {
      fresh->readText(in);
      ADD_FAILURE() << c.name;
    } catch (const std::runtime_error& e) {
      // Only the beginning is compared, since the unknown vertex message continues after "Graph ".
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << c.name;
    }
    EXPECT_EQ(fresh->graph(), nullptr) << c.name;
    EXPECT_TRUE(fresh->drawSequence().empty()) << c.name;
  }
}

TEST(GraphViewFile, UnknownGraphReadsAsEmptyViewAndMissingViewsAsDefaults) {
  ThreeVertices f;
  // Id 77 stands for a graph the space does not have, and "-1" for a default view that was not
  // saved. The last line has no line end, which the reader must also accept.
  auto empty = f.readBack("77,0,0,0,1,1,1,#\nDefaultVertexView,-1,#\nDefaultEdgeView,-1,#\nVertexSequence,0\nEdges,0");
  EXPECT_EQ(empty->graph(), nullptr);
  VertexView* fallback = empty->getDefaultVertexView();
  fallback->release();
  EXPECT_EQ(fallback, f.builtInDefault());

  // A vertex whose view record is "-1" gets the default vertex view.
  auto read = f.readBack(replaced(f.text(), "#,1,0,1,0,0,4,7,#", "#,-1,#"));
  // The fallback came from another view, yet the pointers match: the default record in this text,
  // "1,1,4,4,2,6,9", describes the same shared square dot as the built-in one.
  EXPECT_EQ(read->vertexView(f.a), fallback);
}

TEST(GraphViewXml, ReadsWhatItWroteAndOwnClassesOnly) {
  ThreeVertices f;
  TiXmlElement root("Space");
  // writeXml fills the element it is given, while readXml takes the parent and looks for the
  // GraphView child. LinkEndChild hands the new element to root, which deletes it.
  f.view->writeXml(*static_cast<TiXmlElement*>(root.LinkEndChild(new TiXmlElement("GraphView"))));
  TestGraphView read(&f.vertexViewFormal, &f.edgeViewFormal);
  read.setSpace(f.space.get());
  read.readXml(root);
  std::ostringstream out;
  read.writeText(out);
  EXPECT_EQ(out.str(), f.text());

  struct Case {
    const char* attribute;
    int value;
    std::string message;  // empty: read, with the square default view for a
  } cases[] = {
      {"ClassId", 6, ""},
      {"ClassId", 7, ""},
      {"GraphId", 99, "Incorrect GraphId found file reading GraphView from xml file"},
      {"GraphId", -1, "Incorrect GraphId found file reading GraphView from xml file"},
      {"Id", 2, "Vertex named twice in the view"},
  };
  for (const Case& c : cases) {
    // Copying an element copies its whole subtree, so an edit in one case does not reach the next.
    TiXmlElement copy(root);
    TiXmlElement* view = copy.FirstChildElement("GraphView");
    // The last Vertex element is a, being on top of the drawing order. Changing its Id from 1 to 2
    // therefore collides with b.
    TiXmlElement* vertexA = view->FirstChildElement("VertexSequence")->LastChild("Vertex")->ToElement();
    if (std::string(c.attribute) == "GraphId") view->SetAttribute("GraphId", c.value);
    if (std::string(c.attribute) == "Id") vertexA->SetAttribute("Id", c.value);
    if (std::string(c.attribute) == "ClassId") vertexA->FirstChildElement("View")->SetAttribute("ClassId", c.value);
    TestGraphView other(&f.vertexViewFormal, &f.edgeViewFormal);
    other.setSpace(f.space.get());
    if (c.message.empty()) {
      other.readXml(copy);
      EXPECT_EQ(other.vertexView(f.a), f.builtInDefault()) << c.value;
      continue;
    }
    try {
      other.readXml(copy);
      ADD_FAILURE() << c.attribute;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(other.graph(), nullptr);
  }
}

// An icon view in the drawing order reads back to the same shared view from both forms.
TEST(GraphViewFile, IconViewsReadBackFromTextAndXml) {
  ThreeVertices f;
  // The file name contains a comma, which is also the separator of the text form, so the name must
  // survive being written and split again.
  VertexView* icon = VertexViewFactory::instance()->acquireIconView(
      L"a, b.ico", L"", 0, -1, 32, {0, 0, 0}, IconView::NE, {255, 0, 0}, IconView::E);
  f.view->setVertexView(f.c, icon);
  const std::string text = f.text();
  EXPECT_NE(text.find("b.ico"), std::string::npos) << text;
  EXPECT_EQ(f.readBack(text)->vertexView(f.c), icon);

  TiXmlElement root("Space");
  f.view->writeXml(*static_cast<TiXmlElement*>(root.LinkEndChild(new TiXmlElement("GraphView"))));
  TestGraphView read(&f.vertexViewFormal, &f.edgeViewFormal);
  read.setSpace(f.space.get());
  read.readXml(root);
  EXPECT_EQ(read.vertexView(f.c), icon);
  std::ostringstream out;
  read.writeText(out);
  EXPECT_EQ(out.str(), text);
}

// A view saved in its space and loaded back, in both forms; a corrupt view section.
TEST(GraphViewInSpace, RoundTripsAndACorruptSectionLeavesTheSpace) {
  for (bool xml : {false, true}) {
    ThreeVertices f;
    const std::string before = f.text();
    TempDir dir;
    const std::string path = dir.path() + "/space";
    xml ? f.space->saveXml(path, f.view.get()) : f.space->save(path, f.view.get());
    // Order and selection are disturbed after saving; otherwise the comparison would hold even if
    // loading left the view alone.
    f.view->bringToFront(f.c);
    f.view->selection().deselectAllVertices();
    xml ? f.space->loadXml(path, f.view.get()) : f.space->load(path, f.view.get());
    EXPECT_EQ(f.text(), before) << xml;
  }
  ThreeVertices f;
  std::ostringstream saved;
  f.space->writeText(saved, f.view.get());
  // Only the view's section is damaged; the space's own section before it stays readable.
  std::istringstream corrupt(replaced(saved.str(), "VertexSequence,3", "VertexSequence,4"));
  EXPECT_THROW(f.space->readText(corrupt, f.view.get()), std::runtime_error);
  EXPECT_EQ(f.view->graph(), nullptr);
  EXPECT_TRUE(f.view->drawSequence().empty());
  std::ostringstream after;
  f.space->writeText(after);
  // Written without a view, the space's text must equal the start of the earlier text, which had
  // the view's section at its end.
  EXPECT_EQ(after.str() + "", saved.str().substr(0, after.str().size()));
  Rectangle all{0, 0, 500, 500};
  // Drawing a view with no graph must be harmless. Binding the graph again then rebuilds the three
  // entries.
  f.view->draw(all);
  f.view->setGraph(f.graph);
  EXPECT_EQ(f.view->drawSequence().size(), 3u);
}

// A space file without a view element, loaded with the view: the view is left on no graph,
// not on the graph the load replaced.
TEST(GraphViewInSpace, AnXmlFileWithoutAViewLeavesTheViewOnNoGraph) {
  ThreeVertices f;
  TempDir dir;
  const std::string path = dir.path() + "/space.xml";
  f.space->saveXml(path, f.view.get());
  const std::string xml = fileBytes(path);
  // The trailing space keeps the search from matching a longer element name.
  const std::size_t view = xml.find("<GraphView ");
  const std::size_t end = xml.find("</GraphView>");
  // Both positions must be found before cutting: with npos the pieces would overlap instead of
  // leaving the element out.
  ASSERT_NE(view, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::ofstream(path, std::ios::trunc) << xml.substr(0, view) + xml.substr(end + std::strlen("</GraphView>"));
  f.space->loadXml(path, f.view.get());
  EXPECT_EQ(f.view->graph(), nullptr);
  EXPECT_TRUE(f.view->drawSequence().empty());
  Rectangle all{0, 0, 500, 500};
  f.view->draw(all);
}

}  // namespace
}  // namespace qk::test
