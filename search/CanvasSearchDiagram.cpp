/*
 * Carries a search's diagram steps over to the main thread and hands their answers back to the
 * calling thread. Each step is a small closure run through onMainThread, with a fallback answer
 * for the case that the search's slot is shut first. The steps that look into the renderer take
 * the canvas's mutex and treat a missing renderer as a diagram that shows nothing.
 */
#include "search/CanvasSearchDiagram.h"

#include <memory>

#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "graph/Subgraph.h"
#include "search/MainThreadSearchHost.h"

namespace {

// Runs the step on the main thread and answers its result, or `withdrawn` when the step was
// withdrawn before it ran. The answer is kept in shared storage: a withdrawn request never
// runs, and one that ran has stored its answer before the caller is woken.
template <class T, class Step>
T onMainThread(const std::atomic<char>& shut, T withdrawn, Step step) {
  // Starts out as the withdrawn answer, so a step that never runs needs no extra signal. The
  // closure holds its own reference to the storage.
  auto answer = std::make_shared<std::atomic<T>>(withdrawn);
  callOnMainThread(
      [answer, step] {
        answer->store(step());
        return 0;
      },
      shut, 0);
  return answer->load();
}

}  // namespace

CanvasSearchDiagram::CanvasSearchDiagram(DiskGraphView& canvas, const std::atomic<char>& shut)
    : canvas_(canvas), shut_(shut) {}

std::recursive_mutex& CanvasSearchDiagram::mutex() { return canvas_.mutex(); }

qk::Graph* CanvasSearchDiagram::shownGraph() {
  DiskGraphView* canvas = &canvas_;
  return onMainThread<qk::Graph*>(shut_, nullptr, [canvas]() -> qk::Graph* {
    std::lock_guard<std::recursive_mutex> lock(canvas->mutex());
    return canvas->subgraph();
  });
}

bool CanvasSearchDiagram::shows(qk::Vertex* folder) {
  DiskGraphView* canvas = &canvas_;
  return onMainThread<bool>(shut_, false, [canvas, folder] {
    std::lock_guard<std::recursive_mutex> lock(canvas->mutex());
    DiskGraphView_* view = canvas->renderer();
    return view != nullptr && view->vertexMap().count(folder) != 0;
  });
}

bool CanvasSearchDiagram::select(qk::Vertex* folder) {
  DiskGraphView* canvas = &canvas_;
  qk::Vertex** first = &firstSelected_;
  return onMainThread<bool>(shut_, false, [canvas, folder, first] {
    std::lock_guard<std::recursive_mutex> lock(canvas->mutex());
    DiskGraphView_* view = canvas->renderer();
    // Tested again although callers ask shows() first: the two are separate main-thread steps, and
    // the mutex is free between them.
    if (view == nullptr || view->vertexMap().count(folder) == 0) return false;
    qk::ViewEntry& entry = view->vertexEntry(folder);
    // A folder that is already selected answers false, so the caller doesn't count it as a change
    // of the selection.
    if (view->selection().isVertexSelected(entry) || !view->selection().selectVertex(entry, true)) return false;
    if (*first == nullptr) *first = folder;
    return true;
  });
}

qk::Vertex* CanvasSearchDiagram::addPath(const std::vector<qk::Edge*>& edges) {
  DiskGraphView* canvas = &canvas_;
  return onMainThread<qk::Vertex*>(shut_, nullptr, [canvas, edges] { return canvas->addPath(edges); });
}

void CanvasSearchDiagram::showAdded(const std::vector<qk::Vertex*>& added) {
  DiskGraphView* canvas = &canvas_;
  onMainThread<bool>(shut_, false, [canvas, added] {
    std::lock_guard<std::recursive_mutex> lock(canvas->mutex());
    DiskGraphView_* view = canvas->renderer();
    if (view == nullptr) return false;
    // Must come before the look-ups below, which pass over an added folder that has no view entry
    // yet.
    view->update();
    // Measured once, after the update, so all added folders are sized against the same value.
    const std::uint64_t largest = canvas->folderIcons().maxChildSize();
    for (qk::Vertex* folder : added)
      if (view->vertexMap().count(folder) != 0) canvas->folderIcons().setFolderView(folder, largest);
    return true;
  });
}

void CanvasSearchDiagram::arrange() {
  DiskGraphView* canvas = &canvas_;
  onMainThread<bool>(shut_, false, [canvas] {
    canvas->placement().arrange(false);
    return true;
  });
}
