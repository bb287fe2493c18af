/*
 * Selects found folders in the diagram in two passes. take() selects a shown folder at once, but
 * one it has to add is only remembered, because it can't be selected until the renderer has an
 * entry for it. finish() therefore has to run once after the last take().
 */
#include "search/DiagramSelection.h"

#include "search/SearchHost.h"
#include "search/SearchRun.h"

namespace {

constexpr std::uint64_t selectionTickEvery = 50;

}  // namespace

DiagramSelection::DiagramSelection(SearchDiagram* diagram, qk::Vertex* root, qk::Graph* graph,
                                   std::uint64_t hiddenIndex, bool mayAdd)
    : diagram_(diagram), root_(root), graph_(graph), hiddenIndex_(hiddenIndex), mayAdd_(mayAdd) {}

void DiagramSelection::take(qk::Vertex* folder) {
  if (diagram_ == nullptr) return;
  if (diagram_->shows(folder)) {
    if (diagram_->select(folder)) selectionChanged = true;
    return;
  }
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  if (!mayAdd_ || !addablePath(folder, root_, graph_, hiddenIndex_, vertices, edges)) return;
  remembered_.push_back(folder);
  qk::Vertex* first = diagram_->addPath(edges);
  if (first == nullptr) return;
  added = true;
  bool from = false;
  for (qk::Vertex* onPath : vertices) {
    // Only the part of the path from addPath's answer on is new: for root, A, B, C with first at
    // B, just B and C are recorded. The set keeps folders shared by several paths from being
    // listed twice.
    from = from || onPath == first;
    if (from && addedSet_.insert(onPath).second) addedFolders_.push_back(onPath);
  }
}

void DiagramSelection::finish(const std::function<void(const std::wstring&)>& status,
                              const std::function<void()>& tick, std::uint64_t handled) {
  if (diagram_ == nullptr) return;
  if (added) {
    status(L"Updating vertex sequence");
    status(L"Setting vertex views");
    diagram_->showAdded(addedFolders_);
  }
  status(L"Selecting vertices");
  for (qk::Vertex* folder : remembered_) {
    // With 120 already handled, the first tick comes at the 30th remembered folder.
    if (++handled % selectionTickEvery == 0) tick();
    // A remembered folder the diagram still does not show is left out, not an error.
    if (diagram_->shows(folder) && diagram_->select(folder)) selectionChanged = true;
  }
  if (!selectionChanged) return;
  if (added) {
    status(L"Preparing diagram");
    diagram_->arrange();
  }
  tick();
}
