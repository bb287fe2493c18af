/*
 * Hands out shared vertex views through a linear search of one registry. An acquire locks the
 * mutex, compares class and parameters with the registered views, and either raises the use count
 * of the match or builds, registers and counts a new view. The text and XML readers decode a class
 * id, then its parameters, and end in the same acquires, so a loaded view is shared with one
 * requested in code. The mutex is not recursive, so code already holding it registers through
 * addLocked, not add.
 */
#include "graphview/VertexViewFactory.h"

#include <tinyxml.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "graph/PropertyText.h"
#include "graphview/ProcessInstance.h"
#include "graphview/CircleDotView.h"
#include "graphview/DiamondDotView.h"
#include "graphview/FileSyVertexViewFactory.h"
#include "graphview/SquareDotView.h"
#include "graphview/TriangleDotView.h"

namespace qk {

namespace {

// The default branch takes every id but 1 to 3 as the triangle, so ids must be checked before: the
// named acquires pass constants and the readers ask isDotClass first.
std::unique_ptr<VertexView> makeDotView(std::int32_t classId, const DotView::Parameters& parameters) {
  switch (classId) {
    case squareDotViewClass: return std::make_unique<SquareDotView>(parameters);
    case circleDotViewClass: return std::make_unique<CircleDotView>(parameters);
    case diamondDotViewClass: return std::make_unique<DiamondDotView>(parameters);
    default: return std::make_unique<TriangleDotView>(parameters);
  }
}

// Has to pair ids with the same classes as makeDotView. If the two disagreed, a view would not
// match the request that made it, and each repeat would register another.
const std::type_info& dotClass(std::int32_t classId) {
  switch (classId) {
    case squareDotViewClass: return typeid(SquareDotView);
    case circleDotViewClass: return typeid(CircleDotView);
    case diamondDotViewClass: return typeid(DiamondDotView);
    default: return typeid(TriangleDotView);
  }
}

// Relies on the dot ids being consecutive, 1 to 4; 0, -1 and the icon ids from 5 up fail.
bool isDotClass(std::int32_t classId) { return classId >= squareDotViewClass && classId <= triangleDotViewClass; }

}  // namespace

// Use counts are not looked at: a pointer still held elsewhere dangles from here on.
VertexViewFactory::~VertexViewFactory() {
  for (View* view : registry_) delete view;
}

// The filesy factory is the one made here, whichever instance() runs first, so no caller
// ever holds a base-class factory.
VertexViewFactory* VertexViewFactory::create() { return new filesy::FileSyVertexViewFactory; }

VertexViewFactory* VertexViewFactory::instance() { return ProcessInstance<VertexViewFactory>::get(&create); }

void VertexViewFactory::reset() { ProcessInstance<VertexViewFactory>::reset(); }

VertexView* VertexViewFactory::acquireDotView(std::int32_t classId, const DotView::Parameters& parameters) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (View* view : registry_) {
    // The registry mixes classes, so the cast skips whatever is not a dot. Comparing typeid as
    // well demands the exact class: a subclass of SquareDotView that answers the same id is not
    // handed out as a plain square.
    auto* dot = dynamic_cast<DotView*>(view);
    if (dot == nullptr || dot->classId() != classId || typeid(*dot) != dotClass(classId)) continue;
    if (dot->parameters() == parameters) {
      dot->addRef();
      return dot;
    }
  }
  // The unique_ptr keeps the view until the last step, so a throw while making or registering it
  // leaks nothing. A view starts at count 0, and addRef gives the first caller count 1.
  std::unique_ptr<VertexView> made = makeDotView(classId, parameters);
  addLocked(made.get());
  made->addRef();
  return made.release();
}

VertexView* VertexViewFactory::acquireSquareDotView(bool filled, DotView::DotColor color,
                                                    DotView::DotColor innerColor, DotView::DotTextPos namePosition,
                                                    DotView::DotTextPos weightPosition, std::int32_t size) {
  return acquireDotView(squareDotViewClass, {filled, color, innerColor, namePosition, weightPosition, size});
}

VertexView* VertexViewFactory::acquireCircleDotView(bool filled, DotView::DotColor color,
                                                    DotView::DotColor innerColor, DotView::DotTextPos namePosition,
                                                    DotView::DotTextPos weightPosition, std::int32_t size) {
  return acquireDotView(circleDotViewClass, {filled, color, innerColor, namePosition, weightPosition, size});
}

VertexView* VertexViewFactory::acquireDiamondDotView(bool filled, DotView::DotColor color,
                                                     DotView::DotColor innerColor, DotView::DotTextPos namePosition,
                                                     DotView::DotTextPos weightPosition, std::int32_t size) {
  return acquireDotView(diamondDotViewClass, {filled, color, innerColor, namePosition, weightPosition, size});
}

VertexView* VertexViewFactory::acquireTriangleDotView(bool filled, DotView::DotColor color,
                                                      DotView::DotColor innerColor, DotView::DotTextPos namePosition,
                                                      DotView::DotTextPos weightPosition, std::int32_t size) {
  return acquireDotView(triangleDotViewClass, {filled, color, innerColor, namePosition, weightPosition, size});
}

VertexView* VertexViewFactory::acquireIconView(const std::wstring& fileName, const std::wstring& iconName,
                                               std::int32_t id, std::int32_t index, std::int32_t size,
                                               RgbColor nameColor, IconView::IconTextPos namePosition,
                                               RgbColor weightColor, IconView::IconTextPos weightPosition) {
  return acquireIconView({fileName, iconName, id, index, size, nameColor, namePosition, weightColor, weightPosition});
}

VertexView* VertexViewFactory::acquireIconView(const IconView::Parameters& parameters) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (View* view : registry_) {
    auto* icon = dynamic_cast<IconView*>(view);
    if (icon == nullptr || icon->classId() != iconViewClass || typeid(*icon) != typeid(IconView)) continue;
    if (icon->matches(parameters)) {
      icon->addRef();
      return icon;
    }
  }
  auto made = std::make_unique<IconView>(parameters);
  addLocked(made.get());
  made->addRef();
  return made.release();
}

void VertexViewFactory::add(View* view) {
  std::lock_guard<std::mutex> lock(mutex_);
  addLocked(view);
}

void VertexViewFactory::addLocked(View* view) {
  // Taken before the push, so the index is the view's own place: the third view gets 2. It stays
  // right because nothing is erased from the registry.
  view->setRegistryIndex(static_cast<std::int32_t>(registry_.size()));
  registry_.push_back(view);
}

std::vector<View*> VertexViewFactory::views() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The copy can be walked without the lock, but its pointers add no uses.
  return registry_;
}

VertexView* VertexViewFactory::readView(std::istream& in) {
  std::int32_t classId = 0;
  readInt(in, classId, ',');
  if (classId == iconViewClass) return acquireIconView(IconView::readText(in));
  if (!isDotClass(classId)) return nullptr;
  std::int32_t filled = 0;
  DotView::Parameters parameters;
  readInt(in, filled, ',');
  readInt(in, parameters.color, ',');
  readInt(in, parameters.innerColor, ',');
  readInt(in, parameters.namePosition, ',');
  readInt(in, parameters.weightPosition, ',');
  readInt(in, parameters.size, ',');
  expectToken(in, "#", '\n');
  // The flag is stored as an integer; any value but 0 means filled.
  parameters.filled = filled != 0;
  return acquireDotView(classId, parameters);
}

VertexView* VertexViewFactory::readViewXml(const TiXmlElement& element) {
  const char* attribute = element.Attribute("ClassId");
  // Text that is no number gives 0 from atoi, which is neither an icon nor a dot id and so ends in
  // null.
  const std::int32_t classId = attribute != nullptr ? std::atoi(attribute) : 0;
  if (classId == iconViewClass) return acquireIconView(IconView::readXml(element));
  if (!isDotClass(classId)) return nullptr;
  return acquireDotView(classId, DotView::readXml(element));
}

}  // namespace qk
