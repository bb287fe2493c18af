// The drive page built over a fixture drive: its tool bars and limits, its link with the
// record, its update-UI rules and the edge cases of its commands.
#include <chrono>
#include <cmath>
#include <string>

#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "FolderInView.h"
#include "PanelFixture.h"
#include "diagram/DiskPanelEvents.h"
#include "resources/Art.h"

namespace {

// Two bitmaps match when both are valid, have the same size and hold the same colour bytes. An
// invalid bitmap matches nothing, not even another invalid one, so a picture that failed to load
// fails the tool checks instead of passing as equal.
bool sameImage(const wxBitmap& a, const wxBitmap& b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return false;
  const wxImage x = a.ConvertToImage();
  const wxImage y = b.ConvertToImage();
  // wxImage keeps three colour bytes per pixel, so a 16 x 16 picture compares 768 bytes.
  // std::equal gets no end for y; the size test above keeps it within y's buffer. Transparency
  // lies outside these bytes and is not compared.
  return std::equal(x.GetData(), x.GetData() + x.GetWidth() * x.GetHeight() * 3, y.GetData());
}

// One item of a tool bar: a tool's id, label, tooltip and image, a control's class name
// ("wxStaticText" with its text), or a separator (id -1).
struct Item {
  // Besides -1 for a separator, 0 is used for a control whose id is not checked.
  int id;
  // Null for a control that need not be a static text, such as the spin controls and the gauge.
  const char* label;
  const char* tooltip;
  // Null tells expectTools that the item is a control; a tool's entry names the art its normal
  // bitmap must equal.
  const char* image;
};

// The entries stand in the bar's own order, because expectTools compares by position. Separators
// take a position too, so moving or dropping one shifts the tools after it.
std::vector<Item> mainTools() {
  return {{5037, "Select All", "Select All", "qk_Edit_SelectAll"},
          {6028, "Unselect All", "Unselect All", "qk_Edit_UnSelectAll"},
          {6029, "Invert Selection", "Invert Selection", "qk_Edit_InvertSelection"},
          {6026, "Find", "Find and Select Folders", "qk_Search"},
          {6061, "Find Dup Files", "Find Duplicate Files", "qk_Search_Dup"},
          {-1, "", "", ""},
          {8508, "Rescan Disk", "Rescan Disk", "qk_Disk_Rescan"},
          {6052, "Rescan Selected Folders", "Rescan Selected Folders", "qk_Group_Rescan"},
          {-1, "", "", ""},
          {8003, "Hide Selected", "Hide Selected Folders", "qk_Hide_Selected"},
          {8006, "Unhide", "Unhide", "qk_Add"},
          {-1, "", "", ""},
          {8004, "Recycle Selected", "Move Selected To Recycle Bin", "qk_Recycle_Selected"},
          {8005, "Delete Selected", "Delete Selected Permanently", "qk_Edit_Delete_Selected"},
          {8507, "Empty Recycle Bin", "Empty Recycle Bin", "qk_Bin_Delete"},
          {-1, "", "", ""},
          {7999, "Arrange", "Arrange", "qk_Layout_ForceDirected"},
          {6022, "Left", "Rotate Anticlockwise", "qk_Layout_RotateLeft"},
          {6023, "Right", "Rotate Clockwise", "qk_Layout_RotateRight"},
          {6024, "Vert", "Flip Vertically", "qk_Layout_FlipVert"},
          {6025, "Horz", "Flip Horizontally", "qk_Layout_FlipHorz"}};
}

// Walks the bar and the list side by side and picks the checks by the kind of item: separator,
// control or tool. An ASSERT in here leaves this function alone; the calling test goes on with its
// next line.
void expectTools(wxToolBar* bar, const std::vector<Item>& items) {
  // Checked first and fatally, since the loop asks the bar for a tool at each index of the list.
  ASSERT_EQ(bar->GetToolsCount(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
    const Item& item = items[i];
    // Must come before the image test: a separator's image is an empty string, not null, so it
    // would otherwise be compared as a tool.
    if (item.id == -1) {
      EXPECT_TRUE(tool->IsSeparator()) << i;
    } else if (item.image == nullptr) {
      ASSERT_TRUE(tool->IsControl()) << i;
      // The cast gives null for a control that is no static text. That is an error only where the
      // item names a label; the spin controls are matched by id instead, and the gauge (id 0, no
      // label) just has to be a control.
      auto* text = dynamic_cast<wxStaticText*>(tool->GetControl());
      if (item.label != nullptr) {
        ASSERT_NE(text, nullptr) << i;
        EXPECT_EQ(text->GetLabel(), item.label) << i;
      } else if (item.id > 0) {
        EXPECT_EQ(tool->GetControl()->GetId(), item.id) << i;
      }
    } else {
      EXPECT_EQ(tool->GetId(), item.id) << i;
      EXPECT_EQ(tool->GetLabel(), item.label) << i;
      EXPECT_EQ(tool->GetShortHelp(), item.tooltip) << i;
      EXPECT_TRUE(tool->GetLongHelp().empty()) << i;
      // An art name that yields no valid bitmap fails here as well, because sameImage rejects it.
      EXPECT_TRUE(sameImage(tool->GetNormalBitmap(), artBitmap(item.image))) << item.image;
    }
  }
}

// SetUp only puts two files on the drive and opens no page, so each test can change settings or
// the schema before the page is built.
class PanelConstruction : public PanelTest {
 protected:
  void SetUp() override {
    drives_.file("a/a1", "aaaa");
    drives_.file("b/b1", "bb");
  }
};

TEST_F(PanelConstruction, ToolBarsLimitsAndLink) {
  drives_.mapDrives({{'C', ""}});
  prepareStore(data_, settings_, pool_);
  // The drive's record is fetched after this scan, and the graph values are set on it before the
  // page is made, since the constructor takes its starting limits from them.
  data_.scans().initialScan(nullptr);
  c_ = &driveOf(data_, L'C');
  setGraphValue<SubgraphDepth>(PropertySchema::graphSubgraphDepth, 0);
  setGraphValue<NumberOfSiblings>(PropertySchema::graphNumberOfSiblings, 7);
  setGraphValue<ThresholdMB>(PropertySchema::graphThresholdMB, 0);
  setGraphValue<LayoutIndex>(PropertySchema::graphLayoutIndex, 3);
  frame_ = new wxFrame(nullptr, wxID_ANY, "page");
  panel_ = new DiskPanel(host_, c_, frame_);
  // The cast gives the page's address as a DiskPanelLink, which may differ from the address of the
  // DiskPanel itself.
  EXPECT_EQ(c_->diskPanel.load(), static_cast<DiskPanelLink*>(panel_));
  // The addresses are compared: page and canvas must share one mutex object, or a thread locking
  // through the page would not keep out one locking through the canvas.
  EXPECT_EQ(&panel_->diagramMutex(), &panel_->diagram->mutex());

  expectTools(panel_->mainToolBar, mainTools());
  EXPECT_EQ(panel_->mainToolBar->GetWindowStyle() & wxTB_FLAT, wxTB_FLAT);
  EXPECT_EQ(panel_->arrangeTool, panel_->mainToolBar->FindById(7999));
  EXPECT_TRUE(sameImage(panel_->mainToolBar->FindById(8006)->GetDisabledBitmap(), artBitmap("qk_Add_Gray")));
  EXPECT_EQ(panel_->mainToolBar->FindById(8006)->GetDropdownMenu(), panel_->hiddenMenu);
  ASSERT_EQ(panel_->mainToolBar->FindById(7999)->GetDropdownMenu(), panel_->layoutMenu);
  const std::vector<std::pair<int, const char*>> layouts = {
      {6019, "&Hierarchical Layout"}, {6020, "&Radial Layout"}, {6021, "&Force-Directed Layout"}};
  // Fatal, so that the loop does not ask for a menu item past the end.
  ASSERT_EQ(panel_->layoutMenu->GetMenuItemCount(), layouts.size());
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const wxMenuItem* item = panel_->layoutMenu->FindItemByPosition(i);
    EXPECT_EQ(item->GetId(), layouts[i].first);
    // GetItemLabel keeps the ampersand that marks the shortcut letter, so the expected texts
    // contain it.
    EXPECT_EQ(item->GetItemLabel(), layouts[i].second);
  }

  expectTools(panel_->limitsToolBar, {{6056, "Refresh", "Refresh", "qk_Subgraph_Refresh"},
                                      {0, " Depth:", nullptr, nullptr},
                                      {8000, nullptr, nullptr, nullptr},
                                      {0, " Width:", nullptr, nullptr},
                                      {8001, nullptr, nullptr, nullptr},
                                      {0, " Size (MB) >", nullptr, nullptr},
                                      {8002, nullptr, nullptr, nullptr},
                                      {0, "   ", nullptr, nullptr},
                                      {6055, "Pause scan", "Pause the scan", "qk_Pause"},
                                      {6054, "Continue scan", "Scan folders that are not up-to-date", "qk_Continue"},
                                      {0, " ", nullptr, nullptr},
                                      {0, nullptr, nullptr, nullptr},
                                      {0, "  ", nullptr, nullptr},
                                      {0, "  ", nullptr, nullptr}});
  // Positions count from 0 and include the spacer texts: Refresh is 0, the three labels and spin
  // controls fill 1 to 6, a spacer is 7, pause and continue are 8 and 9, a spacer is 10 and the
  // gauge is 11.
  EXPECT_EQ(panel_->limitsToolBar->GetToolByPos(11)->GetControl(), panel_->gauge);
  EXPECT_EQ(panel_->limitsToolBar->GetToolByPos(13)->GetControl(), panel_->statusText);
  EXPECT_TRUE(sameImage(panel_->pauseTool->GetDisabledBitmap(), artBitmap("qk_Pause_Gray")));
  EXPECT_TRUE(sameImage(panel_->continueTool->GetDisabledBitmap(), artBitmap("qk_Continue_Gray")));
  EXPECT_FALSE(panel_->refreshTool->GetDisabledBitmap().IsOk());  // no grey refresh icon: the toolkit's

  struct Spin {
    wxSpinCtrl* spin;
    int min, max, value;
  };
  // SubgraphDepth 0 keeps the default 2; ThresholdMB 0 is taken.
  for (const Spin& s : {Spin{panel_->depthSpin, 1, 20, 2}, Spin{panel_->widthSpin, 1, 20, 7},
                        Spin{panel_->sizeSpin, 0, 10000, 0}}) {
    EXPECT_EQ(s.spin->GetMin(), s.min) << s.spin->GetId();
    EXPECT_EQ(s.spin->GetMax(), s.max) << s.spin->GetId();
    EXPECT_EQ(s.spin->GetValue(), s.value) << s.spin->GetId();
  }
  // The canvas must start with the same limits as the spin controls, not with the raw stored 0 for
  // the depth.
  EXPECT_EQ(panel_->diagram->depth(), 2);
  EXPECT_EQ(panel_->diagram->width(), 7);
  EXPECT_FALSE(panel_->gauge->IsShown());
  EXPECT_EQ(panel_->gauge->GetRange(), 200);
  EXPECT_EQ(panel_->statusText->GetForegroundColour(), wxColour(80, 80, 80));

  // Deleting the frame destroys the page as its child, and the page's end must clear the link in
  // the record, or the record would point at a dead page.
  delete frame_;
  frame_ = nullptr;
  EXPECT_EQ(c_->diskPanel.load(), nullptr);
}

// The host hears of a page going while the page and its canvas are still whole, so the
// windows that hold its diagram can let go first.
TEST_F(PanelConstruction, ClosingPageTellsTheHostFirst) {
  open();
  int closings = 0;
  bool whole = false;
  host_.closing = [&](DiskPanel& page) {
    ++closings;
    // Evaluated inside the callback, while the page is closing: the page passed must be the one
    // under test, the record must still link to it and its canvas must still have a renderer. The
    // result is kept in a local because the page is gone by the time it is checked.
    whole = &page == panel_ && c_->diskPanel.load() == &page && page.diagram->renderer() != nullptr;
    // Takes the canvas's mutex as a window letting go of the diagram would; this needs the canvas
    // to be still alive. The lock ends with the callback, before the teardown goes on.
    std::lock_guard<std::recursive_mutex> lock(page.diagram->mutex());
  };
  closePanel();
  EXPECT_EQ(closings, 1);
  EXPECT_TRUE(whole);
}

TEST_F(PanelConstruction, GraphWithoutLayoutSlotFailsAndStaysUnlinked) {
  drives_.mapDrives({{'C', ""}});
  prepareStore(data_, settings_, pool_);
  data_.scans().initialScan(nullptr);
  c_ = &driveOf(data_, L'C');
  // Done after the store and the scan, so that the page's constructor is the step that misses the
  // property.
  data_.schema().propertyIndex[PropertySchema::graphLayoutIndex] = PropertySchema::unsetIndex;
  frame_ = new wxFrame(nullptr, wxID_ANY, "page");
  try {
    // The constructor throws, so no pointer comes back and the language frees the memory; there is
    // nothing to delete here.
    new DiskPanel(host_, c_, frame_);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Cannot find LayoutIndex property in the list of graph properties");
  }
  EXPECT_EQ(c_->diskPanel.load(), nullptr);
  // The half-built page must also have left its parent's child list, or the frame would later
  // destroy a window that no longer exists.
  EXPECT_TRUE(frame_->GetChildren().empty());
}

// A tree of four top folders with a nested pair, for the update-UI and command tests.
class PanelCommands : public PanelTest {
 protected:
  void SetUp() override {
    for (const char* file : {"a/a1", "a/x/x1", "b/b1", "c/c1", "d/d1"}) drives_.file(file, "data");
    open();
  }
  // Makes the scan read as running (started, not done) or idle.
  void scanRunning(bool running) {
    // Both flags go together: running stores false in both, idle stores true in both. No scan
    // thread is started, so the command rules can be tested without timing.
    c_->updateScan.neverRun = !running;
    c_->updateScan.done = !running;
  }
};

TEST_F(PanelCommands, UpdateUiRulesOverScanSelectionAndDriveType) {
  // Commands that depend on the scan alone: enabled while idle, disabled while it runs, whatever
  // the selection and drive type.
  const int ruleA[] = {8508, 6056, 6054, 8000, 8001, 8002, 6026, 6061, 7999};
  for (bool running : {false, true}) {
    for (bool withSelection : {false, true}) {
      // With two scan states, two selection states and five types, the checks below run for 20
      // combinations.
      for (int type = 2; type <= 6; ++type) {
        scanRunning(running);
        c_->driveType = type;
        select(withSelection ? std::vector<std::wstring>{L"a"} : std::vector<std::wstring>{});
        const std::string where = "running " + std::to_string(running) + " selection " +
                                  std::to_string(withSelection) + " type " + std::to_string(type);
        // enabled() gives 1, 0 or -1, the last when the rules leave the state alone. A bool
        // compares as 1 or 0, so an unhandled id fails here in both scan states.
        for (int id : ruleA) EXPECT_EQ(enabled(id), !running) << id << " " << where;
        const bool selectionRule = !running && withSelection;
        // Follows the selection only and so stays usable during a scan, unlike the commands under
        // selectionRule.
        EXPECT_EQ(enabled(6028), withSelection) << where;
        EXPECT_EQ(enabled(6055), running) << where;
        EXPECT_EQ(enabled(8004), (type == 3 || type == 6) && selectionRule) << where;
        EXPECT_EQ(enabled(8005), type != 5 && selectionRule) << where;
        EXPECT_EQ(enabled(6052), selectionRule) << where;
        EXPECT_EQ(enabled(8003), selectionRule) << where;
        EXPECT_EQ(enabled(8006), false) << where;  // nothing hidden
        EXPECT_EQ(enabled(8507), -1) << where;     // keeps its state
      }
    }
  }
  scanRunning(false);
  // Put straight into the list without hiding the folder, because the rule for 8006 looks at the
  // list and the scan state.
  panel_->diagram->hiddenFolders().push_back(vertex(L"d"));
  EXPECT_EQ(enabled(8006), 1);
  scanRunning(true);
  EXPECT_EQ(enabled(8006), 0);
  scanRunning(false);
}

TEST_F(PanelCommands, SelectionRotationAndFlips) {
  DiskGraphView_& view = *panel_->diagram->renderer();
  // Invert with nothing selected selects everything, in reverse view order; twice gives back
  // the selection before.
  select({L"a", L"b"});
  command(6029);
  EXPECT_EQ(selected().size(), view.drawSequence().size() - 2);
  EXPECT_EQ(selected().front(), view.drawSequence().back()->vertex());
  command(6029);
  EXPECT_EQ(selected(), (std::vector<qk::Vertex*>{vertex(L"a"), vertex(L"b")}));
  command(6028);
  EXPECT_TRUE(selected().empty());
  command(5037);
  EXPECT_EQ(selected().size(), view.drawSequence().size());

  // Three anticlockwise turns of 90 degrees end at 90.
  settings_.rotation.AngleIndex = 0;
  panel_->diagram->placement().rotationAngle = 0;
  // Each turn takes 90 off the angle and wraps below zero: 0, 270, 180, 90.
  for (int i = 0; i < 3; ++i) command(6022);
  EXPECT_EQ(panel_->diagram->placement().rotationAngle, 90);
  settings_.rotation.AngleIndex = 7;  // no step
  command(6023);
  EXPECT_EQ(panel_->diagram->placement().rotationAngle, 90);

  // A vertical flip mirrors Y; with every Y equal it changes nothing.
  std::map<qk::Vertex*, std::int32_t> before;
  for (const auto& [vertex, entry] : view.vertexMap()) before[vertex] = view.getY(entry);
  const auto [low, high] = std::minmax_element(before.begin(), before.end(),
                                               [](auto& a, auto& b) { return a.second < b.second; });
  // Mirroring within the diagram's own range maps y to low + high - y. With low 10 and high 110
  // the sum is 120, so 30 goes to 90 and the two ends change places.
  const std::int32_t sum = low->second + high->second;
  command(6024);
  for (const auto& [vertex, entry] : view.vertexMap()) EXPECT_EQ(view.getY(entry), sum - before[vertex]);
  // With all at 40 the sum is 80 and 80 - 40 is 40 again, the case of a range with no height.
  for (const auto& [vertex, entry] : view.vertexMap()) view.setY(entry, 40);
  command(6024);
  for (const auto& [vertex, entry] : view.vertexMap()) EXPECT_EQ(view.getY(entry), 40);
}

TEST_F(PanelCommands, LayoutCommandsShowTheirImageOnArrange) {
  const std::pair<int, const char*> cases[] = {
      {6019, "qk_Layout_Tree"}, {6021, "qk_Layout_ForceDirected"}, {6020, "qk_Layout_Radial"}};
  for (const auto& [id, image] : cases) {
    command(id);
    EXPECT_EQ(panel_->diagram->placement().layoutCommand, id);
    // The picture is looked up on the Arrange tool 7999, not on the command's own menu item. Each
    // case has a different image from the one before, so an image left unchanged is noticed.
    EXPECT_TRUE(sameImage(panel_->mainToolBar->FindById(7999)->GetNormalBitmap(), artBitmap(image))) << image;
  }
}

// Every layout command, also the hierarchical and force-directed ones that place folders left
// of or above the root, leaves the whole diagram inside the scroll area: nothing at negative
// coordinates, the virtual size covering the bounding rectangle and its margins.
TEST_F(PanelCommands, EveryLayoutCommandLeavesTheWholeDiagramInReach) {
  frame_->Show();
  frame_->SendSizeEvent();
  pumpEvents();
  DiskGraphView& canvas = *panel_->diagram;
  // The order brings 6021 in after 6019 and again after 6020, so a layout is also tried on
  // positions left by another one.
  for (int id : {6019, 6021, 6020, 6021, 6019}) {
    command(id);
    const qk::Rectangle box = canvas.renderer()->getBoundingRectangle();
    EXPECT_GE(box.left, 0) << id;
    EXPECT_GE(box.top, 0) << id;
    const wxSize extent = canvas.GetVirtualSize();
    EXPECT_GE(extent.x, box.right + canvas.placement().extentMarginX) << id;
    EXPECT_GE(extent.y, box.bottom + canvas.placement().extentMarginY) << id;
  }
}

// A drive whose diagram is larger than the window: 24 folders of 16 of 2 below the root.
class PanelView : public PanelTest {
 protected:
  void SetUp() override {
    // The sizes are all different: 1 + i * 32 + j * 2 + k runs from 1 to 768 without a gap, since
    // j and k together cover 0 to 31 for each i.
    for (int i = 0; i < 24; ++i)
      for (int j = 0; j < 16; ++j)
        for (int k = 0; k < 2; ++k)
          drives_.file("f" + std::to_string(i) + "/g" + std::to_string(j) + "/h" + std::to_string(k) + "/data",
                       std::string(1 + i * 32 + j * 2 + k, 'x'));
    open(4, 24);
    frame_->SetClientSize(600, 450);
    frame_->Show();
    // The page arranges its diagram once more at its first paint.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!panel_->arranged && std::chrono::steady_clock::now() < end) pumpEvents();
    // The wait above gives up after 20 seconds. A fatal failure in SetUp keeps the test body from
    // running on a page not yet arranged.
    ASSERT_TRUE(panel_->arranged);
    DiskGraphView& canvas = *panel_->diagram;
    const qk::Rectangle box = canvas.renderer()->getBoundingRectangle();
    // The diagram must exceed the window both ways; otherwise a folder would be in view without
    // scrolling and the tests below would prove nothing.
    ASSERT_GT(box.right - box.left, canvas.GetClientSize().x);
    ASSERT_GT(box.bottom - box.top, canvas.GetClientSize().y);
  }
  DiskGraphView& canvas() { return *panel_->diagram; }
};

TEST_F(PanelView, TheFirstArrangementShowsTheRoot) { EXPECT_TRUE(folderInView(canvas(), c_->rootVertex)); }

// Each layout, turn and flip the user asks for brings the first selected folder (in selection
// order), or the root with none selected, wholly into the window, from any scroll position.
TEST_F(PanelView, UserArrangementsBringTheFirstSelectedFolderIntoView) {
  const int commands[] = {6019, 6020, 6021, 6022, 6023, 6024, 6025, 7999};
  for (const bool anySelected : {true, false}) {
    for (int id : commands) {
      if (anySelected) {
        // The nested folder comes first and its far-off sibling branch f0 second, so bringing the
        // wrong one into view is noticed.
        select({L"f23\\g15", L"f0"});
      } else {
        command(6028);
      }
      qk::Vertex* focus = anySelected ? vertex(L"f23\\g15") : c_->rootVertex;
      // 100000 lies beyond the scroll range and is cut to its end, so the starts are the top left,
      // bottom right and top right corners.
      for (const wxPoint start : {wxPoint(0, 0), wxPoint(100000, 100000), wxPoint(100000, 0)}) {
        canvas().Scroll(start.x, start.y);
        command(id);
        EXPECT_TRUE(folderInView(canvas(), focus)) << id << (anySelected ? " selected" : " root") << " from "
                                                   << start.x << "," << start.y;
      }
    }
  }
}

// A rebuild after a scan leaves the view where the user had it.
TEST_F(PanelView, ARebuildAfterAScanKeepsTheViewStart) {
  canvas().Scroll(20, 30);
  // Read back rather than assumed to be 20, 30, as the scroll range may have limited the request.
  const wxPoint before = canvas().GetViewStart();
  // The event is sent by hand with no scan behind it, which runs the rebuild alone.
  wxCommandEvent finished(EVT_SCAN_FINISHED);
  panel_->ProcessWindowEvent(finished);
  EXPECT_EQ(canvas().GetViewStart(), before);
}

TEST_F(PanelCommands, RescanLogLines) {
  struct Case {
    std::vector<std::wstring> selection;
    std::vector<std::wstring> lines;
  };
  const std::wstring root = c_->root;
  const Case cases[] = {
      {{L"", L"a"}, {L"Prepearing for disk " + root + L" full rescan"}},
      {{L"a", L"b", L"c"}, {L"Prepearing to rescan 3 folders on disk " + root}},
      {{L"b"}, {}},
  };
  for (const Case& c : cases) {
    host_.lines.clear();
    select(c.selection);
    command(6052);
    // The scan must end before the lines are compared and before the next case selects and
    // rescans.
    finishScan();
    EXPECT_EQ(host_.lines, c.lines) << c.selection.size();
  }
  // The rescan of the root marks the whole drive; the scan reads it again.
  EXPECT_EQ(LogCapture::countStartingWith(L"Disk " + root + L" scan started"), 3u);
}

TEST_F(PanelCommands, UnhideMenuFollowsTheHiddenList) {
  for (const wchar_t* path : {L"a", L"b", L"c"}) {
    select({path});
    command(8003);
  }
  ASSERT_EQ(panel_->hiddenMenu->GetMenuItemCount(), 3u);
  // Menu ids are 8007 plus the position in the hidden list, so the third entry is 8009.
  EXPECT_EQ(panel_->hiddenMenu->FindItemByPosition(2)->GetId(), 8009);
  EXPECT_EQ(panel_->hiddenMenu->FindItemByPosition(2)->GetHelp(), c_->root + L"c");
  command(8009);  // the third item shows "c" again
  EXPECT_TRUE(shown(L"c"));
  EXPECT_EQ(panel_->hiddenMenu->GetMenuItemCount(), 2u);
  // Two folders are left, with ids 8007 and 8008, so 8009 now points past the end of the list.
  command(8009);  // a left-over id beyond the list does nothing
  EXPECT_EQ(panel_->hiddenMenu->GetMenuItemCount(), 2u);
}

TEST_F(PanelCommands, UnhideMenuEscapesAmpersandsAndStopsAt500) {
  std::vector<qk::Vertex*>& hidden = panel_->diagram->hiddenFolders();
  hidden.clear();
  qk::Vertex* folder = vertex(L"a");
  valueOf<qk::Name>(data_, folder, PropertySchema::vertexName).set(L"R&D");
  for (int i = 0; i < 501; ++i) hidden.push_back(folder);
  panel_->updateHiddenMenu();
  EXPECT_EQ(panel_->hiddenMenu->GetMenuItemCount(), 500u);
  // Position 499 gets 8007 + 499 = 8506. A 501st entry would get 8507, the id of Empty Recycle
  // Bin, so the limit keeps the two commands apart.
  EXPECT_EQ(panel_->hiddenMenu->FindItemByPosition(499)->GetId(), 8506);
  // GetItemLabelText strips shortcut marks: an unescaped "R&D" would read back as "RD", while the
  // doubled ampersand comes back as one.
  EXPECT_EQ(panel_->hiddenMenu->FindItemByPosition(0)->GetItemLabelText(), "R&D");
  hidden.clear();
  panel_->updateHiddenMenu();
}

TEST_F(PanelCommands, UnhideToolRunsTheDialogAndRenewsTheMenu) {
  panel_->diagram->hiddenFolders().push_back(vertex(L"d"));
  command(8006);
  EXPECT_EQ(host_.unhides, 1);
  // The list was changed directly, which does not touch the menu, so the one entry shows that the
  // command rebuilt it after the dialog.
  EXPECT_EQ(panel_->hiddenMenu->GetMenuItemCount(), 1u);
}

TEST_F(PanelCommands, LimitsRebuildWhileIdleOnly) {
  wxSpinEvent spin(wxEVT_SPINCTRL, 8000);
  // The depth comes from the event's position; the spin control itself is not changed here.
  spin.SetPosition(1);
  panel_->ProcessWindowEvent(spin);
  EXPECT_EQ(panel_->diagram->depth(), 1);
  // The folder lies two levels below the root, so depth 1 leaves it out.
  EXPECT_FALSE(shown(L"a\\x"));
  scanRunning(true);
  spin.SetPosition(3);
  panel_->ProcessWindowEvent(spin);
  // The 3 sent during the scan is dropped and the depth stays 1.
  EXPECT_EQ(panel_->diagram->depth(), 1);
  scanRunning(false);
  panel_->widthSpin->SetValue(2);
  // A text event carries no position, so here the width is taken from the control, which is why
  // its value is set first.
  wxCommandEvent enter(wxEVT_TEXT_ENTER, 8001);
  panel_->ProcessWindowEvent(enter);
  EXPECT_EQ(panel_->diagram->width(), 2);
}

}  // namespace
