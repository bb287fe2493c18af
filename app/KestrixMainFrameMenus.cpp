// The main window's menus, tool bars and keys.
#include <wx/combo.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/textentry.h>

#include "app/KestrixMainFrame.h"
#include "framework/GtkTweaks.h"
#include "framework/MenuItems.h"
#include "resources/Art.h"

namespace {

// Menus, tool bars and keys are built here around shared command ids, so a menu item, a check tool
// and an accelerator with the same id raise the same command. buildMenuBar() creates the menus,
// attaches them, installs the accelerator table and binds the two key filters. The filters work as
// a pair: onCharHook() sees a key before the accelerators do and notes whether a text control has
// the focus, and onMenuCommand() then drops a menu command caused by that key. The panes have to
// exist before the View menu is built, because its items depend on them.
struct ItemSpec {
  int id;  // 0 for a separator
  const char* label;
  const char* help;
  const char* art;  // null for none
};

constexpr ItemSpec kSeparator{0, nullptr, nullptr, nullptr};

void appendItems(wxMenu* menu, std::initializer_list<ItemSpec> items) {
  for (const ItemSpec& item : items) {
    // Id 0 marks a separator, as in kSeparator, so no real command in these lists may use it.
    if (item.id == 0) {
      menu->AppendSeparator();
    } else {
      // A null art pointer becomes an empty name here; the three log items of the Edit menu rely
      // on this.
      appendMenuItem(menu, item.id, item.label, item.help, item.art != nullptr ? item.art : "");
    }
  }
}

void addCheckTool(wxAuiToolBar* bar, int id, const wxString& label, const wxString& help, const wxString& art) {
  bar->AddTool(id, label, artBundle(art), help, wxITEM_CHECK);
}

wxAcceleratorTable tableOf(const std::vector<wxAcceleratorEntry>& entries) {
  return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

}  // namespace

void KestrixMainFrame::createHomeMenu() {
  homeMenu = new wxMenu;
  // Scan and Pause are added one by one because ItemSpec has room for a single icon and these
  // items carry a second, gray one.
  appendMenuItemWithGrayIcon(homeMenu, 6054, "Scan", "Scan folders that are no up-to-date", "qk_Continue",
                             "qk_Continue_Gray");
  appendMenuItemWithGrayIcon(homeMenu, 6055, "Pause", "Pause scan", "qk_Pause", "qk_Pause_Gray");
  appendItems(homeMenu, {{6053, "Rescan Disk", "Rescan current disk volume", "qk_Disk_Rescan"},
                         {6052, "Rescan Selected", "Rescan selected folders", "qk_Group_Rescan"},
                         kSeparator,
                         {101, "&Print...\tCtrl-P", "Print current diagram", "qk_Print"},
                         {104, "Print Pre&view...\tCtrl-V", "Preview", "qk_Print_Preview"},
                         {103, "Page Set&up...", "Page setup", "qk_Page_Setup"},
                         kSeparator,
                         {6031, "Settings...", "Settings", "qk_Settings"},
                         kSeparator,
                         {5006, "Exit", "Exit", "qk_Exit"}});
  // Works on the item with id 5006, so it has to follow the append that adds it.
  removeStockExitKey(homeMenu, 5006);
}

void KestrixMainFrame::createEditMenu() {
  // The base class creates the first part of the Edit menu; everything below is added to that
  // menu, so this call has to come first.
  MainFrame::createEditMenu();
  editMenu->AppendSeparator();
  // The doubled ampersand shows as a plain "&"; a single one would mark the next character as the
  // menu's mnemonic.
  appendMenuItemWithGrayIcon(editMenu, 6026, "Find && Select Folders...\tCtrl-F", "Find and select folders",
                             "qk_Search", "qk_Search_Gray");
  appendMenuItemWithGrayIcon(editMenu, 6061, "Find Duplicate Files...\tCtrl-U", "Find Duplicate Files",
                             "qk_Search_Dup", "qk_Search_Dup_Gray");
  appendItems(editMenu, {kSeparator,
                         {6049, "Hide Selected", "Hide selected folders", "qk_Hide_Selected"},
                         {6050, "Unhide", "Unhide hidden folders", "qk_Add"},
                         kSeparator,
                         {6042, "Move Selected to Recycle Bin\tCtrl-R", "Move selected folders to Recycle Bin",
                          "qk_Recycle_Selected"},
                         {6044, "Delete Selected\tCtrl-D", "Permanently delete selected folders",
                          "qk_Edit_Delete_Selected"},
                         {6057, "Empty Recycle Bin\tCtrl-E", "Empty Recycle Bin", "qk_Bin_Delete"},
                         kSeparator,
                         {6032, "Clear Log", "Clear all log records", nullptr},
                         {6034, "Copy Selected Log", "Copy selected log records to the clipboard", nullptr},
                         {6033, "Copy All Log", "Copy all log records to the clipboard", nullptr}});
  // The selection items come first although they are added last.
  insertMenuItem(editMenu, 0, 5037, "Select All\tCtrl-A", "Select all folders", "qk_Edit_SelectAll");
  // Each insert pushes the older items down, so positions 0, 1 and 2 in this order give Select
  // All, Unselect All, Invert Selection, followed by what the base class added.
  insertMenuItem(editMenu, 1, 6028, "Unselect All", "Unselect all folders", "qk_Edit_UnSelectAll");
  insertMenuItem(editMenu, 2, 6029, "Invert Selection", "Invert selection", "qk_Edit_InvertSelection");
}

void KestrixMainFrame::createViewMenu() {
  viewMenu = new wxMenu;
  toolbarsMenu = new wxMenu;
  appendMenuItem(viewMenu, 7037, "Default Window Layout\tF9", "Restore the default window layout",
                 "qk_Qel_Perspective");
  viewMenu->AppendSeparator();
  if (menuBar != nullptr) viewMenu->AppendCheckItem(6010, "Menu\tF10", "Menu");
  viewMenu->AppendSeparator();
  viewMenu->AppendSubMenu(toolbarsMenu, "Toolbars", "");
  // onToggleToolBar() takes 6014 from the id to index its array of bars, so 6014 to 6017 must stay
  // consecutive and in this order.
  toolbarsMenu->AppendCheckItem(6014, "View", "");
  toolbarsMenu->AppendCheckItem(6015, "Print", "");
  toolbarsMenu->AppendCheckItem(6016, "Settings", "");
  toolbarsMenu->AppendCheckItem(6017, "Help", "");
  viewMenu->AppendSeparator();
  // The items for Properties and Contents exist only if their panes do, so code that touches them
  // later cannot take them for granted.
  if (propertiesWindow != nullptr) viewMenu->AppendCheckItem(6039, "Properties", "Properties");
  if (contentsWindow != nullptr) viewMenu->AppendCheckItem(6038, "Contents", "Contents");
  viewMenu->AppendCheckItem(6009, "Output", "Output Window");
  viewMenu->AppendSeparator();
  viewMenu->AppendCheckItem(6018, "Full Screen\tF11", "Toggle full screen view");
}

void KestrixMainFrame::createDiagramMenu() {
  diagramMenu = new wxMenu;
  appendItems(diagramMenu, {{6019, "Hierarchical Layout", "Hierarchical Layout", "qk_Layout_Tree"},
                            {6020, "Radial Layout", "Radial Layout", "qk_Layout_Radial"},
                            {6021, "Force-Directed Layout", "Force-Directed Layout", "qk_Layout_ForceDirected"},
                            kSeparator,
                            {6022, "Rotate Anticlockwise", "Rotate Anticlockwise", "qk_Layout_RotateLeft"},
                            {6023, "Rotate Clockwise", "Rotate Clockwise", "qk_Layout_RotateRight"},
                            kSeparator,
                            {6024, "Flip Vertically", "Flip Vertically", "qk_Layout_FlipVert"},
                            {6025, "Flip Horizontally", "Flip Horizontally", "qk_Layout_FlipHorz"}});
}

void KestrixMainFrame::createViewToolBar() {
  viewToolBar = newToolBar(false);
  // These tools reuse the ids of the View menu's check items, so one update-UI rule serves both
  // the tool and the menu item.
  addCheckTool(viewToolBar, 6010, "Menu", "Toggle Menu", "qk_Menu");
  addCheckTool(viewToolBar, 6038, "Contents", "Toggle Contents Pane", "qk_Contents");
  addCheckTool(viewToolBar, 6039, "Properties", "Toggle Properties Pane", "qk_Properties");
  addCheckTool(viewToolBar, 6009, "Output Window", "Toggle Output Window", "qk_Output");
  viewToolBar->AddSeparator();
  addCheckTool(viewToolBar, 6018, "Full Screen", "Toggle Full Screen Mode\tF11", "qk_View_FullScreen");
  // Realize() lays out the tools added so far, so it comes after the last one.
  viewToolBar->Realize();
}

void KestrixMainFrame::buildToolBars() {
  createViewToolBar();
  createPrintToolBar();
  createSettingsToolBar();
  createHelpToolBar();
  // The array copies the pointers, so the four bars must have been created before this line.
  const std::pair<wxAuiToolBar*, const char*> bars[] = {
      {viewToolBar, "View"}, {printToolBar, "Print"}, {settingsToolBar, "Settings"}, {helpToolBar, "Help"}};
  int position = 0;
  for (const auto& [bar, name] : bars) {
    // wxAUI identifies a pane by its name in saved layouts, so a layout saved under an old name no
    // longer finds a renamed bar. The bars share row 1 at positions 0 to 3 and can dock at the top
    // or bottom, but not at the sides.
    auiManager.AddPane(bar, wxAuiPaneInfo()
                                .Name(name)
                                .Caption(name)
                                .ToolbarPane()
                                .Top()
                                .Row(1)
                                .Position(position++)
                                .LeftDockable(false)
                                .RightDockable(false));
  }
}

std::vector<wxAcceleratorEntry> KestrixMainFrame::acceleratorEntries() {
  // Repeats the keys shown in the menu labels above, so that they also work while
  // onToggleMenuBar() has the menu bar detached; F10 (6010) is then the key that brings it back. A
  // key changed in a label has to be changed here too.
  return {{wxACCEL_CTRL, 'V', 104},  {wxACCEL_NORMAL, WXK_F9, 7037}, {wxACCEL_NORMAL, WXK_F10, 6010},
          {wxACCEL_NORMAL, WXK_F11, 6018}, {wxACCEL_CTRL, 'A', 5037},  {wxACCEL_CTRL, 'P', 101},
          {wxACCEL_CTRL, 'F', 6026}, {wxACCEL_CTRL, 'U', 6061},        {wxACCEL_CTRL, 'R', 6042},
          {wxACCEL_CTRL, 'D', 6044}, {wxACCEL_CTRL, 'E', 6057}};
}

void KestrixMainFrame::buildMenuBar() {
  createHomeMenu();
  createEditMenu();
  createViewMenu();
  createDiagramMenu();
  createHelpMenu();
  // The menu bar takes ownership of each menu appended to it. menuBar itself must already exist,
  // as it is not tested here.
  menuBar->Append(homeMenu, "Home");
  menuBar->Append(editMenu, "&Edit");
  menuBar->Append(viewMenu, "&View");
  menuBar->Append(diagramMenu, "&Diagram");
  menuBar->Append(helpMenu, "&Help");
  SetAcceleratorTable(tableOf(acceleratorEntries()));
  Bind(wxEVT_CHAR_HOOK, &KestrixMainFrame::onCharHook, this);
  // wxWidgets tries handlers added with Bind() before the static event table, and the latest one
  // first. This lets onMenuCommand() stop a command by not skipping it; a menu handler bound later
  // would run ahead of the filter.
  Bind(wxEVT_MENU, &KestrixMainFrame::onMenuCommand, this);
}

bool KestrixMainFrame::isTextControl(const wxWindow* window) {
  // wxTextEntry is not a wxWindow, so this is a cross cast to the text interface that text and
  // combo controls share. Spin controls are tested through their own base class. A null window
  // counts as no text control.
  return window != nullptr &&
         (dynamic_cast<const wxTextEntry*>(window) != nullptr || dynamic_cast<const wxSpinCtrlBase*>(window) != nullptr);
}

void KestrixMainFrame::keepAcceleratorsFor(wxWindow* focus) {
  const bool text = isTextControl(focus);
  // The hook runs for every key, so the table is replaced only when the focus has moved between
  // text and other controls.
  if (text == acceleratorsOff_) return;
  acceleratorsOff_ = text;
  SetAcceleratorTable(text ? wxAcceleratorTable() : tableOf(acceleratorEntries()));
}

void KestrixMainFrame::onCharHook(wxKeyEvent& event) {
  // The accelerator table is looked up right after this hook, the menu's keys after the
  // control has had the key.
  const bool text = isTextControl(wxWindow::FindFocus());
  keepAcceleratorsFor(wxWindow::FindFocus());
  // With the accelerators off, a menu's own key could still raise its command: Ctrl-V in a text
  // field should paste, not open the print preview (104) as well. The flag covers that one key,
  // and testing it first keeps a second reset from being queued.
  if (text && !textKeyPending_) {
    textKeyPending_ = true;
    // The reset runs from the event loop once the current key has been dealt with, so a later pick
    // from the menu gets through.
    CallAfter([this] { textKeyPending_ = false; });
  }
  // Without Skip() the key would end here and reach neither the accelerators nor the control.
  event.Skip();
}

void KestrixMainFrame::onMenuCommand(wxCommandEvent& event) {
  // Not skipping ends the command here, so its real handler does not run.
  if (!textKeyPending_) event.Skip();
}
