#pragma once
// KestrixMainFrame: the GUI program's main window. The docking manager arranges the Output
// notebook, the disk notebook, the contents pane and the properties pane; the frame keeps
// the built-in layouts (perspectives) and knows which pane is active. It reaches the panes
// only through their links (PaneLinks.h), made by the installed builders; a pane without a
// builder is a placeholder panel.
//
// The frame's concerns live in separate files: panes and layouts (KestrixMainFrame.cpp),
// menus, tool bars and keys (KestrixMainFrameMenus.cpp), commands and update-UI
// (KestrixMainFrameCommands.cpp) and the diagram's events (KestrixMainFrameEvents.cpp).
// Commands act on the drive of the disk notebook's selected page; with no such page, or a page
// without a diagram, they do nothing.
#include <memory>
#include <vector>

#include <wx/accel.h>
#include <wx/event.h>
#include <wx/aui/auibook.h>

#include "app/UpdateUiRules.h"
#include "framework/MainFrame.h"

class DiagramLink;
class DiskNotebookLink;
class DiskPageLink;
class SelectionPaneLink;

class KestrixMainFrame : public MainFrame {
 public:
  KestrixMainFrame(const wxString& title, const wxPoint& position, const wxSize& size, bool verbose, bool hasMenu);
  // Stops the change listener before any pane goes.
  ~KestrixMainFrame() override;

  void createHomeMenu() override;
  void createEditMenu() override;
  void createViewMenu() override;
  void createDiagramMenu() override;
  void createPerspectives() override;
  void createViewToolBar() override;
  // Id 7037 attaches the menu bar first; loads the perspective, then refreshes the disk
  // pane's caption. An id beyond the list does nothing.
  void onPerspective(wxCommandEvent& event) override;

  virtual void createOutputPane();
  virtual void createDiskPane();
  virtual void createContentsPane();
  virtual void createPropertiesPane();

  // Marks the docking pane of `window` as the only active one (none when no pane matches).
  void setActivePane(wxWindow* window);
  // A window of the program received the focus: when it lies in the disk, contents or
  // properties pane, that pane becomes the active one. (The panes' own child-focus handlers do
  // not see every focus change: a property grid keeps its editors' to itself.)
  void onFocusIn(wxWindow* window);
  // The window of the first active pane, or null.
  wxWindow* getActivePane();
  // The disk pane's caption: that of the selected page, "Disks" without a disk notebook.
  wxString diskPaneCaption();
  // Has the contents and properties panes show the selected page's drive; no selected page:
  // nothing.
  void showSelectedPage();

  // The keys the frame answers whether or not its menu bar is attached, in order.
  static std::vector<wxAcceleratorEntry> acceleratorEntries();
  // True for the controls that take typed text: text fields, spin controls, combo boxes and the
  // property grids' editors (text fields themselves).
  static bool isTextControl(const wxWindow* window);
  // Every key typed in the frame, before any accelerator: while a text control has the focus
  // the accelerator table is off and no menu command acts on the key, so the control gets it;
  // elsewhere the table is on.
  void onCharHook(wxKeyEvent& event);
  // The state the update-UI rules read, taken now.
  UpdateUiState updateUiState();

  // Commands on the current disk page. "Usable" ones need the disk pane shown, the layout
  // ones also need it active; scan, pause and rescans need neither.
  void onSelectAll(wxCommandEvent& event);
  void onUnselectAll(wxCommandEvent& event);
  void onInvertSelection(wxCommandEvent& event);
  // Also the handlers of EVT_FIND_AND_SELECT and EVT_FIND_DUP_FILES; the event goes on as is.
  void onFindAndSelect(wxCommandEvent& event);
  void onFindDupFiles(wxCommandEvent& event);
  void onHideSelected(wxCommandEvent& event);
  // Runs the installed unhide dialog; also called by the disk panel's Unhide tool.
  void onUnhide(wxCommandEvent& event);
  void onRecycleSelected(wxCommandEvent& event);
  void onDeleteSelected(wxCommandEvent& event);
  void onEmptyRecycleBin(wxCommandEvent& event);
  void onScan(wxCommandEvent& event);
  void onPause(wxCommandEvent& event);
  void onRescanDisk(wxCommandEvent& event);
  void onRescanSelected(wxCommandEvent& event);
  void onLayoutCommand(wxCommandEvent& event);
  void onClearLog(wxCommandEvent& event);
  void onCopySelectedLog(wxCommandEvent& event);
  void onCopyAllLog(wxCommandEvent& event);
  void onUpdateUI(wxUpdateUIEvent& event);

  // Printing of the current page's diagram; with no current page or diagram nothing happens.
  void onPrint(wxCommandEvent& event);
  void onPrintPreview(wxCommandEvent& event);
  void onPageSetup(wxCommandEvent& event);
  void onAbout(wxCommandEvent& event);
  // Raises an open "Kestrix Help" window, else opens the help book helpFilePath() in one.
  void onHelp(wxCommandEvent& event);
  // The settings dialog; after OK the settings are saved and the scan ignore list reloaded.
  void onSettings(wxCommandEvent& event);
  // Show or hide the Output pane, the contents (6038) or properties (6039) pane, a tool bar
  // (6014-6017); a window without a docking pane: nothing.
  void onToggleOutput(wxCommandEvent& event);
  void onTogglePane(wxCommandEvent& event);
  void onToggleToolBar(wxCommandEvent& event);
  void onToggleMenuBar(wxCommandEvent& event);
  void onFullScreen(wxCommandEvent& event);
  // Stops every drive's running update scan before the frame goes, with the exit dialog up.
  // While a nested event loop runs (a NestedLoopGuard is held) the close is vetoed, the
  // drives' searches are asked to cancel and the close is posted again when the last guard
  // ends. A close arriving while one runs is ignored.
  void onClose(wxCloseEvent& event);

  // Held by code that runs a nested event loop over the frame (a search's wait).
  class NestedLoopGuard {
   public:
    explicit NestedLoopGuard(KestrixMainFrame& frame);
    ~NestedLoopGuard();
    NestedLoopGuard(const NestedLoopGuard&) = delete;
    NestedLoopGuard& operator=(const NestedLoopGuard&) = delete;

   private:
    KestrixMainFrame& frame_;
  };

  // The box after a failed print: a printer error, or a cancel (any other failure).
  static void showPrintFailure();

  // The help book: "KestrixHelp/Kestrix.hhp" in the executable's folder.
  static wxString helpFilePath();

  // The diagram's events; a renderer that belongs to no page is ignored.
  void onSelectionChanged(wxCommandEvent& event);
  void onAutoFading(wxCommandEvent& event);
  // Page changes of the disk notebook show the new page's drive in the contents and
  // properties panes; those of other notebooks are ignored.
  void onPageChanged(wxAuiNotebookEvent& event);
  // The diagram goes away with its page: the contents and properties panes and an open
  // unhide dialog let go of it.
  void diagramClosing(DiagramLink* diagram);

  wxAuiNotebook* resultsPane = nullptr;
  DiskNotebookLink* diskPane = nullptr;
  SelectionPaneLink* propertiesPane = nullptr;
  SelectionPaneLink* contentsPane = nullptr;
  wxMenu* diagramMenu = nullptr;
  wxMenu* toolbarsMenu = nullptr;
  int aboutDetails = 1;

  // The windows docked as "DiskPane", "ContentsPane" and "PropertiesPane" (the link's window
  // or the placeholder).
  wxWindow* diskWindow = nullptr;
  wxWindow* contentsWindow = nullptr;
  wxWindow* propertiesWindow = nullptr;

 private:
  void buildPanes();
  // Inverts the hidden state of the window's docking pane.
  void togglePane(wxWindow* window);
  // Pauses every drive's update scan and waits for those that run, keeping the exit dialog
  // live.
  void stopUpdateScans(wxWindow* exitDialog);
  // Docks the window in the side column, `width` wide.
  void addSidePane(wxWindow* window, const wxString& name, const wxString& caption, int position, int width);
  void buildToolBars();
  void buildMenuBar();
  // Shows the page's drive in the properties, then the contents pane.
  void showPage(DiskPageLink* page);
  // True when the window is docked in a pane that is not hidden.
  bool isShownPane(wxWindow* window);
  // The disk notebook's selected page, or null.
  DiskPageLink* selectedPage();
  // The selected page when it has a diagram, or null.
  DiskPageLink* currentPage();
  // The current page while the disk pane is shown, or null.
  DiskPageLink* usablePage();
  // The usable page's diagram, or null.
  DiagramLink* usableDiagram();

  // While a key typed in a text control is being dispatched: the menu's own accelerators of
  // the toolkit are not let through.
  void onMenuCommand(wxCommandEvent& event);
  // The accelerator table: off while `focus` is a text control, on otherwise. Also run at every
  // focus change, since a window may keep its keys from the frame's hook.
  void keepAcceleratorsFor(wxWindow* focus);

  // Hands every focus event of the application to onFocusIn while the frame exists.
  class FocusFollower;
  std::unique_ptr<FocusFollower> focusFollower_;
  bool acceleratorsOff_ = false;
  bool textKeyPending_ = false;
  int nestedLoops_ = 0;
  bool closePending_ = false;
  bool closing_ = false;

  wxDECLARE_EVENT_TABLE();
};
