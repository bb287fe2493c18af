#pragma once
// qk::ViewXmlForm: the XML form of one graph view, the text form's content as attributes and
// child elements. Owned by its qk::GraphView, whose readXml and writeXml it carries out; it
// keeps no state of its own and reads and fills the view through its owner.
#include <vector>

#include "graphview/ViewEntry.h"

class TiXmlElement;

namespace qk {

class GraphView;

class ViewXmlForm {
 public:
  explicit ViewXmlForm(GraphView& view) : view_(view) {}
  ViewXmlForm(const ViewXmlForm&) = delete;
  ViewXmlForm& operator=(const ViewXmlForm&) = delete;

  // The text form's content as attributes and child elements of the given element.
  void write(TiXmlElement& element);
  // Reads every "GraphView" child of the root; the failures of GraphView::readXml.
  void read(const TiXmlElement& root);

 private:
  using EntryList = std::vector<ViewEntry*>;
  void readView(const TiXmlElement& element);
  void readVertices(const TiXmlElement& element, EntryList& sequence);
  void readEdges(const TiXmlElement& element);

  GraphView& view_;
};

}  // namespace qk
