/*
 * Hands out shared folder and disk icon views, making one only when no registered view matches.
 * Both public acquire methods pass a match test, a maker and an error text to the acquire
 * template, which does the search, creation and registration under the base's mutex. The text and
 * XML readers go straight to the base.
 */
#include "graphview/FileSyVertexViewFactory.h"

#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "graphview/DiskIconView.h"
#include "graphview/FolderIconView.h"

namespace filesy {

FileSyVertexViewFactory* FileSyVertexViewFactory::instance() {
  // The base's instance always makes this class.
  return static_cast<FileSyVertexViewFactory*>(qk::VertexViewFactory::instance());
}

template <class V, class Matches, class Make>
qk::VertexView* FileSyVertexViewFactory::acquire(Matches matches, Make make, const char* failure) {
  // Held from the search to the registration, so two threads asking for the same view cannot each
  // register one.
  std::lock_guard<std::mutex> lock(mutex_);
  for (qk::View* view : registry_) {
    auto* found = dynamic_cast<V*>(view);
    // dynamic_cast also accepts classes derived from V; the typeid test leaves only V itself.
    if (found == nullptr || typeid(*found) != typeid(V)) continue;
    if (matches(*found)) {
      found->addRef();
      return found;
    }
  }
  std::unique_ptr<V> made;
  try {
    made = make();
  } catch (const std::exception&) {
    // The maker's own message is replaced by the caller's text. Nothing is registered at this
    // point, so a later request starts afresh.
    throw std::runtime_error(failure);
  }
  // Needs the mutex already held, as it is here.
  addLocked(made.get());
  made->addRef();
  return made.release();
}

qk::VertexView* FileSyVertexViewFactory::acquireFolderIconView(const std::wstring& iconName, std::int32_t size,
                                                               const std::wstring& printIconName) {
  return acquire<FolderIconView>(
      [&](const FolderIconView& view) { return view.matches(iconName, size, printIconName); },
      [&] { return std::make_unique<FolderIconView>(iconName, size, printIconName); },
      "Failed to acquireFolderIconView(name,id,index,sz,namePrn,idPrn,indexPrn,szPrn)");
}

qk::VertexView* FileSyVertexViewFactory::acquireDiskIconView(const std::wstring& iconName,
                                                             const std::wstring& printIconName) {
  return acquire<DiskIconView>([&](const DiskIconView& view) { return view.matches(iconName, printIconName); },
                               [&] { return std::make_unique<DiskIconView>(iconName, printIconName); },
                               "Failed to acquireDiskIconView(name,id,index,sz,namePrn,idPrn,indexPrn,szPrn)");
}

qk::VertexView* FileSyVertexViewFactory::readView(std::istream& in) { return VertexViewFactory::readView(in); }

qk::VertexView* FileSyVertexViewFactory::readViewXml(const TiXmlElement& element) {
  return VertexViewFactory::readViewXml(element);
}

}  // namespace filesy
