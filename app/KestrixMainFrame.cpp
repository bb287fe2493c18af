/*
 * Builds the main window's docked panes, records its built-in layouts and tracks which pane is
 * active. The constructor asks the installed builders for each pane, puts a placeholder where a
 * link is missing, and hands the windows to the docking manager, whose pane flags hold the shown
 * and active state. Layouts are saved as strings in the perspectives list, and a menu id picks one
 * by its index. Focus changes anywhere in the program come in through an event filter and move the
 * active mark. Panes must exist before layouts are saved, and layouts before a pane is marked
 * active.
 */
#include "app/KestrixMainFrame.h"

#include <algorithm>

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/Kestrix.h"
#include "app/PaneBuilders.h"
#include "app/PaneLinks.h"
#include "diagram/DiagramEvents.h"
#include "disk/DriveRecord.h"
#include "framework/OutputWindow.h"
#include "resources/Art.h"

// The handlers of the diagram's events and of the commands; the update-UI handler is bound to
// its rules' ids in the constructor.
// clang-format off
wxBEGIN_EVENT_TABLE(KestrixMainFrame, MainFrame)
  EVT_COMMAND(wxID_ANY, EVT_SELECTION_CHANGED, KestrixMainFrame::onSelectionChanged)
  EVT_COMMAND(wxID_ANY, EVT_FIND_AND_SELECT, KestrixMainFrame::onFindAndSelect)
  EVT_COMMAND(wxID_ANY, EVT_FIND_DUP_FILES, KestrixMainFrame::onFindDupFiles)
  EVT_COMMAND(wxID_ANY, EVT_AUTO_FADING, KestrixMainFrame::onAutoFading)
  EVT_ERASE_BACKGROUND(MainFrame::onEraseBackground)
  EVT_SIZE(MainFrame::onSize)
  EVT_MENU(5006, MainFrame::onExit)
  EVT_MENU_RANGE(7035, 8035, KestrixMainFrame::onPerspective)
  EVT_MENU(5037, KestrixMainFrame::onSelectAll)
  EVT_MENU(6028, KestrixMainFrame::onUnselectAll)
  EVT_MENU(6029, KestrixMainFrame::onInvertSelection)
  EVT_MENU(6026, KestrixMainFrame::onFindAndSelect)
  EVT_MENU(6061, KestrixMainFrame::onFindDupFiles)
  EVT_MENU(6049, KestrixMainFrame::onHideSelected)
  EVT_MENU(6050, KestrixMainFrame::onUnhide)
  EVT_MENU(6042, KestrixMainFrame::onRecycleSelected)
  EVT_MENU(6044, KestrixMainFrame::onDeleteSelected)
  EVT_MENU(6057, KestrixMainFrame::onEmptyRecycleBin)
  EVT_MENU(6054, KestrixMainFrame::onScan)
  EVT_MENU(6055, KestrixMainFrame::onPause)
  EVT_MENU(6053, KestrixMainFrame::onRescanDisk)
  EVT_MENU(6052, KestrixMainFrame::onRescanSelected)
  EVT_MENU_RANGE(6019, 6025, KestrixMainFrame::onLayoutCommand)
  EVT_MENU(6032, KestrixMainFrame::onClearLog)
  EVT_MENU(6034, KestrixMainFrame::onCopySelectedLog)
  EVT_MENU(6033, KestrixMainFrame::onCopyAllLog)
  EVT_AUINOTEBOOK_PAGE_CHANGED(wxID_ANY, KestrixMainFrame::onPageChanged)
  EVT_MENU(101, KestrixMainFrame::onPrint)
  EVT_MENU(104, KestrixMainFrame::onPrintPreview)
  EVT_MENU(103, KestrixMainFrame::onPageSetup)
  EVT_MENU(5014, KestrixMainFrame::onAbout)
  EVT_MENU(5009, KestrixMainFrame::onHelp)
  EVT_MENU(6031, KestrixMainFrame::onSettings)
  EVT_MENU(6009, KestrixMainFrame::onToggleOutput)
  EVT_MENU_RANGE(6038, 6039, KestrixMainFrame::onTogglePane)
  EVT_MENU_RANGE(6014, 6017, KestrixMainFrame::onToggleToolBar)
  EVT_MENU(6010, KestrixMainFrame::onToggleMenuBar)
  EVT_MENU(6018, KestrixMainFrame::onFullScreen)
  EVT_CLOSE(KestrixMainFrame::onClose)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// A pane that no builder made: a panel with a grey notice.
wxWindow* newPlaceholder(wxWindow* parent, const wxString& text) {
  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "placeholder");
  auto* label = new wxStaticText(panel, wxID_ANY, text);
  label->SetForegroundColour(wxColour(128, 128, 128));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(label, 0, wxALL, 10);
  panel->SetSizer(sizer);
  return panel;
}

// The settings shared by the Output and side panes; callers chain direction, layer and position
// onto the result. A later BestSize replaces this one: Output ends up with 500 by 200 instead of
// 250 by 1600.
wxAuiPaneInfo sidePane(const wxString& name, const wxString& caption) {
  return wxAuiPaneInfo().Name(name).Caption(caption).MaximizeButton(true).MinimizeButton(true).PinButton(true)
      .FloatingSize(300, 500).BestSize(250, 1600);
}

}  // namespace

// An application-wide filter sees events before their normal handlers do. It registers itself on
// construction and must be removed before the frame it refers to is gone.
class KestrixMainFrame::FocusFollower : public wxEventFilter {
 public:
  explicit FocusFollower(KestrixMainFrame& frame) : frame_(frame) { wxEvtHandler::AddFilter(this); }
  ~FocusFollower() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    // The cast gives null when the event's object is no window, so onFocusIn has to accept null.
    if (event.GetEventType() == wxEVT_SET_FOCUS) frame_.onFocusIn(dynamic_cast<wxWindow*>(event.GetEventObject()));
    // Event_Skip lets normal processing go on; another result would keep the focus event from its
    // own handlers.
    return Event_Skip;
  }

 private:
  KestrixMainFrame& frame_;
};

KestrixMainFrame::KestrixMainFrame(const wxString& title, const wxPoint& position, const wxSize& size, bool verbose,
                                   bool hasMenu)
    : MainFrame(title, position, size) {
  this->verbose = verbose;
  SetIcon(artBundle("AppIcon", wxSize(32, 32)).GetIcon(wxSize(32, 32)));
  buildPanes();
  buildToolBars();
  buildMenuBar();
  for (int id : kUpdateUiIds) Bind(wxEVT_UPDATE_UI, &KestrixMainFrame::onUpdateUI, this, id);
  // The menu bar is built even when it is not attached, so that onPerspective can attach it later
  // for id 7037.
  if (hasMenu) SetMenuBar(menuBar);
  createPerspectives();
  auiManager.Update();
  // Only after createPerspectives: a flag set earlier would be saved into the layouts.
  setActivePane(diskWindow);
  // Created last, since onFocusIn compares against the pane windows and changes the docking
  // manager.
  focusFollower_ = std::make_unique<FocusFollower>(*this);
}

KestrixMainFrame::~KestrixMainFrame() {
  // The filter goes first, so focus changes during the rest of the teardown no longer reach this
  // frame.
  focusFollower_.reset();
  if (Kestrix* app = Kestrix::get()) app->globalData.listener().stopChangeListener();
}

void KestrixMainFrame::buildPanes() {
  // Limits a new dock to half the frame's width and two fifths of its height: in a 1000 by 800
  // frame, 500 by 320.
  auiManager.SetDockSizeConstraint(0.5, 0.4);
  createOutputPane();
  // Below the disk page, not beside it: the page keeps the width its tool bars need.
  auiManager.AddPane(resultsPane, sidePane("Output", "Output").Bottom().Layer(1).Position(0).BestSize(500, 200));
  createDiskPane();
  // With the placeholder, diskWindow is a real window even when diskPane is null, so docking and
  // activation need no special case; calls through the link still have to test it.
  diskWindow = diskPane != nullptr ? diskPane->window() : newPlaceholder(this, "Disk diagrams are not part of this build");
  auiManager.AddPane(diskWindow, wxAuiPaneInfo()
                                     .Name("DiskPane")
                                     .Caption(diskPaneCaption())
                                     .Left().Layer(0).Position(0)
                                     .MaximizeButton(true).MinimizeButton(true).PinButton(false).CloseButton(false)
                                     .FloatingSize(10, 10).BestSize(500, 1600));
  createContentsPane();
  contentsWindow = contentsPane != nullptr ? contentsPane->window() : newPlaceholder(this, "Contents");
  // The side column is as wide as the Contents pane needs to show each row's size and date whole.
  const int sideWidth = std::max(250, contentsWindow->GetBestSize().x);
  addSidePane(contentsWindow, "ContentsPane", "Contents", 0, sideWidth);
  createPropertiesPane();
  propertiesWindow = propertiesPane != nullptr ? propertiesPane->window() : newPlaceholder(this, "Properties");
  addSidePane(propertiesWindow, "PropertiesPane", "Properties", 1, sideWidth);
  auiManager.GetPane("PropertiesPane").MaxSize(200, 200);
  // Comes last because it fills both the contents and the properties pane.
  showSelectedPage();
}

// Layer 2 lies outside the disk page's layer 0 and Output's layer 1, so the column runs along the
// frame's left edge. Position orders the panes within it: Contents at 0, Properties at 1.
void KestrixMainFrame::addSidePane(wxWindow* window, const wxString& name, const wxString& caption, int position,
                                   int width) {
  window->SetSize(width, 200);
  auiManager.AddPane(window, sidePane(name, caption).Left().Layer(2).Position(position).BestSize(width, 1600));
}

void KestrixMainFrame::createOutputPane() {
  const auto& build = paneBuilders().results;
  resultsPane = build ? build(this)
                      : new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0x200978);
  resultsPane->Freeze();
  if (outputWindow != nullptr) {
    // A notebook page must be a child of the notebook, so the log window changes its parent before
    // it is added.
    outputWindow->Reparent(resultsPane);
    resultsPane->AddPage(outputWindow, "Log", true);
  }
  resultsPane->Thaw();
}

void KestrixMainFrame::createDiskPane() {
  // Without a builder the link stays null, which buildPanes answers with a placeholder; the
  // contents and properties versions below work the same way.
  if (paneBuilders().disks) diskPane = paneBuilders().disks(this);
}

void KestrixMainFrame::createContentsPane() {
  if (paneBuilders().contents) contentsPane = paneBuilders().contents(this);
}

void KestrixMainFrame::createPropertiesPane() {
  if (paneBuilders().properties) propertiesPane = paneBuilders().properties(this);
}

wxString KestrixMainFrame::diskPaneCaption() {
  return diskPane != nullptr ? diskPane->pageCaption(diskPane->selection()) : wxString("Disks");
}

void KestrixMainFrame::showSelectedPage() {
  showPage(selectedPage());
}

// A page without a drive record still reaches both panes, with null graph and root, so they don't
// keep showing the previous drive. Only a null page leaves them untouched.
void KestrixMainFrame::showPage(DiskPageLink* page) {
  if (page == nullptr) return;
  DriveRecord* record = page->driveRecord();
  DiagramLink* diagram = page->diagram();
  qk::Graph* graph = record != nullptr ? record->graph : nullptr;
  qk::Vertex* root = record != nullptr ? record->rootVertex : nullptr;
  if (propertiesPane != nullptr) propertiesPane->showSelection(graph, diagram, root);
  if (contentsPane != nullptr) contentsPane->showSelection(graph, diagram, root);
}

// Appends three layouts: the four panes shown where they were docked, the arrangement as built,
// and the disk pane in the centre with Contents and Properties but no Output. The order matters,
// because onPerspective finds a layout by index. The manager is left in the third state, which the
// constructor's Update then applies.
void KestrixMainFrame::createPerspectives() {
  // Taken before hideAll changes the panes, though it is stored second.
  const wxString asBuilt = auiManager.SavePerspective();
  wxAuiPaneInfoArray& panes = auiManager.GetAllPanes();
  auto hideAll = [&panes] {
    for (size_t i = 0; i < panes.GetCount(); ++i) {
      // Tool bars are panes of the same manager; they keep their visibility in all three layouts.
      if (!panes[i].IsToolbar()) panes[i].Hide();
    }
  };
  hideAll();
  for (const char* name : {"DiskPane", "ContentsPane", "PropertiesPane", "Output"}) auiManager.GetPane(name).Show();
  perspectives.push_back(auiManager.SavePerspective());
  perspectives.push_back(asBuilt);
  hideAll();
  wxAuiPaneInfo& disk = auiManager.GetPane("DiskPane");
  // Assigning the whole state drops every flag not named here, among them the caption buttons and
  // the ones that let the pane be moved or floated.
  disk.state = wxAuiPaneInfo::optionPaneBorder | wxAuiPaneInfo::optionResizable | wxAuiPaneInfo::optionCaption;
  disk.Centre().Show();
  auiManager.GetPane("ContentsPane").Show();
  auiManager.GetPane("PropertiesPane").Show();
  perspectives.push_back(auiManager.SavePerspective());
}

void KestrixMainFrame::onPerspective(wxCommandEvent& event) {
  // Ids count from 7035, so 7037 gives index 2, the third entry. The event table accepts ids up to
  // 8035, far more than there are layouts, hence the range test.
  const int index = event.GetId() - 7035;
  if (index < 0 || static_cast<size_t>(index) >= perspectives.size()) return;
  if (event.GetId() == 7037 && GetMenuBar() == nullptr) SetMenuBar(menuBar);
  // The stored layouts carry no active pane: the one active before stays so while it is shown,
  // otherwise the disk pane becomes the active one.
  wxWindow* active = getActivePane();
  loadPerspective(perspectives[static_cast<size_t>(index)]);
  auiManager.Update();
  setActivePane(isShownPane(active) ? active : diskWindow);
  // A saved layout also holds the pane captions of the moment it was saved, so the disk caption is
  // set anew after loading.
  if (diskPane != nullptr) diskPane->updatePageCaption();
}

bool KestrixMainFrame::isShownPane(wxWindow* window) {
  if (window == nullptr) return false;
  // For a window that is not docked the manager returns an invalid pane entry, which IsOk turns
  // into false.
  const wxAuiPaneInfo& pane = auiManager.GetPane(window);
  return pane.IsOk() && pane.IsShown();
}

void KestrixMainFrame::setActivePane(wxWindow* window) {
  wxAuiPaneInfoArray& panes = auiManager.GetAllPanes();
  for (size_t i = 0; i < panes.GetCount(); ++i) {
    // Sets or clears the flag on every pane, so an earlier active one loses it. The null test
    // keeps a pane entry without a window from matching a null argument.
    panes[i].SetFlag(wxAuiPaneInfo::optionActive, panes[i].window == window && window != nullptr);
  }
  auiManager.Update();
}

void KestrixMainFrame::onFocusIn(wxWindow* window) {
  // Runs before the search, so the accelerators follow the focus even when it lands outside the
  // three panes.
  keepAcceleratorsFor(window);
  // Climbs from the focused control through its parents up to the frame. A focus in the Output
  // pane matches none of the three windows and leaves the active pane as it was.
  for (; window != nullptr && window != this; window = window->GetParent()) {
    if (window == diskWindow || window == contentsWindow || window == propertiesWindow) {
      // Skips the docking manager's full update when focus only moves within the pane that is
      // already active.
      if (getActivePane() != window) setActivePane(window);
      return;
    }
  }
}

wxWindow* KestrixMainFrame::getActivePane() {
  wxAuiPaneInfoArray& panes = auiManager.GetAllPanes();
  for (size_t i = 0; i < panes.GetCount(); ++i) {
    if (panes[i].HasFlag(wxAuiPaneInfo::optionActive)) return panes[i].window;
  }
  return nullptr;
}
