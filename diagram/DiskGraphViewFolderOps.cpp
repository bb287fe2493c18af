// The diagram's folder operations: hiding, deleting and recycling through the shell, the
// rescan of one folder, expanding and collapsing, and opening a folder in the file manager.
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include <wx/gauge.h>

#include "diagram/DeletionProgressDialog.h"
#include "diagram/DiagramHost.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/DiskPanel.h"
#include "disk/DiskPaths.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/ProductProperties.h"
#include "framework/GuiHelpers.h"
#include "framework/LogPosting.h"
#include "framework/MainFrame.h"
#include "framework/MessageBox.h"
#include "framework/Stopwatch.h"
#include "graph/ActualProperties.h"
#include "graph/Edge.h"
#include "graph/FileSystemProperties.h"
#include "graph/Subgraph.h"
#include "lowlevel/ProcessHandle.h"
#include "platform/WinError.h"

namespace {
constexpr std::uint64_t folderOpsBytesPerMB = 1048576;
// From this many folders on, removeSelected shows a progress dialog: 30 run without one, 31 with
// it.
constexpr std::size_t progressFrom = 31;

// Null means the real shell function. shellRemove loads the pointer once, so its null check and
// its call see the same value even if another thread stores a new one.
std::atomic<DiskGraphView::ShellOperation> shellOperation{nullptr};

// Returns a reference into the vertex's own properties, so a set() on the result changes the
// vertex itself.
template <class P>
qk::Placed<P>& ownValue(qk::Vertex* vertex, std::uint64_t index) {
  return vertex->ownProperties()->at<P>(index);
}

wxString exceptionText(const std::exception& error) { return wxString::FromUTF8(error.what()); }

// The folder a command event carries as its client data.
qk::Vertex* eventFolder(wxCommandEvent& event) { return static_cast<qk::Vertex*>(event.GetClientData()); }
}  // namespace

// Passing null brings back SHFileOperationW.
void DiskGraphView::setShellOperationForTests(ShellOperation operation) { shellOperation.store(operation); }

// hideOne calls this after the folder has left the diagram, so the flag is written to the vertex
// and not to a renderer entry.
void DiskGraphView::setHidden(qk::Vertex* folder, bool hidden) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ownValue<Hidden>(folder, host_.globalData().propertyIndex[GlobalData::vertexHidden]).set(hidden);
}

// Takes the folder out of the diagram, flags it and lists it in hiddenFolders_ once; false means
// it was listed already. The renderer is not updated here: callers do that once, after their last
// folder.
bool DiskGraphView::hideOne(qk::Vertex* folder) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  removeFromDiagram(folder);
  setHidden(folder, true);
  if (std::find(hiddenFolders_.begin(), hiddenFolders_.end(), folder) != hiddenFolders_.end()) return false;
  hiddenFolders_.push_back(folder);
  return true;
}

// Does nothing when the view's parent is not a DiskPanel.
void DiskGraphView::appendToHiddenMenu() {
  if (auto* panel = dynamic_cast<DiskPanel*>(GetParent())) panel->appendHiddenMenuItems();
}

// Hides the selected folders in one locked block and does the user-visible part after it: error
// boxes, menu, selection notice and scrollbars. No message box is open while the mutex is held by
// this method.
void DiskGraphView::hideSelected() {
  if (renderer_ == nullptr || driveRecord_ == nullptr) return;
  std::vector<wxString> errors;
  bool selectionShrank = false;
  {
    // The copy of the selection and the hiding under one lock: an update scan's removal frees
    // selected folders and their entries in between otherwise. The boxes come after it.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Works on a copy, because hiding a folder can take its entry out of the very list that would
    // be walked.
    std::vector<qk::Vertex*> folders;
    for (const qk::ViewEntry* entry : renderer_->selection().selectedVertices()) folders.push_back(entry->vertex());
    for (qk::Vertex* folder : folders) {
      // The drive's root is left visible even when it is selected.
      if (folder == driveRecord_->rootVertex) continue;
      // Caught per folder, so one that cannot be hidden does not stop the others.
      try {
        hideOne(folder);
      } catch (const std::exception& error) {
        errors.push_back(exceptionText(error));
      }
    }
    renderer_->update();
    // Compared with the copied count: of three selected folders, one of them the root, only the
    // root remains, and 1 differs from 3. With just the root selected nothing changes and no
    // notice is sent.
    selectionShrank = renderer_->selection().selectedVertices().size() != folders.size();
  }
  for (const wxString& error : errors) showMessageBox(error, "Hide Selected Error", wxOK, nullptr);
  appendToHiddenMenu();
  // The hidden folders left the selection: the panes follow what is still selected.
  if (selectionShrank) renderer_->selectionChanged();
  updateScrollbars(nullptr);
  Refresh();
}

// Hides the folder carried by the event, whether or not it is selected, and makes it the current
// one.
void DiskGraphView::hideCurrentFolder(wxCommandEvent& event) {
  if (renderer_ == nullptr) return;
  try {
    bool selectionChanged = false;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      currentFolder_ = eventFolder(event);
      if (currentFolder_ == nullptr) return;
      // Counted before the hiding, so the panes are told only if the selection really changed.
      const std::size_t selected = renderer_->selection().selectedVertices().size();
      hideOne(currentFolder_);
      renderer_->update();
      selectionChanged = renderer_->selection().selectedVertices().size() != selected;
    }
    // From here on the lock is released, so the menu, the panes and a possible error box do not
    // run under it.
    appendToHiddenMenu();
    if (selectionChanged) renderer_->selectionChanged();
    updateScrollbars(nullptr);
    Refresh();
  } catch (const std::exception& error) {
    showMessageBox(exceptionText(error), "Error", wxOK, nullptr);
  }
}

// Runs one shell delete and reduces its outcome to removed, aborted or failed. removeSelected and
// removeCurrentFolder take no lock around the call, because the shell may stop to ask the user.
DiskGraphView::Removal DiskGraphView::shellRemove(const std::wstring& path, bool recycle, bool single) {
  // The path and the second zero that ends the shell's list; no fixed buffer, so a long path
  // is passed whole.
  std::wstring list = path;
  list.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  // The structure only points at the text, so list must live until the shell call returns.
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  // With single set, the shell's confirmation is not switched off; for several folders
  // removeSelected has asked once already, so it is suppressed. FOF_ALLOWUNDO is what sends the
  // folder to the Recycle Bin instead of deleting it.
  operation.fFlags = static_cast<FILEOP_FLAGS>((single ? 0 : FOF_NOCONFIRMATION) | (recycle ? FOF_ALLOWUNDO : 0));
  const ShellOperation fake = shellOperation.load();
  const int result = fake != nullptr ? fake(&operation) : SHFileOperationW(&operation);
  // A zero result is not enough: the shell also returns it when the user cancelled, and then sets
  // fAnyOperationsAborted.
  if (result == 0 && !operation.fAnyOperationsAborted) {
    host_.globalData().addIgnoreOnce(path, true);
    return Removal::removed;
  }
  if (result == 0) return Removal::aborted;
  // A folder that is already gone counts as removed, so the diagram drops it too. This case does
  // not reach addIgnoreOnce.
  return result == ERROR_FILE_NOT_FOUND ? Removal::removed : Removal::failed;
}

// For callers that need only yes or no: aborted and failed both become false.
bool DiskGraphView::shellRemoveFolder(const std::wstring& path, bool recycle, bool single) {
  return shellRemove(path, recycle, single) == Removal::removed;
}

// Takes a folder that is gone from the disk out of the diagram and the graph, then corrects its
// ancestors. The path runs from the root to the folder itself, and total is the folder's size;
// both must be fetched before the call, since the vertex does not survive it.
void DiskGraphView::dropRemovedFolder(qk::Vertex* folder, const std::vector<qk::Vertex*>& path, std::uint64_t total) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  GlobalData& data = host_.globalData();
  removeFromDiagram(folder);
  // The renderer lets go of the folder's entries before the graph frees the vertices.
  renderer_->update();
  // The pointer would otherwise outlive the vertex freed on the next line.
  if (currentFolder_ == folder) currentFolder_ = nullptr;
  data.removeFolder(*driveRecord_, folder);
  subgraph_->updateIncidenceLists(true);
  renderer_->update();
  // Stops before the last element, which is the removed folder: a path of 4 vertices corrects
  // indexes 0 to 2. An ancestor of 500 that loses 200 becomes 300. The sizes are unsigned, so a
  // total at least as large as the ancestor's gives 0 instead of wrapping.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    auto& subtree = ownValue<filesy::SubtreeSize>(path[i], subtreeSizeIndex_);
    if (subtree.get() == 0) continue;
    // The ancestors' totals lose the folder's; whether they are complete does not change
    // (another folder below them may still be unread).
    subtree.set(subtree.get() > total ? subtree.get() - total : 0);
  }
  // Read after the totals were lowered, because the ancestors' views are set relative to it. The
  // root at index 0 and ancestors that are not drawn are skipped.
  const std::uint64_t largest = maxChildSize();
  for (std::size_t i = 1; i + 1 < path.size(); ++i)
    if (renderer_->vertexMap().count(path[i]) != 0) setFolderView(path[i], largest);
  Refresh();
}

// Closes a removal: refreshes the graph view, tells the panes and adjusts the scrollbars. The
// panes hear of it when notify is set or the number of selected folders differs from
// selectedBefore. They are called after the lock is released.
void DiskGraphView::removalDone(std::size_t selectedBefore, bool notify) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    subgraph_->updateIncidenceLists(true);
    renderer_->update();
  }
  if (notify || renderer_->selection().selectedVertices().size() != selectedBefore) renderer_->selectionChanged();
  updateScrollbars(nullptr);
  Refresh();
}

// Removes the selected folders one by one, dropping each from the diagram as soon as the shell
// reports success. It refuses to start while an update scan runs, since both change the graph.
void DiskGraphView::removeSelected(bool recycle) {
  if (driveRecord_ == nullptr || renderer_ == nullptr || subgraph_ == nullptr || !driveRecord_->updateScan.isIdle())
    return;
  // Includes the root if that is selected, because removalDone compares it with the full
  // selection.
  const std::size_t selectedBefore = renderer_->selection().selectedVertices().size();
  // The drive's root is never removed: it is left out before counting, so the question and the
  // shell's flags are those of the selection without it.
  std::vector<qk::Vertex*> folders;
  for (const qk::ViewEntry* entry : renderer_->selection().selectedVertices())
    if (entry->vertex() != driveRecord_->rootVertex) folders.push_back(entry->vertex());
  const std::size_t count = folders.size();
  // A single folder is confirmed by the shell, two or more by one question here, so the user is
  // asked in one place or the other.
  if (count == 0 || (count >= 2 && confirmDeleteFolders(count, recycle, this) != wxYES)) return;
  std::unique_ptr<DeletionProgressDialog> dialog;
  if (count >= progressFrom) {
    MainFrame* frame = host_.mainFrame();
    dialog = std::make_unique<DeletionProgressDialog>(frame != nullptr ? static_cast<wxWindow*>(frame) : this);
    dialog->Centre();
    dialog->Show();
    // Paints the dialog now; the loop below keeps this thread busy.
    dialog->Update();
    dialog->gauge->SetRange(static_cast<int>(count));
  }
  stopwatch watch;
  std::size_t removed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (dialog) dialog->gauge->SetValue(static_cast<int>(i));
    qk::Vertex* folder = folders[i];
    // An exception ends only this folder's turn; the loop goes on with the next.
    try {
      // Earlier turns change the subgraph, so the folder must still be in it before its path is
      // built.
      if (!subgraph_->containsVertex(folder)) continue;
      std::wstring name, path;
      std::vector<qk::Vertex*> vertices;
      std::vector<qk::Edge*> edges;
      if (!getFullPath(folder, driveRecord_->rootVertex, subgraph_, name, path, vertices, edges)) continue;
      // Read while the vertex still exists; dropRemovedFolder frees it and needs the number for
      // the ancestors.
      const std::uint64_t folderTotal = total(folder);
      const Removal removal = shellRemove(path, recycle, count == 1);
      // An aborted removal matches neither branch: the folder stays as it is and the loop
      // continues.
      if (removal == Removal::removed) {
        dropRemovedFolder(folder, vertices, folderTotal);
        ++removed;
      } else if (removal == Removal::failed) {
        // Part of it may be gone: the next update scan corrects the sizes.
        markNotUpToDate(folder, false);
      }
    } catch (const std::exception& error) {
      showMessageBox(exceptionText(error), "Error", wxOK, nullptr);
    }
  }
  // With nothing removed, the diagram needs no update and nothing is logged.
  if (removed == 0) return;
  if (watch.seconds() > 0.1f) {
    host_.logVerbose(recycle ? wxString::Format("Moving %zu folder(s) to Recycle Bin took %g seconds", count,
                                                watch.seconds())
                             : wxString::Format("Deleting %zu folder(s) took %g seconds", count, watch.seconds()));
  }
  stopwatch update;
  removalDone(selectedBefore, false);
  if (update.seconds() > 0.1f) host_.logVerbose(wxString::Format("Diagram update took %g seconds", update.seconds()));
}

// Like removeSelected for the one folder in currentFolder_, but the shell is told it is a single
// folder, so its own confirmation stays on.
void DiskGraphView::removeCurrentFolder(bool recycle) {
  if (driveRecord_ == nullptr || renderer_ == nullptr || subgraph_ == nullptr || !driveRecord_->updateScan.isIdle())
    return;
  qk::Vertex* folder = currentFolder_;
  // The context menu and the command events may carry any folder: the drive's root stays.
  if (folder == nullptr || folder == driveRecord_->rootVertex) return;
  try {
    std::wstring name, path;
    std::vector<qk::Vertex*> vertices;
    std::vector<qk::Edge*> edges;
    if (!getFullPath(folder, driveRecord_->rootVertex, subgraph_, name, path, vertices, edges)) return;
    const std::uint64_t folderTotal = total(folder);
    const Removal removal = shellRemove(path, recycle, true);
    // A failed removal leaves the folder in the diagram but marks it; an aborted one changes
    // nothing.
    if (removal == Removal::failed) markNotUpToDate(folder, false);
    if (removal != Removal::removed) return;
    dropRemovedFolder(folder, vertices, folderTotal);
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      // This refreshes the lists of the whole disk graph; removalDone does the same only for the
      // shown subgraph.
      driveRecord_->graph->updateIncidenceLists(true);
    }
    // With notify set the count plays no part, so 0 is passed.
    removalDone(0, true);
  } catch (const std::exception& error) {
    showMessageBox(exceptionText(error), "Error", wxOK, nullptr);
  }
}

// Marks the folder as out of date and then starts the update scan, in that order, so the mark is
// there when the scan begins. While a scan is already running it does nothing.
void DiskGraphView::rescanCurrentFolder() {
  if (driveRecord_ == nullptr || currentFolder_ == nullptr || !driveRecord_->updateScan.isIdle()) return;
  if (currentFolder_ == driveRecord_->rootVertex)
    host_.logNormal("Prepearing for disk " + htmlEscape(driveRecord_->root) + " full rescan");
  markNotUpToDate(currentFolder_, true);
  Refresh();
  host_.valuesChanged();
  driveRecord_->startUpdateScan();
}

// Shows the current folder's children above the size threshold until width_ of them are drawn,
// then lays the diagram out again.
void DiskGraphView::expandCurrentFolder() {
  if (currentFolder_ == nullptr || subgraph_ == nullptr || renderer_ == nullptr) return;
  std::vector<ChildRecord> records;
  std::size_t shownEdges = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    driveRecord_->graph->updateIncidenceLists(true);
    collectChildren(currentFolder_, records, static_cast<std::uint64_t>(sizeThresholdMB_) * folderOpsBytesPerMB);
    subgraph_->updateIncidenceLists(true);
    if (subgraph_->containsVertex(currentFolder_)) shownEdges = subgraph_->incidentEdges(currentFolder_).size();
  }
  const std::size_t limit = static_cast<std::size_t>(std::max(width_, 0));
  // One of the shown edges leads to the parent, so shownEdges - 1 is the number of children drawn.
  // The test for zero comes first because the unsigned subtraction would wrap; zero also covers a
  // folder that is not in the diagram.
  if (shownEdges < 1 || shownEdges - 1 >= limit) return;
  std::size_t taken = 0;
  for (const ChildRecord& record : records) {
    showFolder(record.child, false);
    // With width_ 5 and 3 shown edges, 2 children are drawn already: the third one added gives 2 +
    // 3 = 5 and ends the loop.
    if (shownEdges - 1 + ++taken >= limit) break;
  }
  collapsedFolders_.erase(currentFolder_);
  arrange(false);
  renderer_->selectionChanged();
}

// Takes the drawn children out of the diagram and remembers the folder in collapsedFolders_ until
// expandCurrentFolder erases it. The other folders keep their places, since no layout follows.
void DiskGraphView::collapseCurrentFolder() {
  if (currentFolder_ == nullptr || subgraph_ == nullptr || renderer_ == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    subgraph_->updateIncidenceLists(true);
    if (!subgraph_->containsVertex(currentFolder_)) return;
    const auto edges = subgraph_->incidentEdges(currentFolder_);
    // A single edge is the one to the parent, so there is nothing to collapse.
    if (edges.size() < 2) return;
    std::vector<qk::Vertex*> children;
    // Edges run from parent to child, so the edge whose second end is this folder is the parent's
    // and is left out. The children are gathered before the first is removed, because removal
    // changes the edges.
    for (qk::Edge* edge : edges)
      if (edge->second() != currentFolder_) children.push_back(edge->second());
    if (!children.empty()) collapsedFolders_.insert(currentFolder_);
    for (qk::Vertex* child : children) removeFromDiagram(child);
    subgraph_->updateIncidenceLists(true);
    renderer_->update();
  }
  renderer_->selectionChanged();
  updateScrollbars(nullptr);
  Refresh();
}

// The path is read under the lock, but the process is started after it is released, so a slow
// start does not hold up other users of the graph.
void DiskGraphView::openInExplorer(wxCommandEvent& event) {
  currentFolder_ = eventFolder(event);
  if (currentFolder_ == nullptr || driveRecord_ == nullptr || subgraph_ == nullptr) return;
  std::wstring name, path;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!getFullPath(currentFolder_, driveRecord_->rootVertex, subgraph_, name, path, vertices, edges)) return;
  }
  try {
    pfz::low::processhandle process;
    process.create(L"explorer " + path);
    process.close();
  } catch (const std::exception& error) {
    showMessageBox(exceptionText(error), "Error", wxOK, nullptr);
  }
}
