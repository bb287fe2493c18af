// The diagram's folder operations: hiding, deleting and recycling through the shell, the
// rescan of one folder, expanding and collapsing, and opening a folder in the file manager.
#include "diagram/DiagramFolderOps.h"

#include <algorithm>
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
#include "platform/base/WinError.h"

namespace {
constexpr std::uint64_t folderOpsBytesPerMB = 1048576;
// The smallest number of folders for which removeSelected opens the progress dialog.
constexpr std::size_t progressFrom = 31;

// Returns a reference into the folder's own properties, so set() on it changes the graph itself. P
// must be the type stored at that index, and callers that write hold the diagram mutex.
template <class P>
qk::Placed<P>& ownValue(qk::Vertex* vertex, std::uint64_t index) {
  return vertex->ownProperties()->at<P>(index);
}

// The message bytes are read as UTF-8, whatever the system's code page is.
wxString exceptionText(const std::exception& error) { return wxString::FromUTF8(error.what()); }

// The folder a command event carries as its client data.
qk::Vertex* eventFolder(wxCommandEvent& event) { return static_cast<qk::Vertex*>(event.GetClientData()); }
}  // namespace

DiagramFolderOps::DiagramFolderOps(DiskGraphView& canvas, DiagramHost& host) : canvas_(canvas), host_(host) {}

// Passing null brings back SHFileOperationW, because shellRemove tests the pointer at each call.
void DiagramFolderOps::setShellOperation(ShellOperation operation) { shellOperation_ = operation; }

// Takes the mutex itself although hideOne already holds it; this works because the mutex is
// recursive.
void DiagramFolderOps::setHidden(qk::Vertex* folder, bool hidden) {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  ownValue<Hidden>(folder, host_.globalData().schema().propertyIndex[PropertySchema::vertexHidden]).set(hidden);
}

// Takes the folder off the diagram, sets its flag and lists it once: a folder already in the list
// returns false but is still removed and flagged. The caller must run the renderer's update()
// afterwards.
bool DiagramFolderOps::hideOne(qk::Vertex* folder) {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  canvas_.removeFromDiagram(folder);
  setHidden(folder, true);
  if (std::find(canvas_.hiddenFolders().begin(), canvas_.hiddenFolders().end(), folder) !=
      canvas_.hiddenFolders().end())
    return false;
  canvas_.hiddenFolders().push_back(folder);
  return true;
}

// Does nothing when the canvas has a parent other than a DiskPanel.
void DiagramFolderOps::appendToHiddenMenu() {
  if (auto* panel = dynamic_cast<DiskPanel*>(canvas_.GetParent())) panel->appendHiddenMenuItems();
}

void DiagramFolderOps::hideSelected() {
  if (canvas_.renderer() == nullptr || canvas_.driveRecord() == nullptr) return;
  std::vector<wxString> errors;
  bool selectionShrank = false;
  {
    // The copy of the selection and the hiding under one lock: an update scan's removal frees
    // selected folders and their entries in between otherwise. The boxes come after it.
    std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
    std::vector<qk::Vertex*> folders;
    // Vertices are collected before any is hidden, because hiding can take entries out of the
    // selection being walked.
    for (const qk::ViewEntry* entry : canvas_.renderer()->selection().selectedVertices()) folders.push_back(entry->vertex());
    for (qk::Vertex* folder : folders) {
      if (folder == canvas_.driveRecord()->rootVertex) continue;
      // An error is kept for later and the loop goes on, so one folder that fails does not stop
      // the rest.
      try {
        hideOne(folder);
      } catch (const std::exception& error) {
        errors.push_back(exceptionText(error));
      }
    }
    canvas_.renderer()->update();
    // Counted after update(), when hidden folders have left the selection. The root counts on both
    // sides: if it alone was selected, 1 equals 1 and no notice follows.
    selectionShrank = canvas_.renderer()->selection().selectedVertices().size() != folders.size();
  }
  for (const wxString& error : errors) showMessageBox(error, "Hide Selected Error", wxOK, nullptr);
  appendToHiddenMenu();
  // The hidden folders left the selection: the panes follow what is still selected.
  if (selectionShrank) canvas_.renderer()->selectionChanged();
  canvas_.placement().updateScrollbars(nullptr);
  canvas_.Refresh();
}

void DiagramFolderOps::hideCurrentFolder(wxCommandEvent& event) {
  if (canvas_.renderer() == nullptr) return;
  try {
    bool selectionChanged = false;
    {
      std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
      // Stored before the null check, so an event without a folder also clears the current folder.
      canvas_.currentFolder() = eventFolder(event);
      if (canvas_.currentFolder() == nullptr) return;
      // The menu's folder need not be selected. If it is not, the count stays the same and the
      // panes get no notice.
      const std::size_t selected = canvas_.renderer()->selection().selectedVertices().size();
      hideOne(canvas_.currentFolder());
      canvas_.renderer()->update();
      selectionChanged = canvas_.renderer()->selection().selectedVertices().size() != selected;
    }
    appendToHiddenMenu();
    if (selectionChanged) canvas_.renderer()->selectionChanged();
    canvas_.placement().updateScrollbars(nullptr);
    canvas_.Refresh();
  } catch (const std::exception& error) {
    showMessageBox(exceptionText(error), "Error", wxOK, nullptr);
  }
}

// Makes one shell call and sorts its result into three outcomes: removed lets the caller drop the
// folder from the graph, aborted leaves everything as it was, and failed makes the caller mark the
// folder for the next scan.
DiagramFolderOps::Removal DiagramFolderOps::shellRemove(const std::wstring& path, bool recycle, bool single) {
  // The path and the second zero that ends the shell's list; no fixed buffer, so a long path
  // is passed whole.
  std::wstring list = path;
  list.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  // For a single folder the shell puts its own question; for several, removeSelected has already
  // asked once and the shell is kept quiet. FOF_ALLOWUNDO is what turns a delete into a move to
  // the Recycle Bin.
  operation.fFlags = static_cast<FILEOP_FLAGS>((single ? 0 : FOF_NOCONFIRMATION) | (recycle ? FOF_ALLOWUNDO : 0));
  const int result = shellOperation_ != nullptr ? shellOperation_(&operation) : SHFileOperationW(&operation);
  // The shell can return 0 although the user cancelled, so the abort flag must be checked too. The
  // path is registered as the program's own change only after a completed removal.
  if (result == 0 && !operation.fAnyOperationsAborted) {
    host_.globalData().ownChanges().addIgnoreOnce(path, true);
    return Removal::removed;
  }
  if (result == 0) return Removal::aborted;
  // A folder that is already gone counts as removed, so the diagram drops it as well, but no own
  // change is registered for it.
  return result == ERROR_FILE_NOT_FOUND ? Removal::removed : Removal::failed;
}

// Aborted and failed both become false here; callers that must tell them apart use shellRemove.
bool DiagramFolderOps::shellRemoveFolder(const std::wstring& path, bool recycle, bool single) {
  return shellRemove(path, recycle, single) == Removal::removed;
}

// The total must be read before this call, and the folder pointer must not be used after it, since
// the graph frees the vertex on the way. The order is diagram first, then graph, then the
// ancestors' sizes and icons.
void DiagramFolderOps::dropRemovedFolder(qk::Vertex* folder, const std::vector<qk::Vertex*>& path,
                                         std::uint64_t total) {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  GlobalData& data = host_.globalData();
  canvas_.removeFromDiagram(folder);
  // The renderer lets go of the folder's entries before the graph frees the vertices.
  canvas_.renderer()->update();
  // The current folder would otherwise keep pointing at the vertex freed by the next step.
  if (canvas_.currentFolder() == folder) canvas_.currentFolder() = nullptr;
  data.scans().removeFolder(*canvas_.driveRecord(), folder);
  canvas_.subgraph()->updateIncidenceLists(true);
  canvas_.renderer()->update();
  // Stops one short of the end, because the last vertex in path is the folder just freed.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    auto& subtree = ownValue<filesy::SubtreeSize>(path[i], canvas_.subtreeSizeIndex());
    if (subtree.get() == 0) continue;
    // The ancestors' totals lose the folder's; whether they are complete does not change
    // (another folder below them may still be unread).
    subtree.set(subtree.get() > total ? subtree.get() - total : 0);
  }
  // Measured again after the sizes were lowered, since the removed folder may have been in the
  // root's largest child or have been that child.
  const std::uint64_t largest = canvas_.folderIcons().maxChildSize();
  // Starts at 1 to leave out the root, which gets no folder icon, and passes over ancestors that
  // are not shown.
  for (std::size_t i = 1; i + 1 < path.size(); ++i)
    if (canvas_.renderer()->vertexMap().count(path[i]) != 0) canvas_.folderIcons().setFolderView(path[i], largest);
  canvas_.Refresh();
}

// The lists and the renderer are brought up to date first, so the selection count compared below
// is the one after the removals. The notice is sent once this method's lock has been released.
void DiagramFolderOps::removalDone(std::size_t selectedBefore, bool notify) {
  {
    std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
    canvas_.subgraph()->updateIncidenceLists(true);
    canvas_.renderer()->update();
  }
  if (notify || canvas_.renderer()->selection().selectedVertices().size() != selectedBefore) canvas_.renderer()->selectionChanged();
  canvas_.placement().updateScrollbars(nullptr);
  canvas_.Refresh();
}

// Each folder is resolved to a path, removed by the shell and then dropped from the graph before
// the next one starts. The diagram-wide refresh and the selection notice wait until the end.
void DiagramFolderOps::removeSelected(bool recycle) {
  if (canvas_.driveRecord() == nullptr || canvas_.renderer() == nullptr || canvas_.subgraph() == nullptr ||
      !canvas_.driveRecord()->updateScan.isIdle())
    return;
  // Taken from the whole selection, root included, because removalDone compares it with the whole
  // selection afterwards.
  const std::size_t selectedBefore = canvas_.renderer()->selection().selectedVertices().size();
  // The drive's root is never removed: it is left out before counting, so the question and the
  // shell's flags are those of the selection without it.
  std::vector<qk::Vertex*> folders;
  for (const qk::ViewEntry* entry : canvas_.renderer()->selection().selectedVertices())
    if (entry->vertex() != canvas_.driveRecord()->rootVertex) folders.push_back(entry->vertex());
  const std::size_t count = folders.size();
  // One folder goes on without a question here because the shell asks for it. From two on,
  // anything but yes ends the operation before a file is touched.
  if (count == 0 || (count >= 2 && confirmDeleteFolders(count, recycle, &canvas_) != wxYES)) return;
  std::unique_ptr<DeletionProgressDialog> dialog;
  if (count >= progressFrom) {
    MainFrame* frame = host_.mainFrame();
    // Without a main frame the canvas becomes the parent.
    dialog = std::make_unique<DeletionProgressDialog>(frame != nullptr ? static_cast<wxWindow*>(frame) : &canvas_);
    dialog->Centre();
    dialog->Show();
    dialog->Update();
    dialog->gauge->SetRange(static_cast<int>(count));
  }
  stopwatch watch;
  std::size_t removed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The value is the number of folders already handled, so with 40 folders the bar goes from 0
    // to 39.
    if (dialog) dialog->gauge->SetValue(static_cast<int>(i));
    qk::Vertex* folder = folders[i];
    try {
      // A selected folder may lie below one removed earlier in this loop and have left the diagram
      // with it. The check therefore comes before anything is read from the vertex.
      if (!canvas_.subgraph()->containsVertex(folder)) continue;
      std::wstring name, path;
      std::vector<qk::Vertex*> vertices;
      std::vector<qk::Edge*> edges;
      if (!getFullPath(folder, canvas_.driveRecord()->rootVertex, canvas_.subgraph(), name, path, vertices, edges))
        continue;
      // Read now because the vertex no longer exists once dropRemovedFolder has run; the ancestors
      // are lowered by this amount.
      const std::uint64_t folderTotal = canvas_.total(folder);
      // The last argument is true only when this is the sole folder, which matches the question
      // asked above.
      const Removal removal = shellRemove(path, recycle, count == 1);
      // An aborted removal matches neither branch: the folder stays as it is and the loop moves on
      // to the next.
      if (removal == Removal::removed) {
        dropRemovedFolder(folder, vertices, folderTotal);
        ++removed;
      } else if (removal == Removal::failed) {
        // Part of it may be gone: the next update scan corrects the sizes.
        canvas_.markNotUpToDate(folder, false);
      }
    } catch (const std::exception& error) {
      showMessageBox(exceptionText(error), "Error", wxOK, nullptr);
    }
  }
  // With nothing removed, the diagram and the selection need no refresh.
  if (removed == 0) return;
  // Only operations longer than a tenth of a second are logged.
  if (watch.seconds() > 0.1f) {
    host_.logVerbose(recycle ? wxString::Format("Moving %zu folder(s) to Recycle Bin took %g seconds", count,
                                                watch.seconds())
                             : wxString::Format("Deleting %zu folder(s) took %g seconds", count, watch.seconds()));
  }
  stopwatch update;
  // False leaves the notice to the count: the panes are told only if the selection has changed in
  // size.
  removalDone(selectedBefore, false);
  if (update.seconds() > 0.1f) host_.logVerbose(wxString::Format("Diagram update took %g seconds", update.seconds()));
}

// Works on the current folder whether or not it is selected, and passes single as true, so the
// question comes from the shell and not from confirmDeleteFolders.
void DiagramFolderOps::removeCurrentFolder(bool recycle) {
  if (canvas_.driveRecord() == nullptr || canvas_.renderer() == nullptr || canvas_.subgraph() == nullptr ||
      !canvas_.driveRecord()->updateScan.isIdle())
    return;
  qk::Vertex* folder = canvas_.currentFolder();
  // The context menu and the command events may carry any folder: the drive's root stays.
  if (folder == nullptr || folder == canvas_.driveRecord()->rootVertex) return;
  try {
    std::wstring name, path;
    std::vector<qk::Vertex*> vertices;
    std::vector<qk::Edge*> edges;
    if (!getFullPath(folder, canvas_.driveRecord()->rootVertex, canvas_.subgraph(), name, path, vertices, edges))
      return;
    const std::uint64_t folderTotal = canvas_.total(folder);
    const Removal removal = shellRemove(path, recycle, true);
    // A failure marks the folder and then leaves through the next line; an abort leaves without a
    // mark.
    if (removal == Removal::failed) canvas_.markNotUpToDate(folder, false);
    if (removal != Removal::removed) return;
    dropRemovedFolder(folder, vertices, folderTotal);
    {
      // removalDone refreshes only the diagram's subgraph, so the lists of the drive's whole graph
      // are brought up to date here.
      std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
      canvas_.driveRecord()->graph->updateIncidenceLists(true);
    }
    // With notify set the count is not looked at, so 0 is just a filler.
    removalDone(0, true);
  } catch (const std::exception& error) {
    showMessageBox(exceptionText(error), "Error", wxOK, nullptr);
  }
}

void DiagramFolderOps::rescanCurrentFolder() {
  if (canvas_.driveRecord() == nullptr || canvas_.currentFolder() == nullptr ||
      !canvas_.driveRecord()->updateScan.isIdle())
    return;
  if (canvas_.currentFolder() == canvas_.driveRecord()->rootVertex)
    host_.logNormal("Prepearing for disk " + htmlEscape(canvas_.driveRecord()->root) + " full rescan");
  // The mark has to be in place before startUpdateScan below, because it is what asks for this
  // folder to be read again.
  canvas_.markNotUpToDate(canvas_.currentFolder(), true);
  canvas_.Refresh();
  host_.valuesChanged();
  canvas_.driveRecord()->startUpdateScan();
}

// The children are collected under the lock and then shown one by one until the folder has as many
// as the limit allows. The collapse mark is cleared only if the limit leaves room.
void DiagramFolderOps::expandCurrentFolder() {
  if (canvas_.currentFolder() == nullptr || canvas_.subgraph() == nullptr || canvas_.renderer() == nullptr) return;
  std::vector<DiskGraphView::ChildRecord> records;
  std::size_t shownEdges = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
    canvas_.driveRecord()->graph->updateIncidenceLists(true);
    // The threshold is kept in megabytes and is passed on in bytes.
    canvas_.collectChildren(canvas_.currentFolder(), records,
                            static_cast<std::uint64_t>(canvas_.sizeThresholdMB()) * folderOpsBytesPerMB);
    canvas_.subgraph()->updateIncidenceLists(true);
    if (canvas_.subgraph()->containsVertex(canvas_.currentFolder()))
      shownEdges = canvas_.subgraph()->incidentEdges(canvas_.currentFolder()).size();
  }
  // A negative width becomes 0, which lets no child through.
  const std::size_t limit = static_cast<std::size_t>(std::max(canvas_.width(), 0));
  // One edge is taken as the link to the parent, so the rest are children already shown. No edges
  // means the folder is not in the diagram or stands alone, and nothing is expanded.
  if (shownEdges < 1 || shownEdges - 1 >= limit) return;
  std::size_t taken = 0;
  for (const DiskGraphView::ChildRecord& record : records) {
    canvas_.showFolder(record.child, false);
    // With 4 edges and a limit of 10, 3 children are already shown, so the loop ends after 7 more.
    // Records are used in the order collectChildren left them.
    if (shownEdges - 1 + ++taken >= limit) break;
  }
  canvas_.collapsedFolders().erase(canvas_.currentFolder());
  canvas_.placement().arrange(false);
  canvas_.renderer()->selectionChanged();
}

// Takes the shown children off the diagram only; neither their Hidden value nor the hidden list is
// touched, so they do not count as hidden folders.
void DiagramFolderOps::collapseCurrentFolder() {
  if (canvas_.currentFolder() == nullptr || canvas_.subgraph() == nullptr || canvas_.renderer() == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
    canvas_.subgraph()->updateIncidenceLists(true);
    if (!canvas_.subgraph()->containsVertex(canvas_.currentFolder())) return;
    const auto edges = canvas_.subgraph()->incidentEdges(canvas_.currentFolder());
    // A single edge is taken as the link to the parent, which leaves nothing to collapse.
    if (edges.size() < 2) return;
    std::vector<qk::Vertex*> children;
    // The edge from the parent has this folder as its second end and is skipped. The children are
    // gathered before the removals, which change the edges.
    for (qk::Edge* edge : edges)
      if (edge->second() != canvas_.currentFolder()) children.push_back(edge->second());
    if (!children.empty()) canvas_.collapsedFolders().insert(canvas_.currentFolder());
    for (qk::Vertex* child : children) canvas_.removeFromDiagram(child);
    canvas_.subgraph()->updateIncidenceLists(true);
    canvas_.renderer()->update();
  }
  // Sent after the lock is released and without comparing counts, unlike in the hiding methods.
  canvas_.renderer()->selectionChanged();
  canvas_.placement().updateScrollbars(nullptr);
  canvas_.Refresh();
}

void DiagramFolderOps::openInExplorer(wxCommandEvent& event) {
  canvas_.currentFolder() = eventFolder(event);
  if (canvas_.currentFolder() == nullptr || canvas_.driveRecord() == nullptr || canvas_.subgraph() == nullptr) return;
  std::wstring name, path;
  std::vector<qk::Vertex*> vertices;
  std::vector<qk::Edge*> edges;
  {
    // The lock covers only the building of the path; the process is started from the copied string
    // after it is released.
    std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
    if (!getFullPath(canvas_.currentFolder(), canvas_.driveRecord()->rootVertex, canvas_.subgraph(), name, path,
                     vertices, edges))
      return;
  }
  // If the process cannot be started, the exception ends in a message box and the diagram stays
  // unchanged.
  try {
    pfz::low::processhandle process;
    process.create(L"explorer " + path);
    process.close();
  } catch (const std::exception& error) {
    showMessageBox(exceptionText(error), "Error", wxOK, nullptr);
  }
}

// removeCurrentFolder takes its folder from the canvas, so the event's folder is stored there
// first; a null one clears it and ends here.
void DiagramFolderOps::onRecycleCurrentFolder(wxCommandEvent& event) {
  canvas_.currentFolder() = static_cast<qk::Vertex*>(event.GetClientData());
  if (canvas_.currentFolder() != nullptr) removeCurrentFolder(true);
}

// Differs from the recycle handler only in passing false, which leaves out FOF_ALLOWUNDO and so
// asks for a permanent delete.
void DiagramFolderOps::onDeleteCurrentFolder(wxCommandEvent& event) {
  canvas_.currentFolder() = static_cast<qk::Vertex*>(event.GetClientData());
  if (canvas_.currentFolder() != nullptr) removeCurrentFolder(false);
}
