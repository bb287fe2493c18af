#pragma once
// DiagramFolderOps: the diagram's folder operations: hiding, deleting and recycling through
// the shell, the rescan of one folder, expanding and collapsing, and opening a folder in the
// file manager. Owned by its DiskGraphView; runs on the main thread, and every change of the
// disk graph and the diagram is made under the diagram mutex.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/shell/ShellFileOperations.h"

namespace qk {
class Vertex;
}
class DiagramHost;
class DiskGraphView;
class wxCommandEvent;

class DiagramFolderOps {
 public:
  // The shell call that deletes and recycles.
  using ShellOperation = int (*)(SHFILEOPSTRUCTW* operation);

  DiagramFolderOps(DiskGraphView& canvas, DiagramHost& host);
  DiagramFolderOps(const DiagramFolderOps&) = delete;
  DiagramFolderOps& operator=(const DiagramFolderOps&) = delete;

  // Sets the folder's own Hidden value.
  void setHidden(qk::Vertex* folder, bool hidden);
  // Hides the selected folders (never the root) and lists them in the page's Unhide menu.
  void hideSelected();
  // Hides the folder in the event's client data (null: nothing).
  void hideCurrentFolder(wxCommandEvent& event);
  // Deletes or recycles the selected folders through the shell, then takes them out of the
  // diagram and the disk graph and lowers their ancestors' sizes. Nothing while the update
  // scan runs; the root is skipped; one question from two folders on, a progress dialog from
  // 31 on. A folder the shell did not remove is marked not up to date.
  void removeSelected(bool recycle);
  // The same for currentFolder (never the root); the shell asks.
  void removeCurrentFolder(bool recycle);
  // One shell delete (recycle: to the trash; single: the shell asks). True when the folder
  // counts as removed: done (its parent then goes to the own-change register) or not found.
  bool shellRemoveFolder(const std::wstring& path, bool recycle, bool single);
  // Marks currentFolder for rescanning with raised priorities and starts the update scan;
  // nothing while it runs.
  void rescanCurrentFolder();
  // Shows more children of currentFolder up to `width`, forgetting its collapse; or hides
  // its shown children and remembers the collapse.
  void expandCurrentFolder();
  void collapseCurrentFolder();
  // Opens the folder in the event's client data in the file manager.
  void openInExplorer(wxCommandEvent& event);
  // Command events 6041 and 6043 whose client data is the folder (null: nothing).
  void onRecycleCurrentFolder(wxCommandEvent& event);
  void onDeleteCurrentFolder(wxCommandEvent& event);

  // The shell call of shellRemoveFolder (null: the platform layer's).
  void setShellOperation(ShellOperation operation);

 private:
  enum class Removal { removed, aborted, failed };
  Removal shellRemove(const std::wstring& path, bool recycle, bool single);
  bool hideOne(qk::Vertex* folder);
  void appendToHiddenMenu();
  // Takes a removed folder out of the diagram and the graph and lowers its ancestors'
  // sizes by total; path: the root down to the folder.
  void dropRemovedFolder(qk::Vertex* folder, const std::vector<qk::Vertex*>& path, std::uint64_t total);
  // The diagram after removals: the selection-changed notice when asked or when the number
  // of selected folders is no longer selectedBefore.
  void removalDone(std::size_t selectedBefore, bool notify);

  DiskGraphView& canvas_;
  DiagramHost& host_;
  ShellOperation shellOperation_ = nullptr;
};
