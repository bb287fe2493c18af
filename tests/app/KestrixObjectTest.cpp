// The application object in this process (never started): the single-instance check over
// a scripted process list, and the loading and exit dialogs' queued events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/gauge.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "app/ExitDialog.h"
#include "app/InitDialog.h"
#include "app/Kestrix.h"
#include "app/KestrixMainFrame.h"
#include "app/PaneBuilders.h"
#include "app/PaneLinks.h"
#include "FakePaneLinks.h"
#include "disk/DriveRecord.h"
#include "framework/MessageBox.h"
#include "lowlevel/RuntimeError.h"
#include "support/GuiTestMain.h"

namespace {

// Each scan answers from the script: a copy's name, "" for none, or "#<code>" to throw.
class ScriptedKestrix : public Kestrix {
 public:
  // Needs at least one answer before a scan, since the index is limited to size() - 1.
  std::vector<std::wstring> script;
  int scans = 0;

 protected:
  bool scanForOtherCopy(DWORD, std::wstring& found) override {
    // Once the script is used up, its last answer repeats, so a single name stands for a copy that
    // never goes away.
    const std::wstring answer = script[std::min<size_t>(static_cast<size_t>(scans), script.size() - 1)];
    ++scans;
    // "#92" throws a runtime_error with code 92.
    if (!answer.empty() && answer[0] == L'#') throw pfz::low::runtime_error(std::stoi(answer.substr(1)));
    found = answer;
    return !answer.empty();
  }
};

struct Box {
  wxString text, caption;
};

class KestrixObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook records each box and answers wxOK at once, so nothing waits for a user.
    setMessageBoxHook([this](const wxString& text, const wxString& caption, long, wxWindow*) {
      boxes.push_back({text, caption});
      return wxOK;
    });
  }
  // The hook captures this fixture, so it has to be removed before the fixture is destroyed.
  void TearDown() override { setMessageBoxHook(nullptr); }

  std::vector<Box> boxes;
};

TEST_F(KestrixObjectTest, SingleInstanceCheck) {
  struct Case {
    const char* label;
    std::vector<std::wstring> script;
    bool stops;
    int scans;
    const char* caption;  // of the one box, or null for none
  };
  // A scan without a copy ends the check at once, so three hits and a miss make 4 scans. A copy
  // that stays is reported once, after 10 scans. Code 92 stops the program with an error box,
  // whereas code 94 lets it go on without one.
  const Case cases[] = {
      {"no copy", {L""}, false, 1, nullptr},
      {"copy in every scan", {L"Kestrix32.exe"}, true, 10, "Brelvox Kestrix"},
      {"copy gone after three scans", {L"Kestrix64.exe", L"Kestrix64.exe", L"Kestrix64.exe", L""}, false, 4, nullptr},
      {"process list unreadable", {L"#92"}, true, 1, "Error getting process"},
      {"empty process list", {L"#94"}, false, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    boxes.clear();
    // The cast relies on main(), which creates the application as a ScriptedKestrix. That object
    // is shared by all cases, so the script and the scan count are set afresh each time.
    auto* app = static_cast<ScriptedKestrix*>(wxTheApp);
    app->script = c.script;
    app->scans = 0;
    EXPECT_EQ(app->findOtherInstance(), c.stops);
    EXPECT_EQ(app->scans, c.scans);
    // Has to be an ASSERT, because boxes[0] is read next.
    ASSERT_EQ(boxes.size(), c.caption != nullptr ? 1u : 0u);
    if (c.caption != nullptr) {
      EXPECT_EQ(boxes[0].caption, c.caption);
    }
  }
  boxes.clear();
  // The scan count is left at 1 by the last case, which does no harm: a script of one entry limits
  // the index to 0.
  static_cast<ScriptedKestrix*>(wxTheApp)->script = {L"Kestrix32.exe"};
  static_cast<ScriptedKestrix*>(wxTheApp)->findOtherInstance();
  EXPECT_EQ(boxes.at(0).text, "Another copy of Kestrix32.exe is already running");
}

// Of copies started together exactly one goes on: a copy counts only when it started before
// this one (id 50, started at tick 1000), the same tick decided by the lower id.
TEST(KestrixCopies, OnlyAnEarlierCopyCounts) {
  struct Process {
    DWORD id;
    ULONGLONG startTime;
    const wchar_t* name;
  };
  auto entryOf = [](const Process& p) {
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    entry.th32ProcessID = p.id;
    entry.startTime = p.startTime;
    std::wcscpy(entry.szExeFile, p.name);
    return entry;
  };
  struct Case {
    const char* label;
    std::vector<Process> others;
    const wchar_t* found;  // null: none counts
  };
  // The start tick decides before the id: process 70 from tick 990 counts against process 50 from
  // tick 1000, but process 40 from tick 1010 does not.
  const Case cases[] = {
      {"earlier copy", {{70, 990, L"Kestrix64.exe"}}, L"Kestrix64.exe"},
      {"later copy", {{40, 1010, L"Kestrix64.exe"}}, nullptr},
      {"same tick, lower id", {{49, 1000, L"Kestrix32.exe"}}, L"Kestrix32.exe"},
      {"same tick, higher id", {{51, 1000, L"Kestrix64.exe"}}, nullptr},
      {"earlier copy still shutting down beside a later one",
       {{51, 1000, L"Kestrix64.exe"}, {12, 20, L"Kestrix64.exe"}}, L"Kestrix64.exe"},
      {"earlier process of another name", {{3, 10, L"bash.exe"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // This process is in the snapshot as well. The call passes only its id, so the start tick to
    // compare with has to come from this entry.
    std::vector<PROCESSENTRY32W> snapshot{entryOf({50, 1000, L"Kestrix64.exe"})};
    for (const Process& other : c.others) snapshot.push_back(entryOf(other));
    std::wstring found;
    EXPECT_EQ(Kestrix::findEarlierCopy(snapshot, 50, found), c.found != nullptr);
    if (c.found != nullptr) {
      EXPECT_EQ(found, c.found);
    }
    // Each copy's view of the same snapshot: exactly one of the two Kestrix copies goes on.
    if (c.others.size() == 1 && c.others[0].name[0] == L'K') {
      std::wstring ignored;
      // Asks the same question from both sides. With ids 49 and 50 at tick 1000, process 50 finds
      // an earlier copy and process 49 does not; equal answers would mean that both go on or both
      // stop.
      EXPECT_NE(Kestrix::findEarlierCopy(snapshot, 50, ignored), Kestrix::findEarlierCopy(snapshot, c.others[0].id, ignored));
    }
  }
}

void pump() {
  // Several rounds give events that were queued while others were handled their turn too. Passing
  // true makes a nested Yield return quietly instead of raising an assertion.
  for (int i = 0; i < 3; ++i) wxTheApp->Yield(true);
}

TEST_F(KestrixObjectTest, LoadingDialogTakesQueuedTextsAndProgress) {
  auto* dialog = new InitDialog;
  dialog->Show();
  dialog->postText1(L"Loading data");
  dialog->postText2(L"D:\\big");
  dialog->postProgress(250);  // beyond the range: the gauge stops at its end
  pump();
  EXPECT_EQ(dialog->gauge->GetValue(), 200);
  EXPECT_EQ(dialog->line1->GetLabel(), "Loading data");
  EXPECT_EQ(dialog->line2->GetLabel(), "D:\\big");
  // Both values are handled in the same pump, so the check covers the state after 120: a -1 before
  // it must not keep the gauge from moving on.
  dialog->postProgress(-1);
  dialog->postProgress(120);
  pump();
  EXPECT_EQ(dialog->gauge->GetValue(), 120);
  EXPECT_EQ(dialog->GetName(), "InitDialog");
  EXPECT_LE(dialog->gauge->GetRect().GetRight(), dialog->GetClientSize().x - 10);
  dialog->Destroy();

  auto* exitDialog = new ExitDialog;
  exitDialog->Show();
  auto* event = new wxCommandEvent(EVT_EXIT_PROGRESS);
  event->SetInt(77);
  // QueueEvent takes ownership of the event, which is why it is created on the heap and not
  // deleted here.
  static_cast<wxEvtHandler*>(exitDialog)->QueueEvent(event);
  pump();
  EXPECT_EQ(exitDialog->gauge->GetValue(), 77);
  EXPECT_LE(exitDialog->gauge->GetRect().GetRight(), exitDialog->GetClientSize().x - 20);
  exitDialog->Destroy();
  pump();
}

using fakes::FakePanes;
using fakes::installFakeBuilders;

TEST_F(KestrixObjectTest, MainFramePanesWithBuilders) {
  for (int pages : {2, 0}) {
    SCOPED_TRACE(pages);
    FakePanes made;
    // The builders have to be in place before the frame is constructed, because the panes are
    // expected to exist right afterwards.
    installFakeBuilders(made, pages);
    auto* frame = new KestrixMainFrame("Brelvox Kestrix", wxPoint(10, 10), wxSize(900, 700), false, true);
    // With pages, the frame shows the selection once in each side pane as it opens. Without pages
    // the notebook's selection is -1 and neither pane is called.
    const size_t calls = pages > 0 ? 1 : 0;
    EXPECT_EQ(made.contents->shownGraphs.size(), calls);
    EXPECT_EQ(made.properties->shownGraphs.size(), calls);
    EXPECT_EQ(frame->getActivePane(), made.disks->window());
    struct PaneCase {
      const char* name;
      int direction, layer, position;
    };
    for (const PaneCase& c : {PaneCase{"Output", wxAUI_DOCK_BOTTOM, 1, 0}, PaneCase{"ContentsPane", wxAUI_DOCK_LEFT, 2, 0},
                              PaneCase{"PropertiesPane", wxAUI_DOCK_LEFT, 2, 1}}) {
      const wxAuiPaneInfo& pane = frame->auiManager.GetPane(c.name);
      EXPECT_EQ(pane.dock_direction, c.direction) << c.name;
      EXPECT_EQ(pane.dock_layer, c.layer) << c.name;
      EXPECT_EQ(pane.dock_pos, c.position) << c.name;
    }
    // The frame opens in the default layout: the disk pane in the centre, the Output hidden.
    EXPECT_EQ(frame->auiManager.GetPane("DiskPane").dock_direction, wxAUI_DOCK_CENTRE);
    EXPECT_FALSE(frame->auiManager.GetPane("Output").IsShown());
    // The caption comes from FakeNotebook::pageCaption() for the selected page, hence "none" for
    // -1.
    EXPECT_EQ(frame->auiManager.GetPane("DiskPane").caption, pages > 0 ? "C:\\ (page 0)" : "none");
    ASSERT_EQ(frame->perspectives.size(), 3u);
    EXPECT_EQ(frame->resultsPane->GetPageText(0), "Log");
    frame->Destroy();
    // Destroy() on a top-level window defers the deletion. Pumping here handles what is pending
    // while made, whose links the frame uses, still exists.
    pump();
  }
  // The installed builders refer to a FakePanes that ended with its loop pass, so they are cleared
  // before another test builds a frame.
  paneBuilders() = PaneBuilders();
}

// With no builders set, the frame has no notebook link and fills the three panes with placeholder
// windows.
TEST_F(KestrixObjectTest, MainFrameWithoutBuildersShowsPlaceholders) {
  auto* frame = new KestrixMainFrame("Brelvox Kestrix", wxPoint(10, 10), wxSize(900, 700), false, false);
  EXPECT_EQ(frame->diskPane, nullptr);
  for (wxWindow* pane : {frame->diskWindow, frame->contentsWindow, frame->propertiesWindow}) {
    EXPECT_EQ(pane->GetName(), "placeholder");
  }
  EXPECT_EQ(frame->auiManager.GetPane("DiskPane").caption, "Disks");
  // The mask checks that these style bits are all set and leaves other bits free.
  EXPECT_EQ(frame->resultsPane->GetWindowStyleFlag() & 0x200978, 0x200978);
  EXPECT_EQ(frame->GetMenuBar(), nullptr);
  frame->Destroy();
  pump();
}

}  // namespace

int main(int argc, char** argv) {
  GuiTestProgram program{"kestrix-object", [] {
                           auto* app = new ScriptedKestrix;
                           // Shortens the pause between scans, so the case with ten scans ends
                           // quickly; in the real program ten scans take at least nine seconds.
                           app->instancePause = std::chrono::milliseconds(1);
                           return static_cast<wxApp*>(app);
                         }};
  // The tests need the application object but not its normal start-up, so OnInit is left out.
  program.callOnInit = false;
  return runGuiTests(argc, argv, program);
}
