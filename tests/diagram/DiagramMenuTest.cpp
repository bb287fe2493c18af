// The diagram's context menus as built before the popup: items, order, icons and enabling by
// drive type and scan state, and the "Show Subfolders" submenu.
#include <wx/menu.h>

#include "DiagramFixture.h"
#include "resources/Art.h"

namespace {

// One line per item: "id label [icon] [off]", "-" for a separator, "> label" then the
// submenu's lines indented for a submenu.
std::vector<std::string> describe(const wxMenu& menu, const std::string& indent = "") {
  std::vector<std::string> lines;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    // Separators and submenus are handled first and skip the rest, so only plain items reach the
    // code that writes id, icon and state.
    if (item->IsSeparator()) {
      lines.push_back(indent + "-");
      continue;
    }
    // A submenu's line leaves out its id, icon and enabled state; its items come from a recursive
    // call with two more spaces of indent.
    if (item->IsSubMenu()) {
      lines.push_back(indent + "> " + item->GetItemLabel().utf8_string());
      for (const std::string& line : describe(*item->GetSubMenu(), indent + "  ")) lines.push_back(line);
      continue;
    }
    std::string line = indent + std::to_string(item->GetId()) + " " + item->GetItemLabel().utf8_string();
    if (item->GetBitmap().IsOk()) line += " [icon]";
    if (!item->IsEnabled()) line += " [off]";
    lines.push_back(line);
  }
  return lines;
}

// " [icon]" when the program has the art id's icon (the item then shows it).
std::string icon(const char* artId) { return artBitmap(artId).IsOk() ? " [icon]" : ""; }

// Builds menus without popping them up and compares them as text. Add folders before making the
// canvas, because canvas() computes the sizes as it builds the view.
class MenuTest : public DiagramTest {
 protected:
  // Drive C: with a shown folder "a & b" holding one shown and one small child.
  DiskGraphView& smallDrive(int driveType) {
    record_.driveType = driveType;
    folder(L"a & b\\big", 500 * MB);
    // One byte is below the 1 MB threshold passed to canvas(), so this child stays off the diagram
    // and is offered under Show Subfolders.
    folder(L"a & b\\small", 1);
    folder(L"c", 200 * MB);
    return canvas(2, 5, 1);
  }
  // A scan counts as running once it has started (neverRun false) and has not finished (done
  // false).
  void setScanRunning() {
    record_.updateScan.neverRun = false;
    record_.updateScan.done = false;
  }
  std::vector<std::string> folderMenu(DiskGraphView& view, qk::Vertex* vertex) {
    wxMenu menu;
    view.menus().buildFolderMenu(menu, vertex);
    EXPECT_EQ(view.currentFolder(), vertex);
    return describe(menu);
  }
};

TEST_F(MenuTest, FolderAndDiskMenusOfAFixedDrive) {
  DiskGraphView& view = smallDrive(3);
  // One child is shown, hence Collapse, and one is not, hence the submenu. A single candidate is
  // listed alone, without All and 3 Largest.
  EXPECT_EQ(folderMenu(view, folder(L"a & b")),
            (std::vector<std::string>{
                "6047 Collapse", "> Show Subfolders", "  6070 small", "-", "6048 Hide" + icon("qk_Hide"),
                "6041 Move Current Folder to Recycle Bin" + icon("qk_Recycle"),
                "6043 Permanently Delete Current Folder" + icon("qk_Edit_Delete"), "-",
                "6051 Rescan" + icon("qk_Folder_Rescan"), "-", "6058 Select Path", "6059 Select Subtree",
                "6060 Find and Select Folders..." + icon("qk_Search"),
                "6062 Find Duplicate Files..." + icon("qk_Search_Dup"), "-", "6063 Open in Windows Explorer"}));
  // A folder without children gets neither Collapse nor the submenu, and the menu starts with
  // Hide, with no separator before it.
  EXPECT_EQ(folderMenu(view, folder(L"a & b\\big")),
            (std::vector<std::string>{
                "6048 Hide" + icon("qk_Hide"), "6041 Move Current Folder to Recycle Bin" + icon("qk_Recycle"),
                "6043 Permanently Delete Current Folder" + icon("qk_Edit_Delete"), "-",
                "6051 Rescan" + icon("qk_Folder_Rescan"), "-", "6058 Select Path", "6059 Select Subtree",
                "6060 Find and Select Folders..." + icon("qk_Search"),
                "6062 Find Duplicate Files..." + icon("qk_Search_Dup"), "-", "6063 Open in Windows Explorer"}));
  wxMenu disk;
  view.menus().buildDiskMenu(disk, record_.rootVertex);
  EXPECT_EQ(describe(disk), (std::vector<std::string>{"6051 Rescan disk C:\\" + icon("qk_Disk_Rescan"), "-",
                                                      "6060 Find and Select Folders..." + icon("qk_Search"),
                                                      "6062 Find Duplicate Files..." + icon("qk_Search_Dup"), "-",
                                                      "6063 Open in Windows Explorer"}));
}

TEST_F(MenuTest, FolderNameWithAmpersandShowsLiterally) {
  folder(L"x\\R&D", 1);
  folder(L"x\\big", 500 * MB);
  DiskGraphView& view = canvas(2, 5, 1);
  wxMenu menu;
  ASSERT_TRUE(view.menus().buildShowSubfoldersMenu(menu, folder(L"x")));
  // The submenu is the first item added, and R&D, at one byte, is its only candidate, so it takes
  // the first id, 6070.
  const wxMenuItem* item = menu.GetMenuItems().front()->GetSubMenu()->FindItem(6070);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabel(), "R&&D");
  EXPECT_EQ(item->GetItemLabelText(), "R&D");
}

struct DriveTypeCase {
  int driveType;
  bool recycle, remove;
};

class DriveTypeTest : public MenuTest, public ::testing::WithParamInterface<DriveTypeCase> {};

// A delete item that does not apply is left out of the menu, not disabled, so the test asks
// FindItem, which returns null for a missing id.
TEST_P(DriveTypeTest, DeleteItemsFollowTheDriveType) {
  DiskGraphView& view = smallDrive(GetParam().driveType);
  wxMenu menu;
  view.menus().buildFolderMenu(menu, folder(L"c"));
  EXPECT_EQ(menu.FindItem(6041) != nullptr, GetParam().recycle);
  EXPECT_EQ(menu.FindItem(6043) != nullptr, GetParam().remove);
}

// Of these five types, recycling is offered for 3 and 6 only, and permanent deletion for all but
// 5.
INSTANTIATE_TEST_SUITE_P(Types, DriveTypeTest,
                         ::testing::Values(DriveTypeCase{2, false, true}, DriveTypeCase{3, true, true},
                                           DriveTypeCase{4, false, true}, DriveTypeCase{5, false, false},
                                           DriveTypeCase{6, true, true}));

TEST_F(MenuTest, DuringAScanOnlyTheHarmlessItemsStayEnabled) {
  folder(L"leaf\\deep", 2 * MB);
  folder(L"leaf", 300 * MB);
  DiskGraphView& view = smallDrive(3);
  // The menu keeps the same items as on an idle drive; only the [off] marks differ.
  setScanRunning();
  EXPECT_EQ(
      folderMenu(view, folder(L"a & b")),
      (std::vector<std::string>{
          "6047 Collapse", "> Show Subfolders", "  6070 small [off]", "-", "6048 Hide" + icon("qk_Hide"),
          "6041 Move Current Folder to Recycle Bin" + icon("qk_Recycle") + " [off]",
          "6043 Permanently Delete Current Folder" + icon("qk_Edit_Delete") + " [off]", "-",
          "6051 Rescan" + icon("qk_Folder_Rescan") + " [off]", "-", "6058 Select Path", "6059 Select Subtree",
          "6060 Find and Select Folders..." + icon("qk_Search") + " [off]",
          "6062 Find Duplicate Files..." + icon("qk_Search_Dup") + " [off]", "-", "6063 Open in Windows Explorer"}));
  wxMenu disk;
  view.menus().buildDiskMenu(disk, record_.rootVertex);
  // Rescanning the whole disk stays available during a scan, although rescanning one folder does
  // not.
  EXPECT_TRUE(disk.FindItem(6051)->IsEnabled());
  EXPECT_FALSE(disk.FindItem(6060)->IsEnabled());
  // "Expand" shows, disabled, on a folder whose children could be shown.
  view.buildSubgraph(1, -1, -1);
  wxMenu expand;
  view.menus().buildFolderMenu(expand, folder(L"leaf"));
  ASSERT_NE(expand.FindItem(6046), nullptr);
  EXPECT_FALSE(expand.FindItem(6046)->IsEnabled());
}

struct SubmenuCase {
  int children;                   // below folder "p", one shown (width 1)
  std::vector<std::string> head;  // the first lines of the submenu
  std::size_t items;              // lines of the submenu
};

class SubmenuTest : public MenuTest, public ::testing::WithParamInterface<SubmenuCase> {};

// Child i has 1 + i MB and the width is 1, so the largest child is on the diagram and the others
// are candidates. With 5 children f4 is shown; All, 3 Largest, a separator and f3 to f0 make 7
// lines.
TEST_P(SubmenuTest, OffersTheChildrenNotShownLargestFirst) {
  for (int i = 0; i < GetParam().children; ++i) folder(L"p\\f" + std::to_wstring(i), MB * (1 + i));
  DiskGraphView& view = canvas(2, 1, 0);
  wxMenu menu;
  ASSERT_TRUE(view.menus().buildShowSubfoldersMenu(menu, folder(L"p")));
  const std::vector<std::string> lines = describe(menu);
  // The 2 extra lines are the submenu's heading and the separator after it.
  ASSERT_EQ(lines.size(), GetParam().items + 2);
  EXPECT_EQ(lines.front(), "> Show Subfolders");
  EXPECT_EQ(lines.back(), "-");
  const std::vector<std::string> head(lines.begin() + 1, lines.begin() + 1 + GetParam().head.size());
  EXPECT_EQ(head, GetParam().head);
  // The candidates are kept in full even when the submenu lists fewer of them.
  EXPECT_EQ(view.menus().subfolderCandidates().size(), static_cast<std::size_t>(GetParam().children - 1));
}

// The last case reaches the submenu's limit: of 1200 candidates 1000 are listed, and with the 3
// lines before them that gives 1003.
INSTANTIATE_TEST_SUITE_P(
    Counts, SubmenuTest,
    ::testing::Values(SubmenuCase{2, {"  6070 f0"}, 1},
                      SubmenuCase{5, {"  7071 All", "  7072 3 Largest", "  -", "  6070 f3", "  6071 f2"}, 7},
                      SubmenuCase{1201, {"  7071 All", "  7072 3 Largest", "  -", "  6070 f1199"}, 1003}));

// Both children fit the width of 5 and the threshold is 0, so nothing is left to offer. The
// builder then returns false and adds nothing, not even a separator.
TEST_F(MenuTest, NoSubmenuWhenEveryChildIsShown) {
  folder(L"p\\a", MB);
  folder(L"p\\b", MB);
  DiskGraphView& view = canvas(2, 5, 0);
  wxMenu menu;
  EXPECT_FALSE(view.menus().buildShowSubfoldersMenu(menu, folder(L"p")));
  EXPECT_EQ(menu.GetMenuItemCount(), 0u);
}

TEST_F(MenuTest, ShowingCandidatesAddsThemToTheDiagram) {
  for (int i = 0; i < 5; ++i) folder(L"p\\f" + std::to_wstring(i), MB * (1 + i));
  DiskGraphView& view = canvas(2, 1, 0);
  wxMenu menu;
  view.menus().buildFolderMenu(menu, folder(L"p"));
  // The command relies on the menu built just before it, which sets the folder and its candidates.
  // f4 is shown already, so f3, f2 and f1 are added.
  view.menus().runMenuCommand(DiagramMenus::showThreeLargest);
  EXPECT_EQ(shown(), (std::vector<std::wstring>{L"", L"p", L"p\\f1", L"p\\f2", L"p\\f3", L"p\\f4"}));
  // Built again because the candidates have changed: only f0 is left, and adding it gives the
  // root, p and five children.
  view.menus().buildFolderMenu(menu, folder(L"p"));
  view.menus().runMenuCommand(DiagramMenus::firstCandidate);
  EXPECT_EQ(shown().size(), 7u);
}

}  // namespace
