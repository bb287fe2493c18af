#pragma once
// DiagramMenus: the context menus of the diagram: the disk menu of the root, the folder menu,
// the "Show Subfolders" submenu, and what each chosen item does. Menus read the disk graph, so
// they are built under the diagram mutex; it is released before the popup waits for the user.
// Owned by its DiskGraphView.
#include <vector>

namespace qk {
class Vertex;
}
class DiagramHost;
class DiskGraphView;
class wxContextMenuEvent;
class wxMenu;
class wxPoint;

class DiagramMenus {
 public:
  enum MenuCommand {
    recycleFolder = 6041, deleteFolder = 6043, expandFolder = 6046, collapseFolder = 6047, hideFolder = 6048,
    rescanFolder = 6051, selectPath = 6058, selectSubtree = 6059, findAndSelect = 6060, findDupFiles = 6062,
    openInExplorerCommand = 6063, firstCandidate = 6070, showAll = 7071, showThreeLargest = 7072
  };
  static constexpr int maxCandidateItems = 1000;
  // Answers a context menu in place of the user: the chosen id, wxID_NONE for none.
  using MenuChooser = int (*)(wxMenu& menu);

  DiagramMenus(DiskGraphView& canvas, DiagramHost& host);
  DiagramMenus(const DiagramMenus&) = delete;
  DiagramMenus& operator=(const DiagramMenus&) = delete;

  void onContextMenu(wxContextMenuEvent& event);
  // The context menu of the folder under the window point, built under the diagram mutex;
  // null when no folder is there. Sets currentFolder. std::logic_error "Property does not
  // exist" when the folder's values lack its Name.
  wxMenu* contextMenuAt(const wxPoint& windowPoint);
  void buildDiskMenu(wxMenu& menu, qk::Vertex* root);
  void buildFolderMenu(wxMenu& menu, qk::Vertex* folder);
  // Appends "Show Subfolders" and a separator when the folder has children that are not
  // shown (at most 1000 items; subfolderCandidates holds them, largest first); false when
  // there is no submenu.
  bool buildShowSubfoldersMenu(wxMenu& menu, qk::Vertex* folder);
  // Carries out a context-menu choice for currentFolder (wxID_NONE: nothing).
  void runMenuCommand(int id);
  // Extend the selection by the path from the root to currentFolder (root excluded), or by
  // currentFolder's shown subtree; fading, notice, repaint.
  void selectPathToCurrentFolder();
  void selectSubtreeOfCurrentFolder();
  // Changed on the update scan's thread too (DiskGraphView::removingFolder): use it under
  // the diagram mutex.
  std::vector<qk::Vertex*>& subfolderCandidates() { return subfolderCandidates_; }

  // Who answers the popup (null: the user).
  void setMenuChooser(MenuChooser chooser);

 private:
  void popupMenuAt(const wxPoint& windowPoint);
  // Makes the vertex the current folder for a menu; whether the drive's scan is idle.
  bool beginMenu(qk::Vertex* vertex);
  void applyFadingNow();

  DiskGraphView& canvas_;
  DiagramHost& host_;
  std::vector<qk::Vertex*> subfolderCandidates_;
  MenuChooser menuChooser_ = nullptr;
};
