#pragma once
// DiagramFolderIcons: the folder icon and colour rule of the diagram. A folder's icon grows
// with its total against the root's largest child; it is red for own files grown past a
// threshold within the recent period, green for a recent modification, blue otherwise.
// Owned by its DiskGraphView; views are given under the diagram mutex.
#include <cstdint>

#include "platform/base/Types.h"

namespace qk {
class Vertex;
}
class DiagramHost;
class DiskGraphView;

class DiagramFolderIcons {
 public:
  // The current time as a file time.
  using Clock = FILETIME (*)();

  DiagramFolderIcons(DiskGraphView& canvas, DiagramHost& host);
  DiagramFolderIcons(const DiagramFolderIcons&) = delete;
  DiagramFolderIcons& operator=(const DiagramFolderIcons&) = delete;

  void setFolderView(qk::Vertex* folder, std::uint64_t largest);
  std::uint64_t maxChildSize();
  void updateFolderViews();

  // The clock the colour rule reads (null: the system's).
  void setClock(Clock clock);
  FILETIME now() const;

 private:
  DiskGraphView& canvas_;
  DiagramHost& host_;
  Clock clock_ = nullptr;
};
