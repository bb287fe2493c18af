/*
 * Builds real frames, dialogs and menus and reads their state back through the wxWidgets getters.
 * The menu and tool bar tests call the frame's create methods themselves, then compare the results
 * with short tables through two shared helpers. Frames live on the heap and are deleted inside
 * each test, because the destructor has effects of its own: it clears the application's frame
 * pointer and stores geometry, menu state and layout in the shared Application object. The values
 * to compare with must therefore be read before the delete.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/statusbr.h>

#include "GuiTestSupport.h"
#include "framework/AboutDialog.h"
#include "framework/BuildInfo.h"
#include "framework/LogPosting.h"
#include "framework/MainFrame.h"
#include "framework/MenuItems.h"
#include "framework/OutputWindow.h"
#include "framework/SettingsDialog.h"
#include "resources/Art.h"
#include "support/ScreenSettle.h"

namespace {

// The label is the full one, including the accelerator after the tab, as in "Contents\tF1".
struct ItemCase {
  int id;
  const char* label;
  const char* help;
  bool hasIcon;
};

// Looks items up by id, so the order in the table does not matter. The fatal checks stop the
// helper before a null pointer is used, and they compile only in a function that returns void.
void expectItems(wxMenu* menu, std::initializer_list<ItemCase> items) {
  ASSERT_NE(menu, nullptr);
  for (const ItemCase& c : items) {
    wxMenuItem* item = menu->FindItem(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->GetItemLabel(), c.label);
    EXPECT_EQ(item->GetHelp(), c.help);
    EXPECT_EQ(item->GetBitmapBundle().IsOk(), c.hasIcon) << c.id;
  }
}

struct ToolCase {
  int id;
  const char* label;
};

// Text display is a style of the whole bar, so it is one argument and not a field of each tool.
void expectTools(wxAuiToolBar* bar, std::initializer_list<ToolCase> tools, bool texts) {
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ((bar->GetWindowStyleFlag() & wxAUI_TB_TEXT) != 0, texts);
  for (const ToolCase& c : tools) {
    wxAuiToolBarItem* tool = bar->FindTool(c.id);
    ASSERT_NE(tool, nullptr) << c.id;
    EXPECT_EQ(tool->GetLabel(), c.label);
    // The tooltip has to repeat the label, so that tools on a bar without texts can still be told
    // apart.
    EXPECT_EQ(tool->GetShortHelp(), c.label);
    EXPECT_TRUE(tool->GetBitmapBundle().IsOk()) << c.id;
  }
}

}  // namespace

TEST(MainFrame, StatusMenusAndToolBars) {
  auto* frame = new MainFrame("Frame", wxDefaultPosition, wxSize(640, 480));
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(), "Ready");
  EXPECT_EQ(frame->GetStatusBar()->GetName(), "status_line");
  EXPECT_EQ(frame->GetName(), "frame");
  EXPECT_EQ(frame->GetMinSize(), wxSize(300, 250));
  // The frame holds a menu bar in its menuBar field from the start but does not attach it; that
  // takes a SetMenuBar call.
  EXPECT_EQ(frame->GetMenuBar(), nullptr);
  ASSERT_NE(frame->outputWindow, nullptr);
  EXPECT_EQ(frame->outputWindow->GetName(), "htmlWindow");
  frame->createEditMenu();
  frame->createViewMenu();
  frame->createHelpMenu();
  frame->createPrintToolBar();
  frame->createSettingsToolBar();
  frame->createHelpToolBar();
  EXPECT_EQ(frame->editMenu->GetMenuItemCount(), 0u);
  expectItems(frame->viewMenu, {{6009, "Output", "Output Window", false}, {6018, "Full Screen\tF11", "Full Screen", false}});
  EXPECT_TRUE(frame->viewMenu->FindItem(6009)->IsCheckable());
  // Two items are looked up by id above, yet three entries are expected: this count includes
  // separators.
  EXPECT_EQ(frame->viewMenu->GetMenuItemCount(), 3u);
  expectItems(frame->helpMenu, {{5009, "Contents\tF1", "Contents", true}, {5014, "About...", "About", true}});
  EXPECT_TRUE(frame->helpMenu->FindItemByPosition(1)->IsSeparator());
  expectTools(frame->printToolBar, {{101, "Print"}, {104, "Print Preview"}, {103, "Page Setup"}}, false);
  expectTools(frame->settingsToolBar, {{6031, "Settings"}, {5006, "Exit"}}, true);
  expectTools(frame->helpToolBar, {{5014, "About"}, {5009, "Help"}}, true);
  EXPECT_EQ(frame->settingsToolBar->GetToolCount(), 3u);  // with the separator
  // A plain delete runs the destructor right here, while Destroy() on a top-level window would put
  // it off to the event loop.
  delete frame;
}

TEST(MainFrame, ViewMenuWithoutOutputWindowHasNoOutputItem) {
  auto* frame = new MainFrame("Frame", wxDefaultPosition, wxSize(640, 480));
  // createViewMenu looks at this pointer when it is called, so it has to be cleared first. The
  // full screen item does not depend on it.
  frame->outputWindow = nullptr;
  frame->createViewMenu();
  EXPECT_EQ(frame->viewMenu->FindItem(6009), nullptr);
  EXPECT_NE(frame->viewMenu->FindItem(6018), nullptr);
  delete frame;
}

TEST(MainFrame, FullScreenOnAndOffAndPerspectives) {
  auto* frame = new MainFrame("Frame", wxDefaultPosition, wxSize(640, 480));
  auto* pane = new wxPanel(frame);
  frame->auiManager.AddPane(pane, wxAuiPaneInfo().Name("pane").Left());
  frame->auiManager.AddPane(frame->outputWindow, wxAuiPaneInfo().Name("log").CenterPane());
  EXPECT_TRUE(frame->showWithLayout(true, true, ""));
  pumpEvents();
  EXPECT_TRUE(frame->IsFullScreen());
  frame->ShowFullScreen(false);
  pumpEvents();
  EXPECT_FALSE(frame->IsFullScreen());

  // The layout is saved with the pane hidden and the pane is then shown again, so restoring the
  // layout has a visible effect: the pane disappears.
  frame->auiManager.GetPane("pane").Hide();
  frame->perspectives.push_back(frame->auiManager.SavePerspective());
  frame->auiManager.GetPane("pane").Show();
  frame->auiManager.Update();
  // Menu ids count up from 7035, which stands for index 0. With one stored perspective, 7036 means
  // index 1, past the end, and must leave the panes as they are.
  wxCommandEvent beyond(wxEVT_MENU, 7036);
  frame->onPerspective(beyond);
  EXPECT_TRUE(frame->auiManager.GetPane("pane").IsShown());
  wxCommandEvent first(wxEVT_MENU, 7035);
  frame->onPerspective(first);
  EXPECT_FALSE(frame->auiManager.GetPane("pane").IsShown());
  delete frame;
}

TEST(MainFrame, DestructionStoresGeometryMenuStateAndLayout) {
  Application* app = Application::get();
  auto* frame = new MainFrame("Frame", wxPoint(20, 30), wxSize(640, 480));
  frame->Show();
  pumpEvents();
  app->mainFrame = frame;
  // Taken before the delete, since the frame is the only source of these values.
  const wxRect rect = frame->GetRect();
  const wxString layout = frame->auiManager.SavePerspective();
  delete frame;
  EXPECT_EQ(app->mainFrame.load(), nullptr);
  EXPECT_EQ(app->w, rect.width);
  EXPECT_EQ(app->h, rect.height);
  EXPECT_EQ(app->x, rect.x);
  EXPECT_EQ(app->maximized, 0);
  EXPECT_EQ(app->hasMenu, 0);  // the reserve menu bar was never attached
  EXPECT_EQ(app->perspective, layout);

  frame = new MainFrame("Frame", wxDefaultPosition, wxSize(640, 480));
  // The same steps with the menu bar attached. hasMenu was 0 after the first frame, so the 1 below
  // comes from this one, although it is not registered as the application's main frame.
  frame->SetMenuBar(frame->menuBar);
  delete frame;
  EXPECT_EQ(app->hasMenu, 1);
}

TEST(Dialogs, SettingsDialogNotebookButtonsAndResults) {
  SettingsDialog dialog(nullptr);
  EXPECT_EQ(dialog.GetTitle(), "Settings");
  EXPECT_EQ(dialog.GetName(), "dialogBox");
  EXPECT_EQ(dialog.getNotebookStyle(), 0x200101);
  EXPECT_EQ(dialog.getPageStyle(), 0x2021C0);
  ASSERT_NE(dialog.notebook, nullptr);
  EXPECT_EQ(dialog.notebook->GetSize(), wxSize(450, 400));
  auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(5100));
  auto* cancel = dynamic_cast<wxButton*>(dialog.FindWindow(5101));
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->GetLabel(), "OK");
  EXPECT_EQ(cancel->GetLabel(), "Cancel");
  EXPECT_EQ(ok->GetName(), "button");
  EXPECT_LT(ok->GetPosition().x, cancel->GetPosition().x);
  // The notebook is 400 pixels high, so a button top beyond its top plus 399 lies at or below its
  // lower edge. With the notebook at y = 5, the button starts at 405 or lower.
  EXPECT_GT(ok->GetPosition().y, dialog.notebook->GetPosition().y + 399);

  dialog.Bind(wxEVT_BUTTON, &SettingsDialog::onOK, &dialog, 5100);
  dialog.Bind(wxEVT_BUTTON, &SettingsDialog::onCancel, &dialog, 5101);
  // ShowModal blocks in its own event loop, so the clicks are queued beforehand and run inside
  // that loop. The captured references stay valid because the dialog and buttons outlive the
  // ShowModal call.
  wxTheApp->CallAfter([&] {
    ok->Command(*std::make_unique<wxCommandEvent>(wxEVT_BUTTON, 5100));  // nothing in the base
    EXPECT_TRUE(dialog.IsModal());
    cancel->Command(*std::make_unique<wxCommandEvent>(wxEVT_BUTTON, 5101));
  });
  // The modal result is the id of the cancel button, which shows that onCancel ended the loop and
  // not onOK.
  EXPECT_EQ(dialog.ShowModal(), 5101);
}

TEST(Dialogs, AboutDialogAndBuildInfo) {
  AboutDialog about(nullptr);
  EXPECT_EQ(about.GetTitle(), "About...");
  EXPECT_EQ(about.GetName(), "dialogBox");
  const auto& info = buildInfo();
  // regex_match has to cover the whole string, so a longer or shorter hash fails.
  EXPECT_TRUE(std::regex_match(info[0], std::regex("[0-9a-f]{7}")));
  EXPECT_TRUE(std::regex_match(info[1], std::regex("[0-9a-f]{40}")));
  EXPECT_EQ(info[1].substr(0, 7), info[0]);
  EXPECT_TRUE(std::regex_match(info[2], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4})")));
}

TEST(Art, EveryArtIdOfTheFrameHasASixteenPixelIcon) {
  // The last two ids differ from "qk_Print" in case only: the lookup must ignore case.
  for (const char* id : {"qk_Help", "qk_Info", "qk_Print", "qk_Print_Preview", "qk_Page_Setup", "qk_Settings",
                         "qk_Exit", "QK_PRINT", "qk_print"}) {
    wxBitmap bitmap = artBitmap(id);
    ASSERT_TRUE(bitmap.IsOk()) << id;
    EXPECT_EQ(bitmap.GetSize(), wxSize(16, 16)) << id;
  }
  // An unknown id yields an empty bitmap or bundle that callers can test with IsOk, not an error.
  EXPECT_FALSE(artBitmap("qk_Nothing").IsOk());
  EXPECT_FALSE(artBundle("qk_Print_Gray").IsOk());

  wxMenu menu;
  appendMenuItem(&menu, 1, "One", "first", "qk_Print");
  appendMenuItemWithGrayIcon(&menu, 3, "Three", "third", "qk_Exit", "qk_Exit_Gray");
  // Inserts id 2 at position 1, between the two appended items, giving the order 1, 2, 3. The
  // unknown icon id costs the item its icon, not its place in the menu.
  insertMenuItem(&menu, 1, 2, "Two", "second", "qk_Missing");
  EXPECT_EQ(menu.FindItemByPosition(1)->GetId(), 2);
  EXPECT_FALSE(menu.FindItem(2)->GetBitmapBundle().IsOk());
  EXPECT_TRUE(menu.FindItem(3)->GetBitmapBundle().IsOk());
  EXPECT_EQ(menu.FindItem(3)->GetHelp(), "third");
}

// With KESTRIX_SCREENSHOT_DIR set, shows a frame with its menus, tool bars and log pane and
// saves a picture of the screen there as main_frame.png.
TEST(MainFrame, Screenshot) {
  const char* folder = std::getenv("KESTRIX_SCREENSHOT_DIR");
  if (folder == nullptr) GTEST_SKIP() << "KESTRIX_SCREENSHOT_DIR is not set";
  const std::string target = std::string(folder) + "/main_frame.png";
  auto* frame = new MainFrame("Brelvox Kestrix", wxPoint(0, 0), wxSize(900, 600));
  // The log functions reach the output window through this pointer, so it must be set before the
  // first log line below.
  Application::get()->mainFrame = frame;
  frame->createEditMenu();
  frame->createViewMenu();
  frame->createHelpMenu();
  frame->createPrintToolBar();
  frame->createSettingsToolBar();
  frame->createHelpToolBar();
  frame->menuBar->Append(frame->editMenu, "Edit");
  frame->menuBar->Append(frame->viewMenu, "View");
  frame->menuBar->Append(frame->helpMenu, "Help");
  frame->SetMenuBar(frame->menuBar);
  // All three bars share row 0; the positions 0 to 2 set their order from left to right.
  frame->auiManager.AddPane(frame->printToolBar, wxAuiPaneInfo().ToolbarPane().Top().Row(0).Position(0));
  frame->auiManager.AddPane(frame->settingsToolBar, wxAuiPaneInfo().ToolbarPane().Top().Row(0).Position(1));
  frame->auiManager.AddPane(frame->helpToolBar, wxAuiPaneInfo().ToolbarPane().Top().Row(0).Position(2));
  frame->auiManager.AddPane(new wxPanel(frame), wxAuiPaneInfo().CenterPane());
  frame->auiManager.AddPane(frame->outputWindow,
                            wxAuiPaneInfo().Name("log").Caption("Log").Bottom().BestSize(900, 250));
  frame->showWithLayout(false, false, "");
  logLine("Loading cache file <b>space.qk</b>");
  logGrayLine("Drive C: loaded from the cache in 0.41 seconds");
  // Only the outside text is escaped, so "<odd>" appears as typed and is not taken for a tag.
  logBrownLine("Cannot read folder " + htmlEscape("C:\\home\\<odd>") + ": Access is denied.");
  EXPECT_TRUE(settleScreen());
  // import is the ImageMagick command, and the root window is the whole X screen. If the command
  // is not installed, the shell returns a non-zero status and the test fails.
  EXPECT_EQ(std::system(("import -window root " + target).c_str()), 0);
  delete frame;
}
