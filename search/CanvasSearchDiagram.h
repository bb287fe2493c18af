#pragma once
// CanvasSearchDiagram: a drive page's diagram canvas as the searches use it (SearchDiagram).
// Every step that reads or changes the diagram runs on the main thread: called from a search's
// thread it is queued there (callOnMainThread) and waited for, which the launcher's wait serves
// at once. Once the search's slot is shut (the drive record's teardown) a step not yet carried
// out is withdrawn: the folder counts as not shown and not selected, and nothing is added.
#include <atomic>
#include <mutex>
#include <vector>

#include "search/SearchHost.h"

class DiskGraphView;
namespace qk {
class Vertex;
}  // namespace qk

class CanvasSearchDiagram : public SearchDiagram {
 public:
  // `shut` is the running search's shut flag; the canvas outlives the search's run.
  CanvasSearchDiagram(DiskGraphView& canvas, const std::atomic<char>& shut);

  std::recursive_mutex& mutex() override;
  qk::Graph* shownGraph() override;
  // The renderer has a view entry for the folder.
  bool shows(qk::Vertex* folder) override;
  // Appends a shown folder that is not selected to the renderer's selection.
  bool select(qk::Vertex* folder) override;
  qk::Vertex* addPath(const std::vector<qk::Edge*>& edges) override;
  // The renderer follows the canvas's subgraph; then each added folder gets its folder view,
  // sized by the largest shown child.
  void showAdded(const std::vector<qk::Vertex*>& added) override;
  // Lays the diagram out again (not the first layout).
  void arrange() override;
  // The first folder select() selected; null before. Main thread only.
  qk::Vertex* firstSelected() const { return firstSelected_; }

 private:
  DiskGraphView& canvas_;
  const std::atomic<char>& shut_;
  qk::Vertex* firstSelected_ = nullptr;  // written and read on the main thread
};
