#pragma once
// filesy::DiskIconView: a drive's root drawn as the disk icon (88 px, print icon 128 px)
// with the drive's Name centred under it in black.
#include <cstdint>
#include <string>

#include "graphview/FileSyIconView.h"

namespace filesy {

class DiskIconView : public FileSyIconView {
 public:
  static constexpr std::int32_t iconSize = 88;

  DiskIconView(const std::wstring& iconName, const std::wstring& printIconName);

  // Unsets the cached Name index.
  void invalidate() override;
  // The icon, then the name with its top at y + trunc(0.75 h); nothing without tools.
  void draw(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values, qk::Point position) override;
  // The shape, grown by 6 px per byte of the name's text form left and right and by 16 up
  // and down when the vertex has a Name, then by 2 on every side.
  qk::Rectangle getRectangle(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values) override;
  std::int32_t classId() const override { return qk::diskIconViewClass; }

  bool matches(const std::wstring& iconName, const std::wstring& printIconName) const;
  // Looks the Name index up in the vertex's own values when it is unset.
  void bindProperties(const qk::ActualProperties& own);

 protected:
  const char* className() const override { return "DiskIconView"; }

 private:
  // The vertex's own Name, or null.
  const qk::Placed<qk::Name>* findName(const qk::ActualProperties* own);

  std::uint32_t nameIndex_ = unset;
  static constexpr std::uint32_t unset = 0xFFFFFFFF;
};

}  // namespace filesy
