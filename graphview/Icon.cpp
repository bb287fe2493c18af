/*
 * Keeps the description of an icon and passes it to the platform implementation once there is one.
 * The setters replace the whole description, so one source at most is set at a time and load() can
 * tell which by what is not empty. An icon described before it has an implementation is loaded by
 * a later load().
 */
#include "graphview/Icon.h"

#include <cwctype>

#include "graphview/IconImpl.h"

namespace qk {

// Defined here because delete needs the complete IconImpl, which the header only declares.
Icon::~Icon() { delete implementation_; }

std::int32_t Icon::getSize() const { return size_; }

void Icon::setImplementation(IconImpl* implementation) {
  // Without this test, setting the same implementation again would delete it and keep the dangling
  // pointer.
  if (implementation == implementation_) return;
  delete implementation_;
  implementation_ = implementation;
}

void Icon::clearDescription() {
  fileName_.clear();
  resourceName_.clear();
  id_ = 0;
  index_ = -1;
  size_ = 0;
}

void Icon::setResource(std::int32_t id, std::int32_t size) {
  clearDescription();
  id_ = id;
  size_ = size;
  if (implementation_ != nullptr) implementation_->loadResource(id, size);
}

void Icon::setResource(std::int32_t id) {
  clearDescription();
  id_ = id;
  if (implementation_ != nullptr) implementation_->loadResource(id);
}

void Icon::setResourceName(const std::wstring& name, std::int32_t size) {
  clearDescription();
  resourceName_ = name;
  size_ = size;
  if (implementation_ != nullptr) implementation_->loadResourceName(name, size);
}

void Icon::setResourceName(const std::wstring& name) {
  clearDescription();
  resourceName_ = name;
  if (implementation_ != nullptr) implementation_->loadResourceName(name);
}

void Icon::setIconFile(const std::wstring& fileName, std::int32_t size) {
  clearDescription();
  fileName_ = fileName;
  size_ = size;
  // The same choice as the first draw makes, so a file that is no icon file shows its
  // associated icon whether it was set before or after that draw.
  load();
}

void Icon::load() {
  if (implementation_ == nullptr) return;
  if (!fileName_.empty()) {
    loadFile();
  } else if (!resourceName_.empty()) {
    implementation_->loadResourceName(resourceName_, size_);
  } else if (id_ > 0) {
    implementation_->loadResource(id_, size_);
  }
}

void Icon::loadFile() {
  // A dot in a folder name does no harm: "my.dir/tool" gives the extension "DIR/TOOL", which is
  // not "ICO", so the associated icon is used as for a name without a dot.
  const std::size_t dot = fileName_.rfind(L'.');
  if (dot == std::wstring::npos || dot + 1 == fileName_.size()) {
    implementation_->extractAssociatedIcon(fileName_, 0);
    return;
  }
  std::wstring extension = fileName_.substr(dot + 1);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towupper(c));
  if (extension == L"ICO") {
    implementation_->loadIconFile(fileName_, size_);
  } else {
    implementation_->extractAssociatedIcon(fileName_, 0);
  }
}

}  // namespace qk
