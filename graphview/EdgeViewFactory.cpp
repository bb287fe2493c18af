/*
 * Finds or creates shared straight edge views, one for each colour, and rebuilds them from text
 * and XML records. Both readers check the class id first, then pass the colour to
 * acquireStraightEdgeView, which searches the registry under the mutex before it makes a view. The
 * registry holds plain pointers that the destructor deletes, so a view's use count does not decide
 * how long it stays here.
 */
#include "graphview/EdgeViewFactory.h"

#include <tinyxml.h>

#include <cstdlib>
#include <memory>

#include "graph/PropertyText.h"
#include "graphview/ProcessInstance.h"
#include "graphview/StraightEdgeView.h"

namespace qk {

EdgeViewFactory::~EdgeViewFactory() {
  for (View* view : registry_) delete view;
}

EdgeViewFactory* EdgeViewFactory::create() { return new EdgeViewFactory; }

EdgeViewFactory* EdgeViewFactory::instance() { return ProcessInstance<EdgeViewFactory>::get(&create); }

void EdgeViewFactory::reset() { ProcessInstance<EdgeViewFactory>::reset(); }

EdgeView* EdgeViewFactory::acquireStraightEdgeView(std::int32_t color) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (View* view : registry_) {
    auto* straight = dynamic_cast<StraightEdgeView*>(view);
    if (straight != nullptr && straight->color() == color) {
      straight->addRef();
      return straight;
    }
  }
  // The unique_ptr owns the view until it is registered, so a throwing constructor or push_back
  // leaks nothing and adds no entry. The index is the registry's size before the push: the third
  // view gets 2.
  auto made = std::make_unique<StraightEdgeView>(color);
  made->setRegistryIndex(static_cast<std::int32_t>(registry_.size()));
  registry_.push_back(made.get());
  made->addRef();
  return made.release();
}

EdgeView* EdgeViewFactory::readView(std::istream& in) {
  std::int32_t classId = 0;
  readInt(in, classId, ',');
  if (classId != StraightEdgeView::straightEdgeViewClass) return nullptr;
  std::int32_t color = 0;
  readInt(in, color, ',');
  expectToken(in, "#", '\n');
  return acquireStraightEdgeView(color);
}

EdgeView* EdgeViewFactory::readViewXml(const TiXmlElement& element) {
  const char* attribute = element.Attribute("ClassId");
  const std::int32_t classId = attribute != nullptr ? std::atoi(attribute) : 0;
  if (classId != StraightEdgeView::straightEdgeViewClass) return nullptr;
  const TiXmlElement* color = element.FirstChildElement("Color");
  const char* name = color != nullptr ? color->GetText() : nullptr;
  if (name == nullptr) throw std::runtime_error("Unknown StraightEdgeView");
  return acquireStraightEdgeView(StraightEdgeView::colorFromName(name));
}

std::vector<View*> EdgeViewFactory::views() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return registry_;
}

}  // namespace qk
