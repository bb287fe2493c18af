#pragma once
// qk::SpaceView: what the space's file forms need from a graph view to write and read the
// view sections after the factories. The graph view implements it; the space holds no view
// and never needs one (the program passes none).
#include <iosfwd>

class TiXmlElement;

namespace qk {

class FormalProperties;
class Space;

class SpaceView {
 public:
  virtual ~SpaceView() = default;

  // The view-level formal sets (vertex views, edge views); owned by the view's owner.
  virtual FormalProperties& vertexViewFormalProperties() = 0;
  virtual FormalProperties& edgeViewFormalProperties() = 0;
  // Looks up the view-level property indices again after the sets were refilled.
  virtual void bindProperties() = 0;
  // The space in which the view finds its graph while reading.
  virtual void setSpace(Space* space) = 0;
  // The view's text (no line end after it); reading starts after "GraphView,".
  virtual void writeText(std::ostream& out) = 0;
  virtual void readText(std::istream& in) = 0;
  // Fills the given "GraphView" element; reads the "GraphView" children of the root.
  virtual void writeXml(TiXmlElement& element) = 0;
  virtual void readXml(const TiXmlElement& root) = 0;
};

}  // namespace qk
