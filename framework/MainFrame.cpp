/*
 * Builds the main window around a docking manager and hands its geometry and layout to the
 * application object when it ends. Construction creates the status bar, the output window and a
 * detached menu bar; the virtual create methods make menus and tool bars when they are called. The
 * output window pointer is shared with threads that post log lines, so it is cleared under the
 * log-target lock. Teardown follows a fixed order: the pointers go first, then the values are
 * stored, and the docking manager is released last.
 */
#include "framework/MainFrame.h"

#include "framework/Application.h"
#include "framework/LogPosting.h"
#include "framework/MenuItems.h"
#include "framework/OutputWindow.h"
#include "resources/Art.h"

namespace {

constexpr int kFirstPerspective = 7035;

// Changes the art provider that the docking manager already owns. The caption height is raised by
// one from its current value, so a second call on the same provider would raise it again.
void setDockArt(wxAuiDockArt* art) {
  art->SetMetric(wxAUI_DOCKART_CAPTION_SIZE, art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE) + 1);
  const wxColour background(240, 240, 240);
  art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, background);
  art->SetColour(wxAUI_DOCKART_SASH_COLOUR, background);
  art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, wxColour(80, 80, 100));
  art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, wxColour(255, 255, 255));
  art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, wxColour(210, 210, 210));
  art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, wxColour(0, 0, 30));
  art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, wxColour(155, 185, 210));
  art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, wxColour(200, 230, 255));
  art->SetColour(wxAUI_DOCKART_BORDER_COLOUR, wxColour(140, 140, 140));
  art->SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, wxAUI_GRADIENT_HORIZONTAL);
}

// The label serves both as the tool's text and as its short help, so a bar without texts still
// explains its icons.
void addTool(wxAuiToolBar* bar, int id, const wxString& label, const wxString& artId) {
  bar->AddTool(id, label, artBundle(artId), label);
}

// A menu built by a hook but never attached to a menu bar is not freed by the frame.
void deleteIfDetached(wxMenu* menu) {
  if (menu != nullptr && menu->GetMenuBar() == nullptr && menu->GetParent() == nullptr) delete menu;
}

}  // namespace

MainFrame::MainFrame(const wxString& title, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER, "frame"),
      auiManager(nullptr, wxAUI_MGR_DEFAULT) {
  initFrame();
}

void MainFrame::initFrame() {
  setDockArt(auiManager.GetArtProvider());
  auiManager.SetManagedWindow(this);
  auiManager.SetFlags(auiManager.GetFlags() | wxAUI_MGR_ALLOW_ACTIVE_PANE);
  CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
  SetStatusText("Ready");
  SetMinSize(wxSize(300, 250));
  outputWindow = new OutputWindow(this);
  // Not attached to the frame, so the window starts without a visible menu. storeWindowValues
  // attaches it at the end if no other bar is in place.
  menuBar = new wxMenuBar;
}

MainFrame::~MainFrame() {
  // Posters must never see this frame again: the pointers go before anything is torn down.
  {
    std::lock_guard<std::mutex> lock(logTargetMutex());
    Application* app = Application::get();
    // Only the frame that is registered clears the pointer; destroying another frame leaves the
    // current log target alone. mainFrameGone tells logLine to stop waiting for a frame and use
    // standard error.
    if (app != nullptr && app->mainFrame.load() == this) {
      app->mainFrame = nullptr;
      app->mainFrameGone = true;
    }
    outputWindow = nullptr;
  }
  // An exception must not leave a destructor, as that would end the program.
  try {
    storeWindowValues();
  } catch (...) {
    // The values are a convenience; the frame is torn down regardless.
  }
  for (wxMenu* menu : {homeMenu, editMenu, viewMenu, helpMenu}) deleteIfDetached(menu);
  // The manager must be detached from the frame before the frame is destroyed. It comes after
  // storeWindowValues, which still needs the panes for SavePerspective.
  auiManager.UnInit();
}

void MainFrame::storeWindowValues() {
  Application* app = Application::get();
  if (app != nullptr) {
    // A maximized frame records only that fact. Its rectangle would be that of the maximized
    // window, so the stored position and size are left as they were.
    if (IsMaximized()) {
      app->maximized = 1;
    } else {
      const wxRect rect = GetRect();
      app->x = rect.x;
      app->y = rect.y;
      app->w = rect.width;
      app->h = rect.height;
      app->maximized = 0;
    }
    // Read before the reserve menu bar is attached below; afterwards the answer would be 1 even
    // for a frame that had no menu.
    app->hasMenu = GetMenuBar() != nullptr ? 1 : 0;
    app->perspective = auiManager.SavePerspective();
  }
  // Once attached, the menu bar belongs to the frame and is deleted with it. This runs even
  // without an application object.
  if (GetMenuBar() == nullptr && menuBar != nullptr) SetMenuBar(menuBar);
}

bool MainFrame::showWithLayout(bool maximized, bool fullScreen, const wxString& perspective) {
  const bool shown = Show();
  if (fullScreen) {
    ShowFullScreen(true, wxFULLSCREEN_ALL);
  } else if (maximized) {
    Maximize();
  }
  // The result is ignored: if the string can't be loaded, the current layout stays. Update is
  // needed in both cases to lay the panes out.
  loadPerspective(perspective);
  auiManager.Update();
  return shown;
}

void MainFrame::createEditMenu() {
  editMenu = new wxMenu;
}

void MainFrame::createViewMenu() {
  viewMenu = new wxMenu;
  if (outputWindow != nullptr) viewMenu->AppendCheckItem(6009, _("Output"), _("Output Window"));
  viewMenu->AppendSeparator();
  // The part after the tab is the accelerator, so F11 triggers this item.
  viewMenu->AppendCheckItem(6018, _("Full Screen\tF11"), "Full Screen");
}

void MainFrame::createHelpMenu() {
  helpMenu = new wxMenu;
  appendMenuItem(helpMenu, 5009, "Contents\tF1", "Contents", "qk_Help");
  helpMenu->AppendSeparator();
  appendMenuItem(helpMenu, 5014, "About...", "About", "qk_Info");
}

// The bar is a child of the frame but isn't added to the docking manager here. Callers add their
// tools and then call Realize, which computes the bar's layout from them.
wxAuiToolBar* MainFrame::newToolBar(bool withTexts) {
  long style = wxAUI_TB_DEFAULT_STYLE | (withTexts ? wxAUI_TB_TEXT : 0);
  auto* bar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
  bar->SetToolTextOrientation(wxAUI_TBTOOL_TEXT_RIGHT);
  bar->SetToolBitmapSize(wxSize(16, 16));
  return bar;
}

void MainFrame::createPrintToolBar() {
  printToolBar = newToolBar(false);
  addTool(printToolBar, 101, "Print", "qk_Print");
  addTool(printToolBar, 104, "Print Preview", "qk_Print_Preview");
  addTool(printToolBar, 103, "Page Setup", "qk_Page_Setup");
  printToolBar->Realize();
}

void MainFrame::createSettingsToolBar() {
  settingsToolBar = newToolBar(true);
  addTool(settingsToolBar, 6031, "Settings", "qk_Settings");
  settingsToolBar->AddSeparator();
  addTool(settingsToolBar, 5006, "Exit", "qk_Exit");
  settingsToolBar->Realize();
}

void MainFrame::createHelpToolBar() {
  helpToolBar = newToolBar(true);
  addTool(helpToolBar, 5014, "About", "qk_Info");
  addTool(helpToolBar, 5009, "Help", "qk_Help");
  helpToolBar->Realize();
}

void MainFrame::onEraseBackground(wxEraseEvent& event) {
  // Skip lets the default handling go on; derived classes can override the method.
  event.Skip();
}

void MainFrame::onSize(wxSizeEvent& event) {
  event.Skip();
}

void MainFrame::onExit(wxCommandEvent&) {
  {
    std::lock_guard<std::mutex> lock(logTargetMutex());
    // Cleared under the lock so that a poster sees either a usable window or null. The window
    // itself lives on as a child of the frame.
    outputWindow = nullptr;
  }
  // With force set, a close handler can't veto the exit.
  Close(true);
}

void MainFrame::onPerspective(wxCommandEvent& event) {
  // Menu ids map to list positions: 7035 is entry 0 and 7037 is entry 2. The negative check must
  // precede the cast, which would turn -1 into a huge index.
  const int index = event.GetId() - kFirstPerspective;
  if (index < 0 || static_cast<size_t>(index) >= perspectives.size()) return;
  loadPerspective(perspectives[static_cast<size_t>(index)]);
  auiManager.Update();
}

bool MainFrame::loadPerspective(const wxString& perspective) {
  // The docking manager hides every pane the string does not name; those keep their state.
  wxAuiPaneInfoArray before = auiManager.GetAllPanes();
  // false holds back the manager's own update, so the panes restored below don't first vanish from
  // the screen.
  if (!auiManager.LoadPerspective(perspective, false)) return false;
  wxString named;
  for (const wxString& part : wxSplit(perspective, '|', '\\')) {
    for (const wxString& field : wxSplit(part, ';', '\\')) {
      // The names are collected between bars, giving for example "|log||tree|". The bars make the
      // later search match whole names, so a pane called "lo" isn't taken for "log".
      if (field.StartsWith("name=")) named += "|" + field.Mid(5) + "|";
    }
  }
  for (size_t i = 0; i < before.GetCount(); ++i) {
    // The copy made before loading overwrites the hidden state. The pane is found through its
    // window, which stays the same when a layout is loaded.
    if (!named.Contains("|" + before[i].name + "|")) auiManager.GetPane(before[i].window) = before[i];
  }
  return true;
}

void MainFrame::logVerbose(const wxString& text) {
  if (verbose) postLogLine(this, EVT_LOG_GRAY_LINE, text);
}
