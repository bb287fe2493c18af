#pragma once
// DiskGraphView_: the graph view that draws one diagram canvas into a memory back buffer. It
// puts an information overlay into the picture's corner, announces selection changes to the
// main window, and turns dropping a folder edge's parent end onto another folder into a move
// of the folder on disk.
#include <string>
#include <vector>

#include "graphview/wx/WxView.h"

namespace qk {
class Edge;
class Vertex;
}  // namespace qk
class DiskGraphView;
struct DriveRecord;

class DiskGraphView_ : public qk::WxView {
 public:
  // Over the store's view-level formal sets, with the diagram's settings.
  explicit DiskGraphView_(DiskGraphView& canvas);

  void beginDraw(qk::Rectangle& rectangle) override;
  void selectionChanged() override;
  // Refused while a scan or search of the drive runs, onto the folder itself, its parent or
  // a folder inside it; otherwise the answer of the move on disk.
  bool canChangeFirstVertex(const qk::ViewEntry& edgeEntry, qk::Vertex* vertex) override;
  void firstVertexChanged(qk::Edge* newEdge, qk::Vertex* oldFirst) override;

  // Moves the folder into the new parent on disk; true when the move succeeded.
  bool moveFolderOnDisk(qk::Vertex* folder, qk::Vertex* newParent);
  // Moves the source folder into the destination folder; on success registers the three
  // own changes (source's parent, destination, the moved folder's new path).
  bool shellMoveFolder(const std::wstring& source, const std::wstring& destination);

  // Set Unfaded (the view-level indices given) along the selection's paths from the root, or
  // on the selection's shown subtrees, bringing each vertex to the front.
  void unfadePaths(const EntryList& vertices, const EntryList& edges, std::uint64_t vertexIndex,
                   std::uint64_t edgeIndex);
  void unfadeSubtrees(const EntryList& vertices, const EntryList& edges, std::uint64_t vertexIndex,
                      std::uint64_t edgeIndex);
  void unfadeSubtree(qk::Vertex* vertex, std::uint64_t vertexIndex, std::uint64_t edgeIndex);

  // The overlay's three lines: the drive's trash items and size, the number of folders shown.
  std::vector<std::wstring> overlayLines() const;

 private:
  // Sets the element's Unfaded; false when it was already set (or there is none).
  bool unfadeVertex(qk::Vertex* vertex, std::uint64_t index);
  bool unfadeEdge(qk::Edge* edge, std::uint64_t index);
  void unfadeChain(const std::vector<qk::Vertex*>& vertices, const std::vector<qk::Edge*>& edges,
                   std::uint64_t vertexIndex, std::uint64_t edgeIndex);

  DiskGraphView& canvas_;
  DriveRecord* driveRecord_;
};
