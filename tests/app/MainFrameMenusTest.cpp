// The main window's menus, tool bars and keys: a dump of them against the golden file, the key
// table, the keys with the menu bar detached, a stored layout without tool bars, and a
// screenshot with menus open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "FakePaneLinks.h"
#include "app/KestrixMainFrame.h"
#include "resources/Art.h"
#include "support/ScreenSettle.h"

namespace {

using fakes::FakePanes;

void pumpMenuEvents() {
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

// wxWidgets separates a menu label from its key by a tab. Writing the tab as a visible backslash
// and t keeps the golden file readable and its lines free of raw tabs.
std::string quoted(const wxString& text) {
  wxString escaped = text;
  escaped.Replace("\t", "\\t");
  return "\"" + escaped.ToStdString() + "\"";
}

// Writes one line per item and calls itself for submenus, adding two spaces for each level. A
// submenu is written as a word instead of its id, so the dump does not depend on that number. The
// icon mark appears only if the item really has a valid bitmap.
void dumpMenu(std::ostream& out, wxMenu* menu, const std::string& indent) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) {
      out << indent << "---\n";
      continue;
    }
    out << indent << (item->IsSubMenu() ? std::string("submenu") : std::to_string(item->GetId())) << " "
        << quoted(item->GetItemLabel()) << " help " << quoted(item->GetHelp()) << " "
        << (item->IsCheckable() ? "check" : "normal") << (item->GetBitmapBundle().IsOk() ? " icon" : "") << "\n";
    if (item->IsSubMenu()) dumpMenu(out, item->GetSubMenu(), indent + "  ");
  }
}

// The first line holds the bar's docking data from the pane manager, the following ones its tools
// in order. Docking is reduced to top or other, so the exact side of a bar docked elsewhere is not
// recorded.
void dumpToolBar(std::ostream& out, KestrixMainFrame& frame, wxAuiToolBar* bar) {
  const wxAuiPaneInfo& pane = frame.auiManager.GetPane(bar);
  const char* dock = pane.dock_direction == wxAUI_DOCK_TOP ? "top" : "other";
  out << "toolbar " << quoted(pane.name) << " caption " << quoted(pane.caption) << " dock " << dock << " row "
      << pane.dock_row << " layer " << pane.dock_layer << " left " << (pane.IsLeftDockable() ? "yes" : "no")
      << " right " << (pane.IsRightDockable() ? "yes" : "no") << " style "
      << ((bar->GetWindowStyleFlag() & wxAUI_TB_TEXT) != 0 ? "text" : "icons") << "\n";
  for (size_t i = 0; i < bar->GetToolCount(); ++i) {
    wxAuiToolBarItem* tool = bar->FindToolByIndex(static_cast<int>(i));
    if (tool->GetKind() == wxITEM_SEPARATOR) {
      out << "  ---\n";
      continue;
    }
    out << "  " << tool->GetId() << " " << quoted(tool->GetLabel()) << " help " << quoted(tool->GetShortHelp()) << " "
        << (tool->GetKind() == wxITEM_CHECK ? "check" : "normal") << (tool->GetBitmapBundle().IsOk() ? " icon" : "")
        << "\n";
  }
}

// The menus come through the frame's own pointer rather than GetMenuBar, which is null while the
// bar is detached. The tool bars follow in a fixed order, so the text is comparable line by line
// with the golden file.
std::string dumpFrame(KestrixMainFrame& frame) {
  std::ostringstream out;
  wxMenuBar* bar = frame.menuBar;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    out << "menu " << quoted(bar->GetMenuLabel(i)) << "\n";
    dumpMenu(out, bar->GetMenu(i), "  ");
  }
  for (wxAuiToolBar* toolBar : {frame.viewToolBar, frame.printToolBar, frame.settingsToolBar, frame.helpToolBar}) {
    dumpToolBar(out, frame, toolBar);
  }
  return out.str();
}

// The tests create their frame themselves, because they differ in whether the menu bar is
// attached. A test may also create none, as the key table test does, hence the null check in
// TearDown.
class MainFrameMenus : public ::testing::Test {
 protected:
  void SetUp() override { fakes::installFakeBuilders(made, 1); }
  void TearDown() override {
    if (frame != nullptr) frame->Destroy();
    pumpMenuEvents();
    paneBuilders() = PaneBuilders();
  }
  // To be called once per test: TearDown destroys just the frame stored here, and a second call
  // would overwrite the pointer to the first.
  KestrixMainFrame& newFrame(bool hasMenu) {
    frame = new KestrixMainFrame("Brelvox Kestrix", wxPoint(0, 0), wxSize(1000, 700), false, hasMenu);
    return *frame;
  }

  FakePanes made;
  KestrixMainFrame* frame = nullptr;
};

// The golden file must be changed together with the menus: any difference in label, help text, id,
// order or icon makes the two strings unequal.
TEST_F(MainFrameMenus, MenusAndToolBarsEqualTheGoldenDump) {
  std::ifstream golden(KESTRIX_APP_GOLDEN_DIR "/menus.txt");
  ASSERT_TRUE(golden.is_open());
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(dumpFrame(newFrame(true)), expected.str());
}

// The table comes from a static function, so no frame is needed. Entries are compared by index,
// which makes their order part of the test.
TEST_F(MainFrameMenus, AcceleratorTable) {
  struct Key {
    int flags, code, command;
  };
  const Key keys[] = {{wxACCEL_CTRL, 'V', 104},  {wxACCEL_NORMAL, WXK_F9, 7037}, {wxACCEL_NORMAL, WXK_F10, 6010},
                      {wxACCEL_NORMAL, WXK_F11, 6018}, {wxACCEL_CTRL, 'A', 5037}, {wxACCEL_CTRL, 'P', 101},
                      {wxACCEL_CTRL, 'F', 6026}, {wxACCEL_CTRL, 'U', 6061},       {wxACCEL_CTRL, 'R', 6042},
                      {wxACCEL_CTRL, 'D', 6044}, {wxACCEL_CTRL, 'E', 6057}};
  const std::vector<wxAcceleratorEntry> entries = KestrixMainFrame::acceleratorEntries();
  // Must be an ASSERT: with a longer list the loop would read past the end of keys.
  ASSERT_EQ(entries.size(), std::size(keys));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].GetFlags(), keys[i].flags) << i;
    EXPECT_EQ(entries[i].GetKeyCode(), keys[i].code) << i;
    EXPECT_EQ(entries[i].GetCommand(), keys[i].command) << i;
  }
}

// Simulated keys go to whichever window has the focus, so the frame is shown and raised and the
// disk window focused, with events pumped in between, before a key is sent.
TEST_F(MainFrameMenus, KeysReachTheFrameWithTheMenuBarDetached) {
  KestrixMainFrame& shown = newFrame(false);
  shown.Show();
  shown.Raise();
  pumpMenuEvents();
  shown.diskWindow->SetFocus();
  pumpMenuEvents();
  std::vector<int> received;
  // Handlers added by Bind run before those of an event table, and this one does not skip the
  // event. The commands are recorded and go no further, so no print dialog opens and F10 does not
  // attach the menu bar.
  shown.Bind(wxEVT_MENU, [&received](wxCommandEvent& event) { received.push_back(event.GetId()); });
  wxUIActionSimulator keys;
  keys.Char('P', wxMOD_CONTROL);
  keys.Char('V', wxMOD_CONTROL);
  keys.Char(WXK_F9);
  keys.Char(WXK_F10);
  keys.Char(WXK_F11);
  pumpMenuEvents();
  EXPECT_EQ(received, (std::vector<int>{101, 104, 7037, 6010, 6018}));
  EXPECT_EQ(shown.GetMenuBar(), nullptr);
}

TEST_F(MainFrameMenus, StoredLayoutWithoutToolBarsKeepsThemShown) {
  KestrixMainFrame& built = newFrame(true);
  // A layout stored before the tool bars existed: only the four panes are named in it.
  const wxString withToolBars = built.perspectives[1];
  wxString withoutToolBars;
  // A stored layout separates its parts by a bar character. The zero escape character switches off
  // wxSplit's backslash handling, so the parts come out exactly as stored.
  for (const wxString& part : wxSplit(withToolBars, '|', '\0')) {
    const bool toolBar = part.Contains("name=View;") || part.Contains("name=Print;") ||
                         part.Contains("name=Settings;") || part.Contains("name=Help;");
    // Each part that is kept gets its separator back, while the empty parts that the split yields
    // between doubled separators are dropped.
    if (!toolBar && !part.empty()) withoutToolBars += part + "|";
  }
  ASSERT_NE(withoutToolBars, withToolBars);
  built.showWithLayout(false, false, withoutToolBars);
  for (const char* name : {"View", "Print", "Settings", "Help"}) {
    EXPECT_TRUE(built.auiManager.GetPane(name).IsShown()) << name;
  }
  // Output is shown in this layout, so its being visible shows that the shortened layout was
  // really applied and not rejected as a whole.
  EXPECT_TRUE(built.auiManager.GetPane("Output").IsShown());
}

// Screenshots of the frame, then with the Home and the Edit menu open, into KESTRIX_SCREENSHOT_DIR.
TEST_F(MainFrameMenus, ScreenshotWithMenusOpen) {
  const char* folder = std::getenv("KESTRIX_SCREENSHOT_DIR");
  // Comes before the folder is used to build a command line, since a null pointer must not be
  // turned into a string. GTEST_SKIP returns from the test.
  if (folder == nullptr) GTEST_SKIP() << "KESTRIX_SCREENSHOT_DIR is not set";
  KestrixMainFrame& shown = newFrame(true);
  shown.Show();
  EXPECT_TRUE(settleScreen());
  // The import program of ImageMagick captures the whole screen; a missing program or a failed
  // capture gives a non-zero status and fails the check.
  EXPECT_EQ(std::system((std::string("import -window root ") + folder + "/main-frame.png").c_str()), 0);
  wxUIActionSimulator mouse;
  // Offset of the title to click: the pointer's x is 20 for the first menu and 75 for the second.
  int left = 0;
  for (const char* name : {"home", "edit"}) {
    // Menu titles are about 60 pixels apart; the first starts near the window's left edge.
    mouse.MouseMove(shown.GetScreenPosition() + wxPoint(20 + left, shown.GetClientAreaOrigin().y / 2 + 10));
    mouse.MouseClick();
    EXPECT_TRUE(settleScreen());
    const std::string command = std::string("import -window root ") + folder + "/main-frame-menu-" + name + ".png";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // Closes the open menu before the next click, which would otherwise be spent on dismissing it.
    wxUIActionSimulator().Char(WXK_ESCAPE);
    pumpMenuEvents();
    left += 55;
  }
  // GTK shows no pictures in menus unless the desktop asks for them: a sheet of every icon
  // the menus and tool bars name, at 16 and at 32 pixels.
  const char* const icons[] = {
      "qk_Continue", "qk_Pause", "qk_Disk_Rescan", "qk_Group_Rescan", "qk_Print", "qk_Print_Preview", "qk_Page_Setup",
      "qk_Settings", "qk_Exit", "qk_Edit_SelectAll", "qk_Edit_UnSelectAll", "qk_Edit_InvertSelection", "qk_Search",
      "qk_Search_Dup", "qk_Hide_Selected", "qk_Add", "qk_Recycle_Selected", "qk_Edit_Delete_Selected", "qk_Bin_Delete",
      "qk_Qel_Perspective", "qk_Layout_Tree", "qk_Layout_Radial", "qk_Layout_ForceDirected", "qk_Layout_RotateLeft",
      "qk_Layout_RotateRight", "qk_Layout_FlipVert", "qk_Layout_FlipHorz", "qk_Help", "qk_Info", "qk_Menu",
      "qk_Contents", "qk_Properties", "qk_Output", "qk_View_FullScreen"};
  auto* sheet = new wxFrame(nullptr, wxID_ANY, "Icons", wxPoint(0, 0), wxSize(1000, 700));
  sheet->SetBackgroundColour(*wxWHITE);
  // Nine columns hold three icons per row, each as a small picture, a large one and its name. The
  // 34 names fill eleven rows and leave one icon for a twelfth.
  auto* grid = new wxFlexGridSizer(9, wxSize(12, 4));
  for (const char* icon : icons) {
    // Checks the drawing itself as well, so that a misspelt name is reported by its text and not
    // just seen as a gap in the picture.
    EXPECT_NE(artSvg(icon), nullptr) << icon;
    grid->Add(new wxStaticBitmap(sheet, wxID_ANY, artBitmap(icon, wxSize(16, 16))), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticBitmap(sheet, wxID_ANY, artBitmap(icon, wxSize(32, 32))));
    grid->Add(new wxStaticText(sheet, wxID_ANY, icon), 0, wxALIGN_CENTER_VERTICAL);
  }
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  columns->Add(grid, 0, wxALL, 8);
  sheet->SetSizer(columns);
  sheet->Show();
  sheet->Layout();
  EXPECT_TRUE(settleScreen());
  const std::string command = std::string("import -window root ") + folder + "/main-frame-icons.png";
  EXPECT_EQ(std::system(command.c_str()), 0);
  // This window has no parent and the fixture knows only its own frame, so it has to be destroyed
  // here.
  sheet->Destroy();
}

}  // namespace
