#pragma once
// qk::ViewTextForm: the text form of one graph view and its view file. Owned by its
// qk::GraphView, whose readText, writeText, save and load it carries out; it keeps no state
// of its own and reads and fills the view through its owner.
#include <iosfwd>
#include <string>

namespace qk {

class GraphView;

class ViewTextForm {
 public:
  explicit ViewTextForm(GraphView& view) : view_(view) {}
  ViewTextForm(const ViewTextForm&) = delete;
  ViewTextForm& operator=(const ViewTextForm&) = delete;

  // Text form: the graph identifier and colours, the default views, the vertices in
  // drawing order and the edges, each with its view-level values and view; one record a
  // line, no line end after the last. Writing without a graph throws std::logic_error
  // "qk::GraphView error: no graph to write" before anything is written.
  void write(std::ostream& out);
  // Reads the text form into the space's graph it names (an identifier that names no
  // stored graph leaves the view empty); the failures of GraphView::readText.
  void read(std::istream& in);
  // A view file: the line "Brelvox", then the text form, with CR LF line ends. load
  // throws std::runtime_error "qk::GraphView error: <path> is not a graph view file" when
  // the first line differs.
  void save(const std::string& path);
  void load(const std::string& path);

 private:
  void readBody(std::istream& in);

  GraphView& view_;
};

}  // namespace qk
