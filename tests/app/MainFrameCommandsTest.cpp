// The main window's update-UI rules and their binding, its commands on the current disk page,
// its log commands, and the diagram's events, over fake pane links and a small real view.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <tuple>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>

#include "FakePaneLinks.h"
#include "app/DiagramAdapters.h"
#include "app/Kestrix.h"
#include "app/KestrixMainFrame.h"
#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "disk/DriveRecord.h"
#include "diagram/DiagramEvents.h"
#include "framework/LogPosting.h"
#include "framework/OutputWindow.h"

namespace {

using fakes::CallLog;
using fakes::FakePanes;
using Change = UpdateUiRule::Change;
using Scan = UpdateUiState::Scan;

// Handling one event can queue others, so the queue is emptied five times over. Passing true makes
// a nested Yield return quietly instead of asserting.
void pumpEvents() {
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

// --- update-UI rules ------------------------------------------------------------------------

// When each command needing the disk page is enabled (the rule table).
enum class When { idle, running, selected, idleSelected, idleSelectedNotCd, idleSelectedFixedOrRam, idleHidden };

// Pairs a command id with the condition that enables it. The condition is data rather than code,
// so the same table can be checked against each generated state.
struct EnableRule {
  int id;
  When when;
};

// 6054 and 6055 carry opposite conditions: on a usable page exactly one of the two is enabled.
// 6028 depends on the selection alone and therefore stays enabled during a scan.
const EnableRule kDiskPageRules[] = {
    {101, When::idle},          {104, When::idle},
    {6026, When::idle},         {6061, When::idle},
    {6053, When::idle},         {6054, When::idle},
    {6055, When::running},      {6028, When::selected},
    {6049, When::idleSelected}, {6052, When::idleSelected},
    {6044, When::idleSelectedNotCd}, {6042, When::idleSelectedFixedOrRam},
    {6050, When::idleHidden}};

// Works out the expected answer independently of updateUiRule. A scan that has never run counts as
// idle, because only Scan::running clears the flag. For example, an idle scan with a selection on
// drive type 5 satisfies idleSelected but neither idleSelectedNotCd nor idleSelectedFixedOrRam;
// drive type 2 satisfies the first two and fails the last.
bool holds(When when, const UpdateUiState& s) {
  const bool idle = s.scan != Scan::running;
  switch (when) {
    case When::idle: return idle;
    case When::running: return !idle;
    case When::selected: return !s.selectionEmpty;
    case When::idleSelected: return idle && !s.selectionEmpty;
    case When::idleSelectedNotCd: return s.driveType != 5 && idle && !s.selectionEmpty;
    case When::idleSelectedFixedOrRam: return (s.driveType == 3 || s.driveType == 6) && idle && !s.selectionEmpty;
    case When::idleHidden: return idle && !s.hiddenEmpty;
  }
  // Each enumerator returns inside the switch; this line only gives the function a result after
  // it. A new enumerator without its own case would end here and count as disabled.
  return false;
}

// The parameter's order is usable page, scan state, empty selection, empty hidden set, drive type.
// The Combine call at the end of the suite must list its generators in the same order.
class UpdateUiRules : public ::testing::TestWithParam<std::tuple<bool, Scan, bool, bool, int>> {
 protected:
  UpdateUiState state() const {
    UpdateUiState s;
    // The tie assigns by position. Three of the five values are bool, so swapping two of them
    // would still compile and would silently test the wrong states.
    std::tie(s.diskPageUsable, s.scan, s.selectionEmpty, s.hiddenEmpty, s.driveType) = GetParam();
    return s;
  }
};

// An unusable page takes precedence over the table: each command must then be left unchanged, not
// switched off. None of these commands has a check mark, so the check part stays unchanged in all
// states.
TEST_P(UpdateUiRules, DiskPageCommands) {
  const UpdateUiState s = state();
  for (const EnableRule& rule : kDiskPageRules) {
    const UpdateUiRule got = updateUiRule(rule.id, s);
    const Change expected = !s.diskPageUsable ? Change::unchanged : holds(rule.when, s) ? Change::on : Change::off;
    EXPECT_EQ(got.enable, expected) << rule.id;
    EXPECT_EQ(got.check, Change::unchanged) << rule.id;
  }
}

// The first group is enabled whatever the state, even with an unusable disk page. The second group
// gets no decision at all, so those items keep whatever state they already have.
TEST_P(UpdateUiRules, CommandsThatNeedNoDiskPage) {
  const UpdateUiState s = state();
  for (int id : {6019, 6020, 6021, 6022, 6023, 6024, 6025, 7037}) {
    EXPECT_EQ(updateUiRule(id, s).enable, Change::on) << id;
  }
  for (int id : {5037, 6029, 6057, 6018}) {
    EXPECT_EQ(updateUiRule(id, s).enable, Change::unchanged) << id;
    EXPECT_EQ(updateUiRule(id, s).check, Change::unchanged) << id;
  }
}

// 2 x 3 x 2 x 2 x 5 gives 120 states, and each runs both parameterised tests. Drive types 2 to 6
// cover both sides of the comparisons with 3, 5 and 6.
INSTANTIATE_TEST_SUITE_P(States, UpdateUiRules,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(Scan::idle, Scan::running, Scan::neverRun),
                                            ::testing::Bool(), ::testing::Bool(), ::testing::Values(2, 3, 4, 5, 6)));

// These rules set check marks and never touch the enabled state, the reverse of the disk page
// commands. The first passes switch all flags together.
TEST(UpdateUiCheckRules, FollowShownPanesToolBarsAndMenuBar) {
  struct Case {
    int id;
    bool UpdateUiState::*shown;
  };
  const Case cases[] = {{6009, &UpdateUiState::outputShown}, {6038, &UpdateUiState::contentsShown},
                        {6039, &UpdateUiState::propertiesShown}, {6010, &UpdateUiState::menuBarAttached}};
  for (bool shown : {false, true}) {
    UpdateUiState s;
    // The member access c.shown binds before the pointer-to-member operator, so this writes the
    // flag of s that the case names.
    for (const Case& c : cases) s.*c.shown = shown;
    s.toolBarShown.fill(shown);
    for (int id : {6009, 6038, 6039, 6010, 6014, 6015, 6016, 6017}) {
      EXPECT_EQ(updateUiRule(id, s).check, shown ? Change::on : Change::off) << id;
      EXPECT_EQ(updateUiRule(id, s).enable, Change::unchanged) << id;
    }
  }
  UpdateUiState onlyPrint;
  // With all flags equal, a rule reading its neighbour's flag would go unnoticed. Setting the
  // second one alone shows that 6015 follows it and 6016 does not.
  onlyPrint.toolBarShown = {false, true, false, false};
  EXPECT_EQ(updateUiRule(6015, onlyPrint).check, Change::on);
  EXPECT_EQ(updateUiRule(6016, onlyPrint).check, Change::off);
}

// --- the frame over fake links -------------------------------------------------------------------

class MainFrameCommands : public ::testing::Test {
 protected:
  // The builders must be installed before the frame is constructed, since the constructor takes
  // its panes from them. The log is cleared afterwards to drop the calls made during construction,
  // and the fading settings are reset because they live in the application object, which outlasts
  // a single test.
  void SetUp() override {
    fakes::installFakeBuilders(made, 2);
    frame = new KestrixMainFrame("Brelvox Kestrix", wxPoint(0, 0), wxSize(1000, 700), false, false);
    made.log.clear();
    Kestrix::get()->settings.fading = Settings::FadingSettings();
  }
  // Destroy only schedules a top-level window for deletion. The events are pumped so that the
  // frame goes while the fakes it points to still exist, and the builders are emptied so that a
  // later test does not build on this fixture's fakes.
  void TearDown() override {
    frame->Destroy();
    pumpEvents();
    paneBuilders() = PaneBuilders();
  }

  // The fixture builds two pages, so i is 0 or 1. Page 0 is the one the commands reach unless a
  // test changes the selection.
  fakes::FakePage& page(int i) { return *made.disks->fakePage(i); }
  // The event is processed synchronously: whatever a handler logs directly is in the log when this
  // returns.
  void command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->ProcessWindowEvent(event);
  }
  // The log of one command, cleared before it.
  CallLog logOf(int id) {
    made.log.clear();
    command(id);
    return made.log;
  }
  // Show changes only the pane's record; the manager applies it to the window in Update.
  void setDiskPaneShown(bool shown) {
    frame->auiManager.GetPane(frame->diskWindow).Show(shown);
    frame->auiManager.Update();
  }

  FakePanes made;
  KestrixMainFrame* frame = nullptr;
};

// Follows two items through a hidden pane. The scan finishes while the pane is hidden, so a
// binding that still applied the rules would swap 6054 and 6055 at once; the swap must wait until
// the pane is shown again.
TEST_F(MainFrameCommands, UpdateUiBindingLeavesItemsWhileTheDiskPaneIsHidden) {
  // The fixture builds the frame with its menu bar detached, so it is attached here first.
  frame->SetMenuBar(frame->menuBar);
  DriveGraphUpdateScan& scan = page(0).record.updateScan;
  scan.neverRun = false;  // started, not done: running
  frame->homeMenu->UpdateUI(frame);
  EXPECT_FALSE(frame->homeMenu->IsEnabled(6054));
  EXPECT_TRUE(frame->homeMenu->IsEnabled(6055));
  setDiskPaneShown(false);
  scan.done = true;
  frame->homeMenu->UpdateUI(frame);
  EXPECT_FALSE(frame->homeMenu->IsEnabled(6054));
  EXPECT_TRUE(frame->homeMenu->IsEnabled(6055));
  setDiskPaneShown(true);
  frame->homeMenu->UpdateUI(frame);
  EXPECT_TRUE(frame->homeMenu->IsEnabled(6054));
  EXPECT_FALSE(frame->homeMenu->IsEnabled(6055));
  // A running search of the drive counts as a running scan.
  scan.disabled = 1;
  frame->homeMenu->UpdateUI(frame);
  EXPECT_FALSE(frame->homeMenu->IsEnabled(6054));
  // Check marks follow the tool bars' panes.
  frame->auiManager.GetPane("Print").Hide();
  frame->toolbarsMenu->UpdateUI(frame);
  EXPECT_TRUE(frame->toolbarsMenu->IsChecked(6014));
  EXPECT_FALSE(frame->toolbarsMenu->IsChecked(6015));
}

// Runs each command with the pane shown and then hidden. The scan, rescan and pause commands must
// work both times; the others must log nothing while it is hidden.
TEST_F(MainFrameCommands, ForwardersNeedTheDiskPaneShownScanAndRescansDoNot) {
  struct Case {
    int id;
    const char* call;
    bool needsShownPane;
  };
  const Case cases[] = {
      {5037, "page0.selectAll", true},       {6029, "page0.invertSelection", true},
      {6026, "page0.findAndSelect", true},   {6061, "page0.findDuplicateFiles", true},
      {6049, "diagram.hideSelected", true},  {6050, "unhideDialog", true},
      {6042, "diagram.recycle", true},       {6044, "diagram.delete", true},
      {6057, "page0.emptyRecycleBin", true}, {6054, "page0.startUpdateScan", false},
      {6053, "page0.rescanDisk", false},     {6052, "page0.rescanSelected", false}};
  for (bool shown : {true, false}) {
    setDiskPaneShown(shown);
    for (const Case& c : cases) {
      // A command that needs the pane expects its one call in the shown pass and an empty log in
      // the hidden pass.
      const CallLog expected = shown || !c.needsShownPane ? CallLog{c.call} : CallLog{};
      EXPECT_EQ(logOf(c.id), expected) << c.id << (shown ? " shown" : " hidden");
    }
    // Command 6055 writes no log entry; its effect is the scan's pause flag. The flag is reset in
    // each pass, or the second pass would succeed on the value left by the first.
    page(0).record.updateScan.pause = 0;
    command(6055);
    EXPECT_EQ(page(0).record.updateScan.pause.load(), 1);
  }
  // Command 6050 ran twice but may build one dialog only, in the shown pass. ASSERT is used
  // because the next line indexes the vector.
  ASSERT_EQ(made.unhideDialogs.size(), 1u);
  EXPECT_EQ(made.unhideDialogs[0], page(0).diagram());
}

// Covers the two ways to have no diagram: no page selected at all, and a selected page that has
// none. The pause flag is checked separately because 6055 would not show up in the log.
TEST_F(MainFrameCommands, WithoutAPageOrADiagramEveryCommandDoesNothing) {
  const int ids[] = {5037, 6028, 6029, 6026, 6061, 6049, 6050, 6042, 6044, 6057, 6054, 6055, 6053, 6052,
                     6019, 6020, 6021, 6022, 6023, 6024, 6025};
  struct Situation {
    const char* label;
    int selected;
    bool hasDiagram;
  };
  for (const Situation& situation : {Situation{"no page selected", -1, true}, Situation{"page without diagram", 0, false}}) {
    made.disks->selected = situation.selected;
    page(0).hasDiagram = situation.hasDiagram;
    for (int id : ids) EXPECT_EQ(logOf(id), CallLog{}) << situation.label << " " << id;
    EXPECT_EQ(page(0).record.updateScan.pause.load(), 0) << situation.label;
  }
}

// The names stand in id order, so id minus 6019 finds the call: 6022 gives index 3,
// rotateAnticlockwise. After another pane is activated the same ids must log nothing, although the
// disk pane is still shown.
TEST_F(MainFrameCommands, LayoutCommandsActOnlyWhileTheDiskPaneIsActive) {
  const char* const calls[] = {"hierarchicalLayout", "radialLayout",    "forceDirectedLayout", "rotateAnticlockwise",
                               "rotateClockwise",    "flipVertically", "flipHorizontally"};
  for (int id = 6019; id <= 6025; ++id) {
    EXPECT_EQ(logOf(id), CallLog{std::string("page0.") + calls[id - 6019]}) << id;
  }
  frame->setActivePane(frame->contentsWindow);
  for (int id = 6019; id <= 6025; ++id) EXPECT_EQ(logOf(id), CallLog{}) << id;
}

TEST_F(MainFrameCommands, UnselectAllDeselectsSynchronisesAndAnnounces) {
  qk::test::ViewFixture& world = made.world;
  qk::Vertex* kept = world.vertex();
  qk::Vertex* removed = world.vertex();
  // The view takes the graph while both vertices are in it, and one is removed from the graph
  // afterwards. The command therefore has to bring the view's map down to the single vertex left,
  // besides clearing the selection.
  world.view->setGraph(world.graph);
  world.view->selection().selectVertex(world.view->vertexEntry(kept), false);
  world.graph->removeVertex(removed);
  EXPECT_EQ(logOf(6028), (CallLog{"diagram.selectionChanged", "diagram.refresh(erase)"}));
  EXPECT_TRUE(world.view->selection().selectedVertices().empty());
  EXPECT_EQ(world.view->vertexMap().size(), 1u);
  // Nothing selected: the panes are still told, so they show the drive's root again.
  EXPECT_EQ(logOf(6028), (CallLog{"diagram.selectionChanged", "diagram.refresh(erase)"}));
}

// Starts from a different layout on purpose. Output is visible in it, so finding Output hidden
// afterwards shows that the command really loaded the default layout.
TEST_F(MainFrameCommands, DefaultLayoutKeyAttachesTheMenuBarAndLoadsTheDefaultLayout) {
  frame->auiManager.LoadPerspective(frame->perspectives[1]);  // Output shown
  ASSERT_EQ(frame->GetMenuBar(), nullptr);
  EXPECT_EQ(logOf(7037), CallLog{"notebook.updatePageCaption"});
  EXPECT_EQ(frame->GetMenuBar(), frame->menuBar);
  EXPECT_FALSE(frame->auiManager.GetPane("Output").IsShown());
  EXPECT_EQ(frame->auiManager.GetPane("DiskPane").dock_direction, wxAUI_DOCK_CENTRE);
  EXPECT_EQ(logOf(8035), CallLog{});  // beyond the list
}

// Returns an empty string when the clipboard cannot be opened, because the data object starts
// without text. Each successful Open is paired with a Close, since an open clipboard blocks other
// users of it.
wxString clipboardText() {
  wxTextDataObject data;
  if (wxTheClipboard->Open()) {
    wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
  }
  return data.GetText();
}

// Takes the log through its commands in order: 6033 copies the whole text, 6034 the selection, and
// 6032 empties it. The order matters, since the last step removes what the first two need.
TEST_F(MainFrameCommands, LogCommands) {
  OutputWindow* log = frame->outputWindow;
  for (const char* line : {"first line", "second line"}) {
    // The event is allocated with new because QueueEvent takes ownership and deletes it after it
    // has been handled.
    auto* event = new wxCommandEvent(EVT_LOG_LINE);
    event->SetString(line);
    // wxWindow makes QueueEvent protected, so the call goes through the base class, where it is
    // public.
    static_cast<wxEvtHandler*>(log)->QueueEvent(event);
  }
  pumpEvents();
  ASSERT_TRUE(log->ToText().Contains("second line"));
  command(6033);
  EXPECT_EQ(clipboardText(), log->ToText());
  log->SelectAll();
  const wxString selected = log->SelectionToText();
  ASSERT_FALSE(selected.empty());
  // Without this the check after 6034 could succeed on the text that 6033 left behind.
  wxTheClipboard->Clear();
  command(6034);
  EXPECT_EQ(clipboardText(), selected);
  command(6032);
  pumpEvents();
  EXPECT_FALSE(log->ToText().Contains("line"));
}

// --- the diagram's events ----------------------------------------------------------------------

// root -> a -> b and root -> c in the disk graph and page 0's view, every Unfaded set.
class MainFrameEvents : public MainFrameCommands {
 protected:
  // The base SetUp must come first, as it builds the frame and the pages used here. The edges are
  // added before setGraph so that the view has an entry for each of the 4 vertices and 3 edges.
  void SetUp() override {
    MainFrameCommands::SetUp();
    qk::test::ViewFixture& world = made.world;
    root = world.vertex(), a = world.vertex(), b = world.vertex(), c = world.vertex();
    world.edge(root, a), world.edge(a, b), world.edge(root, c);
    world.view->setGraph(world.graph);
    page(0).record.rootVertex = root;
    setAllUnfaded(true);
    // The probe's text is appended to the unfade call in the log. It is evaluated during that
    // call, so it shows whether the flags were already cleared before the unfading began.
    page(0).fakeDiagram().unfadeProbe = [this] { return unfadedCount() == 0 ? "[all clear]" : "[not clear]"; };
  }
  void setAllUnfaded(bool value) {
    for (const auto& member : made.world.view->vertexMap()) unfaded(member.second) = value;
    for (const auto& member : made.world.view->edgeMap()) unfaded(member.second) = value;
  }
  // Returns a reference into the entry's own property, so callers can both read and write the
  // flag. The entry's set must contain Unfaded, because the result of the lookup is dereferenced
  // unchecked.
  static bool& unfaded(const qk::ViewEntry& entry) {
    return entry.properties->find(qk::prototypeOf<qk::Unfaded>()).as<qk::Unfaded>()->value;
  }
  // Counts vertices and edges together; with every flag set the result is 4 + 3 = 7.
  size_t unfadedCount() {
    size_t count = 0;
    for (const auto& member : made.world.view->vertexMap()) count += unfaded(member.second) ? 1 : 0;
    for (const auto& member : made.world.view->edgeMap()) count += unfaded(member.second) ? 1 : 0;
    return count;
  }
  // Stands in for the diagram or a pane sending its event. The client data is the view for
  // selection and fading events and the folder's vertex for find events.
  CallLog send(wxEventType type, void* clientData) {
    made.log.clear();
    wxCommandEvent event(type);
    event.SetClientData(clientData);
    frame->ProcessWindowEvent(event);
    return made.log;
  }

  qk::Vertex *root, *a, *b, *c;
};

// The order is part of the expectation: both panes are told first and fading follows. The two
// unfade calls depend on the default fading settings that the base fixture restores.
TEST_F(MainFrameEvents, SelectionChangedShowsThePanesThenFades) {
  made.world.view->selection().selectVertex(made.world.view->vertexEntry(b), false);
  EXPECT_EQ(send(EVT_SELECTION_CHANGED, made.world.view.get()),
            (CallLog{"properties.show", "contents.show", "diagram.unfadePaths(1,0)[all clear]",
                     "diagram.unfadeSubtrees(1,0)[all clear]"}));
  for (const fakes::FakeSelectionPane* pane : {made.properties.get(), made.contents.get()}) {
    EXPECT_EQ(pane->shown.back().graph, made.world.graph);
    EXPECT_EQ(pane->shown.back().diagram, page(0).diagram());
    EXPECT_EQ(pane->shown.back().root, root);
  }
  // This view belongs to no page of the notebook, so its event must be ignored just like one
  // without client data.
  qk::test::TestGraphView stranger(&made.world.vertexViewFormal, &made.world.edgeViewFormal);
  EXPECT_EQ(send(EVT_SELECTION_CHANGED, &stranger), CallLog{});
  EXPECT_EQ(send(EVT_SELECTION_CHANGED, nullptr), CallLog{});
}

// Each case gives the switches, whether b is selected, and the calls that must result. With
// nothing selected no call is expected even though all switches are on.
TEST_F(MainFrameEvents, AutoFadingFollowsTheSettings) {
  struct Case {
    const char* label;
    bool enabled, path, subtree, selectB;
    CallLog calls;
    size_t unfadedAfter;  // of 4 vertices and 3 edges (the fake unfades nothing itself)
  };
  const Case cases[] = {
      {"path and subtree", true, true, true, true,
       {"diagram.unfadePaths(1,0)[all clear]", "diagram.unfadeSubtrees(1,0)[all clear]"}, 0},
      {"path only", true, true, false, true, {"diagram.unfadePaths(1,0)[all clear]"}, 0},
      {"subtree only", true, false, true, true, {"diagram.unfadeSubtrees(1,0)[all clear]"}, 0},
      {"nothing selected", true, true, true, false, {}, 0},
      {"fading off", false, true, true, true, {}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Settings::FadingSettings& fading = Kestrix::get()->settings.fading;
    fading.AutoFadingEnabled = c.enabled;
    fading.AutoFading_ShowPath = c.path;
    fading.AutoFading_ShowSubtree = c.subtree;
    made.world.view->selection().deselectAllVertices();
    if (c.selectB) made.world.view->selection().selectVertex(made.world.view->vertexEntry(b), false);
    // With fading enabled the flags start cleared and the count must stay 0; with fading off they
    // start set and all 7 must survive the event.
    setAllUnfaded(!c.enabled);
    EXPECT_EQ(send(EVT_AUTO_FADING, made.world.view.get()), c.calls);
    EXPECT_EQ(unfadedCount(), c.unfadedAfter);
  }
}

// An update scan's removal erases the renderer's entries under the diagram's mutex: the fading
// step walks them and the selection under it too.
TEST_F(MainFrameEvents, AutoFadingHoldsTheDiagramsMutex) {
  std::recursive_mutex& mutex = page(0).fakeDiagram().mutex;
  // The probe tries the lock from another thread, because a recursive mutex can be locked again by
  // the thread that already holds it. launch::async forces that thread and get() waits for its
  // answer.
  page(0).fakeDiagram().unfadeProbe = [&mutex] {
    const bool free = std::async(std::launch::async, [&mutex] {
                        if (!mutex.try_lock()) return false;
                        // A successful try_lock has to be released by the thread that took it,
                        // before the answer is returned.
                        mutex.unlock();
                        return true;
                      }).get();
    return free ? "[unlocked]" : "[locked]";
  };
  Settings::FadingSettings& fading = Kestrix::get()->settings.fading;
  fading.AutoFadingEnabled = fading.AutoFading_ShowPath = true;
  fading.AutoFading_ShowSubtree = false;
  made.world.view->selection().selectVertex(made.world.view->vertexEntry(b), false);
  EXPECT_EQ(send(EVT_AUTO_FADING, made.world.view.get()), CallLog{"diagram.unfadePaths(1,0)[locked]"});
}

TEST_F(MainFrameEvents, AutoFadingSkipsViewSetsWithoutUnfaded) {
  qk::FormalProperties vertexSet, edgeSet;
  qk::test::ViewFixture::fill(vertexSet, {&qk::prototypeOf<qk::X>(), &qk::prototypeOf<qk::Y>(),
                                          &qk::prototypeOf<qk::Selected>()});
  // The edges do carry Unfaded and the vertices do not. One set without it is enough to skip
  // fading, and the edges' flags must stay untouched as well.
  qk::test::ViewFixture::fill(edgeSet, {&qk::prototypeOf<qk::Selected>(), &qk::prototypeOf<qk::Unfaded>()});
  {
    qk::test::TestGraphView plain(&vertexSet, &edgeSet);
    plain.setGraph(made.world.graph);
    plain.selection().selectVertex(plain.vertexEntry(b), false);
    // Made the renderer of page 1 so that the frame finds a page for this view; otherwise the
    // event would be dropped as a stranger's and the missing property would never matter.
    page(1).fakeDiagram().renderer = &plain;
    EXPECT_EQ(send(EVT_AUTO_FADING, &plain), CallLog{});
    for (const auto& member : plain.edgeMap()) EXPECT_FALSE(unfaded(member.second));
    // The view is destroyed at the end of this block, so the page must let go of its address
    // first.
    page(1).fakeDiagram().renderer = nullptr;
  }
}

// Both notebooks send the same event type, so the frame has to tell them apart by their source.
// Page 1 gets its own root, c, to show that the panes receive the new page's data and not that of
// page 0.
TEST_F(MainFrameEvents, PageChangesOfTheDiskNotebookOnly) {
  page(1).record.rootVertex = c;
  wxAuiNotebookEvent fromOutput(wxEVT_AUINOTEBOOK_PAGE_CHANGED);
  fromOutput.SetEventObject(frame->resultsPane);
  fromOutput.SetSelection(1);
  frame->resultsPane->ProcessWindowEvent(fromOutput);
  EXPECT_EQ(made.log, CallLog{});
  wxAuiNotebookEvent fromDisks(wxEVT_AUINOTEBOOK_PAGE_CHANGED);
  fromDisks.SetEventObject(frame->diskWindow);
  fromDisks.SetSelection(1);
  frame->diskWindow->ProcessWindowEvent(fromDisks);
  EXPECT_EQ(made.log, (CallLog{"properties.show", "contents.show"}));
  EXPECT_EQ(made.contents->shown.back().diagram, page(1).diagram());
  EXPECT_EQ(made.contents->shown.back().root, c);
  EXPECT_EQ(unfadedCount(), 7u);  // no fading
}

// The program's host: a rebuilt diagram reaches the Contents pane, then the Properties pane
// (which shows what the Contents pane selected again); changed values reach the Properties
// pane alone; without a main window nothing is reached.
TEST_F(MainFrameEvents, ProgramHostSendsRebuildsAndValuesToThePanes) {
  DriveRecord record;  // no graph: the canvas only has its renderer
  auto* canvas = new DiskGraphView(KestrixDiagramHost::instance(), &record, 2, 5, 0, frame);
  KestrixDiagramHost& host = KestrixDiagramHost::instance();
  // The main window pointer belongs to the application object and outlives the test, so it is
  // saved here and put back at the end.
  MainFrame* before = Kestrix::get()->mainFrame.load();
  Kestrix::get()->mainFrame = frame;
  made.log.clear();
  host.diagramUpdated(*canvas->renderer());
  host.valuesChanged();
  EXPECT_EQ(made.log, (CallLog{"contents.onDiagramUpdated", "properties.onDiagramUpdated", "properties.refreshValues"}));
  EXPECT_EQ(made.contents->updatedRenderers.back(), canvas->renderer());
  EXPECT_EQ(made.properties->updatedRenderers.back(), canvas->renderer());
  Kestrix::get()->mainFrame = nullptr;
  made.log.clear();
  host.diagramUpdated(*canvas->renderer());
  host.valuesChanged();
  EXPECT_EQ(made.log, CallLog{});
  Kestrix::get()->mainFrame = before;
  // The canvas was given the address of the local record and has the frame as its parent. Deleting
  // it here ends it before either of them goes.
  delete canvas;
}

// The events must arrive with their vertex intact: a for the first search and b for the second,
// which also rules out a value left over from the previous one.
TEST_F(MainFrameEvents, FindEventsReachTheCurrentPageWithTheirFolder) {
  EXPECT_EQ(send(EVT_FIND_AND_SELECT, a), CallLog{"page0.findAndSelect"});
  EXPECT_EQ(page(0).lastClientData, a);
  EXPECT_EQ(send(EVT_FIND_DUP_FILES, b), CallLog{"page0.findDuplicateFiles"});
  EXPECT_EQ(page(0).lastClientData, b);
}

}  // namespace
