// Keys and context menus of the lists: the result tabs' two- and five-column lists (a bare
// ContentListCtrl) and the contents pane's folder list and folder contents.
#include "ListFixture.h"

#include <wx/menu.h>

#include "diagram/FileOrFolderPtr.h"

namespace {

// The values double as indexes into the kinds array of openCaseName, so a new kind needs its name
// there at the same position. The folder list and the folder contents are two modes of the
// fixture's pane; the other kinds are bare lists that differ by their column count.
enum class Kind { twoColumns, folderList, folderContents, fiveColumns, fourColumns };

// Runs the same gestures against either sort of list: makeList hands out the pane or a new bare
// list as a ContentListCtrl, and the helpers below take that reference, so a test body needs no
// branch by kind. What a gesture caused is read from the fixture's records: calls_, boxes_ and
// opened_.
class ListKeys : public ListTest {
 protected:
  // A list of the kind with rows for folders "a", "b" and the file "f" (in that order), none
  // selected; the five-column list also lists the file "g" of folder "a".
  ContentListCtrl& makeList(Kind kind) {
    // The folders get a directory and a vertex each, the file exists on disk only. The diagram
    // comes after them, because select() works on the canvas that showDiagram() makes.
    diskFolder(L"a", 1);
    diskFolder(L"b", 1);
    diskFile(L"f", 1);
    showDiagram();
    if (kind == Kind::folderList || kind == Kind::folderContents) {
      if (kind == Kind::folderList) {
        // Two selected folders put the pane in its folder list mode, where the rows are those
        // folders alone: this kind has no row for "f".
        select({folder(L"a"), folder(L"b")});
      } else {
        // With nothing selected the pane lists the root's contents. Sorting them by name,
        // ascending, gives "a", "b" and "f" the rows 0, 1 and 2, which the cases below rely on;
        // the sizes here are too alike to fix an order.
        select({});
        pane_->contentsSortColumn = 0;
        pane_->contentsSortSigns[0] = 1;
        pane_->sortRows();
      }
      return *pane_;
    }
    // The frame is the parent and destroys the list with itself; list_ points only at the latest
    // one made.
    list_ = new ContentListCtrl(frame_);
    const int columns = kind == Kind::twoColumns ? 2 : (kind == Kind::fiveColumns ? 5 : 4);
    for (int i = 0; i < columns; ++i) list_->AppendColumn(wxString::Format("c%d", i));
    // The fixture's findDriveRecord answers for this graph alone, so a list holding another graph
    // would get no drive record.
    list_->diskGraph = record_.graph;
    list_->rootVertex = record_.rootVertex;
    // Lists of more than three columns carry the row's location in the fourth, here the drive
    // root; the two-column list gets just the name.
    auto texts = [columns](const wchar_t* name) {
      std::vector<wxString> row{name};
      if (columns > 3) row = {name, "", "", L"C:\\"};
      return row;
    };
    for (const wchar_t* name : {L"a", L"b"})
      list_->appendRow(new FileOrFolderPtr(folder(name), record_.graph, record_.rootVertex), texts(name));
    // Zeroed data with one character set is a complete, terminated name, and without the directory
    // attribute the record describes a file.
    WIN32_FIND_DATAW file{};
    file.cFileName[0] = L'f';
    list_->appendRow(new FileOrFolderPtr(&file), texts(L"f"));
    if (kind == Kind::fiveColumns) {
      diskFile(L"a\\g", 1);
      file.cFileName[0] = L'g';
      // The only row whose location is not the root: it shows that opening joins this column with
      // the name, "C:\a" and "g" giving "C:\a\g".
      list_->appendRow(new FileOrFolderPtr(&file), {L"g", "", "", L"C:\\a"});
    }
    return *list_;
  }
  // Earlier selections are cleared first, since setting the state of some rows leaves the others
  // as they were.
  void selectIn(ContentListCtrl& list, const std::vector<long>& rows) {
    for (long row = 0; row < list.GetItemCount(); ++row) list.SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (long row : rows) list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  // The event passes through the list's own event handling instead of a direct call to a method,
  // so the binding of the key event is tested as well. ProcessEvent returns after the handlers
  // ran, so the results can be checked at once.
  void key(ContentListCtrl& list, int code, int modifiers) {
    wxKeyEvent event(wxEVT_KEY_UP);
    event.m_keyCode = code;
    event.SetControlDown(modifiers & wxMOD_CONTROL);
    event.SetShiftDown(modifiers & wxMOD_SHIFT);
    event.SetAltDown(modifiers & wxMOD_ALT);
    event.SetEventObject(&list);
    list.GetEventHandler()->ProcessEvent(event);
  }
  // Flattens a menu to "id:text" strings with "-" for a separator, so one comparison covers ids,
  // texts and order. The label text comes without mnemonic and accelerator.
  static std::vector<std::string> menuItems(wxMenu* menu) {
    std::vector<std::string> items;
    for (wxMenuItem* item : menu->GetMenuItems())
      items.push_back(item->IsSeparator() ? "-" : std::to_string(item->GetId()) + ":" + item->GetItemLabelText().ToStdString());
    return items;
  }
  // Stays null while a test uses only the pane's kinds.
  ContentListCtrl* list_ = nullptr;
};

struct KeyCase {
  Kind kind;
  int modifiers;
  // Zero is a real expectation, a deletion without undo, so "nothing" needs a negative value.
  int flags;  // -1: nothing reaches the shell
};

class DeleteKeys : public ListKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DeleteKeys, RecycleDeleteOrNothing) {
  ContentListCtrl& list = makeList(GetParam().kind);
  selectIn(list, {0});
  // Reports success without deleting; the fixture records the path and flags before it asks this
  // function.
  shellAnswer_ = [](SHFILEOPSTRUCTW*) { return 0; };
  key(list, WXK_DELETE, GetParam().modifiers);
  if (GetParam().flags < 0) {
    EXPECT_TRUE(calls_.empty());
  } else {
    // Stops the test here when no call came, as the next lines read the first element.
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].path, L"C:\\a");
    EXPECT_EQ(calls_[0].flags, GetParam().flags);
  }
}

// Each of four kinds meets five modifier sets, 20 cases in all. Shift decides between recycling
// and deleting, and Ctrl added to it changes nothing, while Ctrl or Alt without Shift must not
// delete.
std::vector<KeyCase> deleteKeyCases() {
  std::vector<KeyCase> cases;
  for (Kind kind : {Kind::twoColumns, Kind::folderList, Kind::folderContents, Kind::fiveColumns}) {
    cases.push_back({kind, wxMOD_NONE, FOF_ALLOWUNDO});
    cases.push_back({kind, wxMOD_SHIFT, 0});
    cases.push_back({kind, wxMOD_SHIFT | wxMOD_CONTROL, 0});
    cases.push_back({kind, wxMOD_CONTROL, -1});
    cases.push_back({kind, wxMOD_ALT, -1});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, DeleteKeys, ::testing::ValuesIn(deleteKeyCases()));

struct BusyCase {
  Kind kind;
  bool search;  // a folder search runs, else the update scan
};

class BusyDrive : public ListKeys, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(BusyDrive, DeleteRefused) {
  ContentListCtrl& list = makeList(GetParam().kind);
  selectIn(list, {0});
  // Clearing neverRun is enough to make the drive count as busy; no scan thread is started.
  if (GetParam().search) {
    record_.search->neverRun = false;
  } else {
    record_.updateScan.neverRun = false;
  }
  key(list, WXK_DELETE, wxMOD_NONE);
  EXPECT_TRUE(calls_.empty());
  // Comparing the whole list also proves that no confirmation was asked: an unanswered question
  // gets "no" from the fixture, so the empty calls_ alone would not tell a refusal from a declined
  // question.
  EXPECT_EQ(boxes_, std::vector<std::wstring>{L"Kestrix|Cannot delete while the scan is running\n\n"});
  wxUpdateUIEvent update(ContentListCtrl::recycleCommand);
  // Enabled beforehand, so that a disabled state afterwards can come only from the handler.
  update.Enable(true);
  list.onUpdateUI(update);
  EXPECT_FALSE(update.GetEnabled());
}

INSTANTIATE_TEST_SUITE_P(Lists, BusyDrive,
                         ::testing::Values(BusyCase{Kind::twoColumns, false}, BusyCase{Kind::folderContents, true},
                                           BusyCase{Kind::fiveColumns, true}));

TEST_F(ListKeys, EnterWithTwoRowsDoesNothing) {
  for (Kind kind : {Kind::twoColumns, Kind::folderContents}) {
    ContentListCtrl& list = makeList(kind);
    int selections = 0;
    // Set anew in each pass, because it refers to the counter of that pass. The generic parameters
    // accept whatever the service is called with.
    listServices().selectInDiskDiagram = [&selections](auto&&...) { ++selections; };
    selectIn(list, {0, 1});
    key(list, WXK_RETURN, wxMOD_NONE);
    key(list, WXK_NUMPAD_ENTER, wxMOD_CONTROL);
    EXPECT_EQ(selections, 0);
    EXPECT_TRUE(opened_.empty());
  }
}

// Enter, Ctrl+Enter and the double click on one selected row. The diagram's selection is
// recorded as the folders it is handed (a file row selects nothing there); the openers record
// what they open. Enter with Shift or Alt is left to the toolkit.
enum class Gesture { enter, keypadEnter, ctrlEnter, shiftEnter, ctrlAltEnter, doubleClick };

// The two expectations are written differently: selected is a vertex path below the drive root
// ("a"), opened is the opener's record, a word and a full path ("explorer C:\a").
struct OpenCase {
  Kind kind;
  Gesture gesture;
  const wchar_t* row;       // the selected row's name
  const wchar_t* selected;  // the folder selected in the diagram; empty: none
  const wchar_t* opened;    // what was opened; empty: nothing
};

class OpenRows : public ListKeys, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRows, SelectOpenOrNothing) {
  const OpenCase& sample = GetParam();
  ContentListCtrl& list = makeList(sample.kind);
  std::vector<std::wstring> selected;
  listServices().selectInDiskDiagram = [&](const std::vector<long>& rows, qk::Graph*, qk::Vertex*, qk::Vertex*,
                                           wxListCtrl*, bool, std::vector<long>&) {
    // A file row has no folder to record, so a call for one leaves the vector empty, the same as
    // no call.
    for (long row : rows)
      if (FileOrFolderPtr* data = list.rowData(row); data != nullptr && data->isFolder)
        selected.push_back(pathOf(data->vertex()));
  };
  // Looks the row up by name, so the cases don't depend on sort order. A name that isn't listed
  // ends at the item count and fails the assertion instead of selecting a row that doesn't exist.
  long row = 0;
  while (row < list.GetItemCount() && list.rowText(row, 0) != sample.row) ++row;
  ASSERT_LT(row, list.GetItemCount()) << "no row " << sample.row;
  selectIn(list, {row});
  switch (sample.gesture) {
    case Gesture::enter:
      key(list, WXK_RETURN, wxMOD_NONE);
      break;
    case Gesture::keypadEnter:
      key(list, WXK_NUMPAD_ENTER, wxMOD_NONE);
      break;
    case Gesture::ctrlEnter:
      key(list, WXK_RETURN, wxMOD_CONTROL);
      break;
    case Gesture::shiftEnter:
      key(list, WXK_RETURN, wxMOD_SHIFT);
      break;
    case Gesture::ctrlAltEnter:
      key(list, WXK_NUMPAD_ENTER, wxMOD_ALT | wxMOD_CONTROL);
      break;
    case Gesture::doubleClick: {
      // The click is given no position; the row meant is the one selected above.
      wxMouseEvent click(wxEVT_LEFT_DCLICK);
      click.SetEventObject(&list);
      list.GetEventHandler()->ProcessEvent(click);
      break;
    }
  }
  const std::wstring folderSelected = sample.selected;
  const std::wstring opened = sample.opened;
  // Whole vectors are compared, so a folder selected twice, or a file opened twice, fails too.
  EXPECT_EQ(selected, folderSelected.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{folderSelected});
  EXPECT_EQ(opened_, opened.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{opened});
  EXPECT_TRUE(boxes_.empty());
}

std::vector<OpenCase> openCases() {
  using G = Gesture;
  const wchar_t* none = L"";
  const wchar_t* explorerA = L"explorer C:\\a";
  // The location "C:\" already ends in a backslash, and the expected path has just that one.
  const wchar_t* openF = L"open C:\\f";
  return {
      // Result tabs: Enter selects a folder in the diagram (a file row has none to select);
      // the two-column list opens nothing itself, the five-column one opens "Location\Name".
      {Kind::twoColumns, G::enter, L"a", L"a", none},
      {Kind::twoColumns, G::enter, L"f", none, none},
      {Kind::twoColumns, G::ctrlEnter, L"a", none, none},
      {Kind::twoColumns, G::ctrlEnter, L"f", none, none},
      {Kind::twoColumns, G::doubleClick, L"a", L"a", none},
      {Kind::twoColumns, G::doubleClick, L"f", none, none},
      {Kind::fiveColumns, G::enter, L"a", L"a", none},
      {Kind::fiveColumns, G::enter, L"f", none, none},
      {Kind::fiveColumns, G::ctrlEnter, L"a", none, explorerA},
      {Kind::fiveColumns, G::ctrlEnter, L"f", none, openF},
      {Kind::fiveColumns, G::ctrlEnter, L"g", none, L"open C:\\a\\g"},
      {Kind::fiveColumns, G::doubleClick, L"a", L"a", none},
      {Kind::fiveColumns, G::doubleClick, L"f", none, openF},
      {Kind::fiveColumns, G::shiftEnter, L"a", none, none},
      {Kind::fiveColumns, G::ctrlAltEnter, L"f", none, none},
      // Contents pane: a folder row is selected, a file row opened; Ctrl+Enter opens either.
      {Kind::folderList, G::enter, L"b", L"b", none},
      {Kind::folderList, G::ctrlEnter, L"a", none, explorerA},
      {Kind::folderList, G::doubleClick, L"a", L"a", none},
      {Kind::folderContents, G::keypadEnter, L"a", L"a", none},
      {Kind::folderContents, G::enter, L"f", none, openF},
      {Kind::folderContents, G::ctrlEnter, L"a", none, explorerA},
      {Kind::folderContents, G::ctrlEnter, L"f", none, openF},
      {Kind::folderContents, G::doubleClick, L"a", L"a", none},
      {Kind::folderContents, G::doubleClick, L"f", none, openF},
      {Kind::folderContents, G::shiftEnter, L"f", none, none},
      {Kind::folderContents, G::ctrlAltEnter, L"a", none, none},
  };
}

// Builds names such as "folderContents_enter_f". The arrays follow the order of the enumerators
// that index them. Test names must be unique, so two cases may not share kind, gesture and row.
std::string openCaseName(const ::testing::TestParamInfo<OpenCase>& info) {
  static const char* const kinds[] = {"twoColumns", "folderList", "folderContents", "fiveColumns", "fourColumns"};
  static const char* const gestures[] = {"enter", "keypadEnter", "ctrlEnter", "shiftEnter", "ctrlAltEnter", "doubleClick"};
  return std::string(kinds[static_cast<int>(info.param.kind)]) + "_" + gestures[static_cast<int>(info.param.gesture)] +
         "_" + wideToUtf8(info.param.row);
}

INSTANTIATE_TEST_SUITE_P(Lists, OpenRows, ::testing::ValuesIn(openCases()), openCaseName);

struct MenuCase {
  Kind kind;
  std::vector<long> rows;
  std::vector<std::string> items;
};

class ContextMenus : public ListKeys, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ContextMenus, IdsAndTexts) {
  ContentListCtrl& list = makeList(GetParam().kind);
  selectIn(list, GetParam().rows);
  // The caller owns the menu that buildContextMenu returns.
  std::unique_ptr<wxMenu> menu(list.buildContextMenu());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menuItems(menu.get()), GetParam().items);
  // A four-column list is the odd one out: its menu exists but is empty, and a message box
  // appears. For the other kinds no box may appear.
  EXPECT_EQ(boxes_.empty(), GetParam().kind != Kind::fourColumns);
}

// Some ids are shared: 6065 opens a folder in Explorer or a file in its application, and 6064
// stands for opening as well as selecting, so only the text tells such items apart.
const std::string R = "6042:Move to Recycle Bin";
const std::string D = "6044:Permanently delete";
const std::string explorer = "6065:Open in Windows Explorer";
const std::string application = "6065:Open in Default Application";
const std::string with = "6066:Open With...";
const std::string open = "6064:Open";
const std::string selectIt = "6064:Select in Disk Diagram";

// Rows 0 and 1 are folders, row 2 is the file. In the folder contents one file among the rows is
// enough for the file menu: rows 0 and 2 give the same items as row 2 alone. A second folder
// replaces "Open" by the selection in the diagram.
INSTANTIATE_TEST_SUITE_P(
    Lists, ContextMenus,
    ::testing::Values(
        MenuCase{Kind::twoColumns, {0}, {open, "-", R, D, "-", explorer}},
        MenuCase{Kind::fiveColumns, {0, 1}, {selectIt, "-", R, D, "-", explorer}},
        MenuCase{Kind::fiveColumns,
                 {2},
                 {"6064:Select Containing Folders in Disk Diagram", "-", R, D, "-", application, with,
                  "6063:Open Containing Folder in Windows Explorer"}},
        MenuCase{Kind::folderList, {0}, {open, selectIt, "-", R, D, "-", explorer}},
        MenuCase{Kind::folderList, {0, 1}, {selectIt, "-", R, D, "-", explorer}},
        MenuCase{Kind::folderContents, {0}, {open, "-", R, D, "-", explorer}},
        MenuCase{Kind::folderContents, {0, 1}, {selectIt, "-", R, D, "-", explorer}},
        MenuCase{Kind::folderContents, {2}, {R, D, "-", application, with}},
        MenuCase{Kind::folderContents, {0, 2}, {R, D, "-", application, with}},
        MenuCase{Kind::fourColumns, {0}, {}}));

// No selection yields a null menu, unlike the empty one of the four-column list, so callers have
// to check for null.
TEST_F(ListKeys, NoSelectionNoMenu) {
  ContentListCtrl& list = makeList(Kind::twoColumns);
  EXPECT_EQ(list.buildContextMenu(), nullptr);
}

}  // namespace
