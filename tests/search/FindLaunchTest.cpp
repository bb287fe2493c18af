// Launching the folder search from a drive page: the dialog's answers, the history, where the
// search looks, the error outcome, the wait (its hint, cancelling, a second launch, closing the
// main window) and the result tab with the selection in the diagram.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "LaunchFixture.h"
#include "search/DriveGraphSearch.h"
#include "search/ResultsPanel.h"
#include "search/SearchProgressDialog.h"

namespace {

const std::wstring stopHint = L"Close this window to stop the search [Alt+F4]";

// The shown progress dialog, or null.
SearchProgressDialog* progressDialog() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<SearchProgressDialog*>(window)) return dialog;
  return nullptr;
}

class FindLaunch : public LaunchTest {
 protected:
  FindLaunch() {
    drives.file("docs/a.txt", "a");
    drives.file("docs/reports/r.txt", "r");
    drives.file("docs/reports/deep/target/t.txt", "t");
    drives.folder("music/rock");
    drives.folder("music/jazz");
    drives.file("photos/reports/p.txt", "p");
  }
  DriveGraphSearch& search() { return dynamic_cast<DriveGraphSearch&>(*store->record->search); }
};

TEST_F(FindLaunch, EmptyFindWhatStoresTheOtherAnswersAndStartsNothing) {
  open();
  Settings::FindSettings& find = store->settings.find;
  find.FindHistory = {L"old"};
  auto player = answer<FindAndSelectDialog>([](FindAndSelectDialog& dialog) {
    dialog.findWhat->SetValue("");
    dialog.lookIn->SetSelection(1);
    dialog.lookAt->SetSelection(2);
    dialog.minSize->SetValue("12");
    dialog.maxSize->SetValue("");
    dialog.listResults->SetValue(false);
    dialog.addToDiagram->SetValue(true);
    dialog.showMoreDetails->SetValue(false);
    dialog.useRegEx->SetValue(true);
  });
  launch(6026);
  EXPECT_EQ(dialogsShown, 1);
  EXPECT_EQ(find.LookIn, 1);
  EXPECT_EQ(find.LookAt, 2);
  EXPECT_EQ(find.SizeMin, 12);
  EXPECT_EQ(find.SizeMax, -1);
  EXPECT_FALSE(find.ListInOutputWindow);
  EXPECT_TRUE(find.AddToDiagram);
  EXPECT_FALSE(find.ShowMoreDetails);
  EXPECT_TRUE(find.UseRegEx);
  EXPECT_EQ(find.FindHistory, std::vector<std::wstring>{L"old"});
  EXPECT_TRUE(search().neverRun.load()) << "no search ran";
  EXPECT_EQ(linesStartingWith(L"Search started"), 0u);
  EXPECT_EQ(results().GetPageCount(), 1u);

  // Cancel stores nothing.
  player.reset();
  auto cancel = answer<FindAndSelectDialog>(
      [](FindAndSelectDialog& dialog) {
        dialog.findWhat->SetValue("docs");
        dialog.lookAt->SetSelection(0);
      },
      wxID_CANCEL);
  launch(6026);
  EXPECT_EQ(find.LookAt, 2);
  EXPECT_EQ(find.FindHistory, std::vector<std::wstring>{L"old"});
  EXPECT_TRUE(search().neverRun.load());
}

TEST_F(FindLaunch, HistoryTakesANewTextFirstAndKeepsAKnownOneInPlace) {
  struct Case {
    const char* name;
    std::vector<std::wstring> before;
    std::wstring typed;
    std::vector<std::wstring> after;
  };
  const Case cases[] = {
      {"new text", {L"music", L"docs"}, L"rock", {L"rock", L"music", L"docs"}},
      {"known text", {L"music", L"docs"}, L"docs", {L"music", L"docs"}},
      {"case counts", {L"music", L"docs"}, L"Docs", {L"Docs", L"music", L"docs"}},
      {"empty history", {}, L"jazz", {L"jazz"}},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store->settings.find.FindHistory = c.before;
    std::vector<std::wstring> offered;
    auto player = answer<FindAndSelectDialog>([&](FindAndSelectDialog& dialog) {
      for (const wxString& entry : dialog.findWhat->GetStrings()) offered.push_back(entry.ToStdWstring());
      dialog.findWhat->SetValue(c.typed);
    });
    launch(6026);
    EXPECT_EQ(offered, c.before.empty() ? std::vector<std::wstring>{L""} : c.before)
        << "the list offered is the history";
    EXPECT_EQ(store->settings.find.FindHistory, c.after);
    EXPECT_FALSE(search().neverRun.load()) << "the search ran";
  }
}

TEST_F(FindLaunch, LookInIsPreloadedFromTheFolderOrTheStoredEntry) {
  struct Case {
    const char* name;
    bool folder;
    int stored;
    int selected;
    unsigned entries;
  };
  const Case cases[] = {
      {"folder, stored 0", true, 0, 2, 3},  {"folder, stored 1", true, 1, 2, 3},
      {"no folder, stored 1", false, 1, 1, 2}, {"no folder, stored 2", false, 2, 0, 2},
      {"no folder, stored 7", false, 7, 0, 2}, {"no folder, stored -1", false, -1, 0, 2},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store->settings.find.LookIn = c.stored;
    int selected = -9;
    unsigned entries = 0;
    auto player = answer<FindAndSelectDialog>(
        [&](FindAndSelectDialog& dialog) {
          selected = dialog.lookIn->GetSelection();
          entries = dialog.lookIn->GetCount();
        },
        wxID_CANCEL);
    launch(6026, c.folder ? store->folder(L"docs") : nullptr);
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(entries, c.entries);
  }
}

// From the diagram's context menu on docs, then from the tool bar: the folder's search finds
// only its own "reports"; the tool bar's, with LookIn 2 stored, opens at the first entry and
// finds both from the root.
TEST_F(FindLaunch, FromAFolderThenFromTheToolBar) {
  open();
  int selected = -1;
  auto player = answer<FindAndSelectDialog>([&selected](FindAndSelectDialog& dialog) {
    selected = dialog.lookIn->GetSelection();
    dialog.findWhat->SetValue("reports");
  });
  launch(6026, store->folder(L"docs"));
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(store->settings.find.LookIn, 2);
  ASSERT_EQ(results().GetPageCount(), 2u);
  ResultsPanel* tab = folderTab(1);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(column(*tab->list, 1), std::vector<std::wstring>{L"C:\\docs\\reports"});
  EXPECT_EQ(results().GetPageText(1), "reports in C:\\docs");

  launchFromToolBar(6026);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(store->settings.find.LookIn, 0);
  EXPECT_EQ(search().lookInFolder, store->record->rootVertex);
  ASSERT_EQ(results().GetPageCount(), 3u);
  tab = folderTab(2);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(sorted(column(*tab->list, 1)), (std::vector<std::wstring>{L"C:\\docs\\reports", L"C:\\photos\\reports"}));
  EXPECT_EQ(results().GetPageText(2), "reports on Disk C:\\");
}

TEST_F(FindLaunch, AnInvalidRegularExpressionShowsTheErrorAndNoTab) {
  open();
  auto player = answer<FindAndSelectDialog>([](FindAndSelectDialog& dialog) {
    dialog.findWhat->SetValue("([");
    dialog.useRegEx->SetValue(true);
  });
  std::wstring line1AtTheBox;
  boxes.onBox = [&line1AtTheBox] {
    if (SearchProgressDialog* progress = progressDialog()) line1AtTheBox = progress->line1->GetLabel().ToStdWstring();
  };
  launch(6026);
  EXPECT_EQ(line1AtTheBox, L"ERROR");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxesStartingWith(L"Find & Select Error: "), 1u);
  EXPECT_GT(boxes.boxes[0].size(), std::wstring(L"Find & Select Error: ").size()) << "with the error's text";
  EXPECT_EQ(linesStartingWith(L"brown "), 1u);
  EXPECT_EQ(results().GetPageCount(), 1u);
  EXPECT_EQ(progressDialog(), nullptr) << "the progress dialog went with the launcher";
  EXPECT_TRUE(search().isIdle());
}

// A gate on the folder listings: a search of file names waits at its first listing (the
// root's, which holds no match) until the gate opens or the search is cancelled; a cancel is
// held a little longer, until the run has passed it on to its predicate (its 200 ms polls).
std::atomic<bool> gateOpen{false};
std::atomic<std::atomic<char>*> gateCancel{nullptr};
DWORD gate(const std::wstring&) {
  while (!gateOpen.load()) {
    std::atomic<char>* cancel = gateCancel.load();
    if (cancel != nullptr && cancel->load() != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a listing slow to see the cancel
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 0;
}

class HeldSearch : public FindLaunch {
 protected:
  HeldSearch() {
    open();
    gateOpen = false;
    gateCancel = &search().cancel;
    FolderScan::setReadFaultHookForTests(&gate);
  }
  ~HeldSearch() override {
    gateOpen = true;
    FolderScan::setReadFaultHookForTests(nullptr);
    gateCancel = nullptr;
  }
  // The file search "*.txt" (held at its first listing), with the wait observed.
  void launchHeld(SearchWaitObserver observer) {
    setSearchWaitObserverForTests(std::move(observer));
    auto player = answer<FindAndSelectDialog>([](FindAndSelectDialog& dialog) {
      dialog.findWhat->SetValue("*.txt");
      dialog.lookAt->SetSelection(1);
    });
    wxCommandEvent event(wxEVT_MENU, 6026);
    panel->ProcessWindowEvent(event);
    setSearchWaitObserverForTests(nullptr);
  }
};

// The hint comes with the 20th time-out and not before; a second launch meanwhile is refused
// (no dialog); closing the progress dialog cancels the search, which ends without results.
TEST_F(HeldSearch, HintAfterTwentySlicesSecondLaunchRefusedCloseCancels) {
  std::map<int, std::wstring> hint;
  int lastTimeout = 0;
  launchHeld([&](int timeouts, SearchProgressDialog& progress) {
    lastTimeout = timeouts;
    hint[timeouts] = progress.line3->GetLabel().ToStdWstring();
    if (timeouts == 21) {
      for (int id : {6026, 6061}) {
        wxCommandEvent again(wxEVT_MENU, id);
        panel->ProcessWindowEvent(again);
      }
    }
    if (timeouts == 22) progress.Close();
  });
  pumpEvents();
  EXPECT_EQ(hint[1], L"");
  EXPECT_EQ(hint[19], L"");
  EXPECT_EQ(hint[20], stopHint);
  EXPECT_EQ(dialogsShown, 1) << "the second launches showed no dialog";
  EXPECT_LT(lastTimeout, 40) << "the cancel ended the search";
  EXPECT_EQ(search().cancel.load(), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), L"Search has been canceled"), 1);
  EXPECT_TRUE(boxes.boxes.empty()) << "cancelled before any match: nothing to ask; "
                                    << (boxes.boxes.empty() ? L"" : boxes.boxes[0]);
  EXPECT_EQ(results().GetPageCount(), 1u);
  EXPECT_TRUE(search().isIdle());
  EXPECT_TRUE(store->record->dupSearch->isIdle());
  EXPECT_TRUE(panel->IsEnabled()) << "the windows are enabled again";
  EXPECT_TRUE(frame->IsEnabled());
}

// Closing the main window during the wait cancels the search and is put off: the window
// closes only once the launcher has returned (the page it runs on goes with the window).
TEST_F(HeldSearch, ClosingTheMainWindowDuringTheWaitCancelsAndClosesAfterwards) {
  bool closed = true;
  bool aliveDuringWait = false;
  launchHeld([&](int timeouts, SearchProgressDialog&) {
    if (timeouts != 3) return;
    closed = frame->Close();
    aliveDuringWait = bool(frame) && bool(panel);
  });
  EXPECT_FALSE(closed) << "vetoed while the launcher waits";
  EXPECT_TRUE(aliveDuringWait) << "the window and its page stay while the launcher runs";
  EXPECT_EQ(search().cancel.load(), 1);
  EXPECT_TRUE(frame) << "still there when the launcher returns";
  for (int i = 0; i < 4 && frame; ++i) pumpEvents();
  EXPECT_FALSE(frame) << "closed once the launcher had returned";
  EXPECT_FALSE(panel);
  EXPECT_TRUE(search().isIdle());
}

TEST_F(FindLaunch, RefusedWhileTheDriveIsBusy) {
  open();
  struct Busy {
    const char* name;
    std::atomic<bool>& neverRun;
    std::atomic<bool>& done;
  };
  DriveRecord& c = *store->record;
  const Busy cases[] = {{"update scan", c.updateScan.neverRun, c.updateScan.done},
                        {"folder search", c.search->neverRun, c.search->done},
                        {"duplicate search", c.dupSearch->neverRun, c.dupSearch->done}};
  auto player = find("docs");
  for (const Busy& busy : cases) {
    SCOPED_TRACE(busy.name);
    const bool neverRun = busy.neverRun.load();
    const bool done = busy.done.load();
    busy.neverRun = false;
    busy.done = false;
    for (int id : {6026, 6061}) launch(id);
    busy.neverRun = neverRun;
    busy.done = done;
    EXPECT_EQ(dialogsShown, 0);
  }
  launch(6026);
  EXPECT_EQ(dialogsShown, 1) << "idle again";
}

// Without launchers installed the commands do nothing.
TEST_F(FindLaunch, WithoutALauncherTheCommandDoesNothing) {
  open();
  host.findAndSelect = nullptr;
  host.findDuplicateFiles = nullptr;
  auto player = find("docs");
  launch(6026);
  launch(6061);
  EXPECT_EQ(dialogsShown, 0);
}

TEST_F(FindLaunch, MatchesOpenASelectedTabAndAreSelectedInTheDiagram) {
  open();
  ASSERT_TRUE(shown(L"docs\\reports"));
  ASSERT_TRUE(shown(L"photos\\reports"));
  auto player = find("reports");
  launch(6026);
  ASSERT_EQ(results().GetPageCount(), 2u);
  EXPECT_EQ(results().GetSelection(), 1);
  EXPECT_EQ(results().GetPageText(1), "reports on Disk C:\\");
  ResultsPanel* tab = folderTab(1);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->list->GetItemCount(), 2);
  EXPECT_EQ(sorted(selectedPaths()), (std::vector<std::wstring>{L"docs\\reports", L"photos\\reports"}));
  EXPECT_EQ(host.selectionNotices, 1) << "the panes were told";
  EXPECT_EQ(linesStartingWith(L"<BR><U><I>Find &amp; Select Results:"), 1u);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Outcomes that show no tab: no match, more than 500 matches declined; and with
// ListInOutputWindow off the matches are not listed in the log.
TEST_F(FindLaunch, NoMatchOrADeclinedOutcomeOpensNoTab) {
  char name[32];
  for (int i = 0; i < 501; ++i) {
    std::snprintf(name, sizeof name, "many/x%03d", i);
    drives.folder(name);
  }
  open();
  struct Case {
    const char* name;
    const char* findWhat;
    bool list;
    int answer;
    std::size_t tabs;
    const wchar_t* box;
    std::size_t listed;
  };
  const Case cases[] = {
      {"no match", "nothing", true, wxOK, 0, L"Empty Search Results: ", 0},
      {"501 matches declined", "x*", true, wxNO, 0, L"Find & Select Folders: The search has found 501", 0},
      {"501 matches accepted", "x*", true, wxYES, 1, L"Find & Select Folders: The search has found 501", 1},
      {"not listed", "reports", false, wxOK, 1, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store->settings.find.ListInOutputWindow = c.list;
    boxes.boxes.clear();
    boxes.answer = c.answer;
    lines.clear();
    const std::size_t before = results().GetPageCount();
    auto player = find(c.findWhat);
    launch(6026);
    EXPECT_EQ(results().GetPageCount() - before, c.tabs);
    if (c.box != nullptr) {
      EXPECT_EQ(boxesStartingWith(c.box), 1u);
    } else {
      EXPECT_TRUE(boxes.boxes.empty());
    }
    EXPECT_EQ(linesStartingWith(L"<BR><U><I>Find &amp; Select Results:"), c.listed);
    EXPECT_EQ(linesStartingWith(L"Search started at "), 1u) << "the search ran";
  }
}

// A match the diagram does not show is added with its path, given its view and selected.
TEST_F(FindLaunch, AddsAMatchTheDiagramDoesNotShow) {
  open(2, 5);
  ASSERT_FALSE(shown(L"docs\\reports\\deep\\target"));
  store->settings.find.AddToDiagram = true;
  auto player = find("target");
  launch(6026);
  EXPECT_TRUE(shown(L"docs\\reports\\deep\\target"));
  EXPECT_EQ(selectedPaths(), std::vector<std::wstring>{L"docs\\reports\\deep\\target"});
  EXPECT_EQ(results().GetPageCount(), 2u);
}

}  // namespace
