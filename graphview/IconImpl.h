#pragma once
// qk::IconImpl: the platform side of an icon. It loads the icon into its first entry, draws
// it and builds the faded variants. Every operation of this base does nothing; the toolkit
// back end derives from it. A load that fails keeps the icon loaded before.
#include <cstdint>
#include <string>

#include "graph/Geometry.h"

namespace qk {

class DrawingTools;

class IconImpl {
 public:
  IconImpl() = default;
  IconImpl(const IconImpl&) = delete;
  IconImpl& operator=(const IconImpl&) = delete;
  virtual ~IconImpl() = default;

  // Each load answers whether it loaded an icon; size 0 is the default size.
  virtual bool loadResource(std::int32_t id, std::int32_t size);
  virtual bool loadResource(std::int32_t id);
  virtual bool loadResourceName(const std::wstring& name, std::int32_t size);
  virtual bool loadResourceName(const std::wstring& name);
  virtual bool loadIconFile(const std::wstring& fileName, std::int32_t size);
  virtual bool extractAssociatedIcon(const std::wstring& fileName, std::int32_t index);
  // Draws the icon, faded by the tools' fade percent, with its top-left at the point and the
  // given width and height. Nothing when no icon is loaded.
  virtual void draw(Point topLeft, Size size, DrawingTools& tools);
};

}  // namespace qk
