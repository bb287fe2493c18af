#pragma once
// filesy::FileSyVertexViewFactory: the process's vertex view factory, which also finds or
// creates the disk and folder icon views. qk::VertexViewFactory::instance and this
// instance are one object, whichever is called first.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "graphview/VertexViewFactory.h"

namespace filesy {

class FileSyVertexViewFactory : public qk::VertexViewFactory {
 public:
  static FileSyVertexViewFactory* instance();

  // The folder view of the icon resource at the size with that print icon. When the view
  // cannot be made, std::runtime_error "Failed to acquireFolderIconView(name,id,index,sz,
  // namePrn,idPrn,indexPrn,szPrn)" and nothing is registered.
  qk::VertexView* acquireFolderIconView(const std::wstring& iconName, std::int32_t size,
                                        const std::wstring& printIconName);
  // The same for the disk view ("Failed to acquireDiskIconView(...)"). A print name equal
  // to the icon name gives a view without print icon, which no later request finds.
  qk::VertexView* acquireDiskIconView(const std::wstring& iconName, const std::wstring& printIconName);

  // The base readers: the disk and folder records (classes 6 and 7) answer null.
  qk::VertexView* readView(std::istream& in) override;
  qk::VertexView* readViewXml(const TiXmlElement& element) override;

 private:
  friend class qk::VertexViewFactory;
  FileSyVertexViewFactory() = default;

  // Find-or-create under the mutex: the first registered view of class V that `matches`
  // accepts, else a new one from `make`; a failure to make throws `failure`.
  template <class V, class Matches, class Make>
  qk::VertexView* acquire(Matches matches, Make make, const char* failure);
};

}  // namespace filesy
