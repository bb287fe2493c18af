#pragma once
// qk::VertexViewFactory: the only creator and the owner of vertex views. One registry for
// the whole process: a request names a view class and its parameters and gets the
// registered view of that class with equal parameters, or a new one that is registered;
// either way with its use count raised, which the caller releases when it lets go. Views
// are never removed while the process runs; the factory deletes them all when it is
// deleted at exit.
//
// Every acquire does its find-or-create under the factory's mutex, so two threads never
// register two equal views.
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <vector>

#include "graphview/DotView.h"
#include "graphview/IconView.h"

class TiXmlElement;

namespace qk {

class View;
class VertexView;

class VertexViewFactory {
 public:
  VertexViewFactory(const VertexViewFactory&) = delete;
  VertexViewFactory& operator=(const VertexViewFactory&) = delete;
  // Deletes every registered view.
  virtual ~VertexViewFactory();

  // The process's factory, made on first use as the most-derived factory of the library
  // and deleted once at exit.
  static VertexViewFactory* instance();
  // Deletes the process's factory and its views; the next instance() makes a fresh one.
  // For tests: no view of the old factory may be used afterwards.
  static void reset();

  // The dot views. A constructor error (an unknown colour or text position) reaches the
  // caller and registers nothing.
  VertexView* acquireSquareDotView(bool filled, DotView::DotColor color, DotView::DotColor innerColor,
                                   DotView::DotTextPos namePosition, DotView::DotTextPos weightPosition,
                                   std::int32_t size);
  VertexView* acquireCircleDotView(bool filled, DotView::DotColor color, DotView::DotColor innerColor,
                                   DotView::DotTextPos namePosition, DotView::DotTextPos weightPosition,
                                   std::int32_t size);
  VertexView* acquireDiamondDotView(bool filled, DotView::DotColor color, DotView::DotColor innerColor,
                                    DotView::DotTextPos namePosition, DotView::DotTextPos weightPosition,
                                    std::int32_t size);
  VertexView* acquireTriangleDotView(bool filled, DotView::DotColor color, DotView::DotColor innerColor,
                                     DotView::DotTextPos namePosition, DotView::DotTextPos weightPosition,
                                     std::int32_t size);

  // The icon view of these parameters (IconView's constructor). A text position outside
  // 0..16 throws and registers nothing.
  VertexView* acquireIconView(const std::wstring& fileName, const std::wstring& iconName, std::int32_t id,
                              std::int32_t index, std::int32_t size, RgbColor nameColor,
                              IconView::IconTextPos namePosition, RgbColor weightColor,
                              IconView::IconTextPos weightPosition);
  VertexView* acquireIconView(const IconView::Parameters& parameters);

  // Registers a new view: its registry index becomes the number of views before it.
  void add(View* view);

  // Reads a view record and acquires its view. Class ids 1 to 5 are read to the "#" and
  // the line end; any other id (-1 for "no view" included) answers null with only the id
  // and its "," consumed. Read errors pass to the caller and acquire nothing.
  virtual VertexView* readView(std::istream& in);
  // Acquires the view of an XML view element; null for a "ClassId" it does not make
  // (a missing one counts as 0).
  virtual VertexView* readViewXml(const TiXmlElement& element);

  // The registered views in registration order (a copy taken under the mutex).
  std::vector<View*> views() const;

 protected:
  VertexViewFactory() = default;

  // Find-or-create of a dot view of the class id (1 to 4), under the mutex.
  VertexView* acquireDotView(std::int32_t classId, const DotView::Parameters& parameters);
  // Registers while the caller holds the mutex.
  void addLocked(View* view);

  mutable std::mutex mutex_;
  std::vector<View*> registry_;

 private:
  static VertexViewFactory* create();
};

}  // namespace qk
