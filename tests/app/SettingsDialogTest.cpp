// The settings dialog: its pages as built, the read-back of each page into the settings, the
// shared-block write, the service page's status, and OK and Cancel through the main window.
// The golden dump (golden/settings_dialog.txt) guards the pages against unintended change, not
// for correctness; with KESTRIX_UPDATE_GOLDEN set its case writes the dump again and fails with
// "rewritten, not checked".
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <wx/app.h>
#include <wx/propgrid/manager.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "FakePaneLinks.h"
#include "app/AboutKestrix.h"
#include "app/Kestrix.h"
#include "app/KestrixMainFrame.h"
#include "app/KestrixSettingsDialog.h"
#include "app/SettingsStore.h"
#include "disk/SharedBlock.h"
#include "disk/SharedMemory.h"
#include "framework/MessageBox.h"
#include "framework/OutputWindow.h"
#include "platform/registry/Registry.h"
#include "support/FileText.h"
#include "support/ScopedEnv.h"
#include "support/ServiceRecord.h"
#include "support/TempTree.h"
#include "support/ScreenSettle.h"

namespace {

using namespace std::chrono_literals;

// One pass may leave work queued by the handlers it ran, so five passes are made. Passing true
// makes a nested call return quietly instead of reporting an error.
void pumpDialogEvents() {
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
}

std::string colourText(const wxColour& colour) {
  return colour.GetAsString(wxC2S_CSS_SYNTAX).ToStdString();
}

// Every page of the dialog as text: notebook tabs, grid pages, each property's label, name,
// type, value and help, the grids' colours and the Ignore List's help text.
std::string dump(KestrixSettingsDialog& dialog) {
  // Reads the controls as they stand, so whatever the caller wants in the text, such as the
  // effects of the init event, has to happen before the call.
  std::ostringstream out;
  for (size_t i = 0; i < dialog.notebook->GetPageCount(); ++i) {
    out << "tab " << dialog.notebook->GetPageText(i) << " (" << dialog.notebook->GetPage(i)->GetName() << ")\n";
  }
  // The order of this list is the order of the golden text; reordering it changes the dump
  // although no page has changed.
  for (wxPropertyGridManager* manager : {dialog.generalPage, dialog.layoutsPage, dialog.servicePage}) {
    out << "page " << manager->GetPageName(0) << "\n";
    // wxPG_ITERATE_ALL also visits categories and children of collapsed parents, so a property
    // that is out of view still shows up in a comparison.
    for (wxPropertyGridIterator it = manager->GetPage(0)->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) {
      wxPGProperty* p = *it;
      out << "  " << p->GetLabel() << " | " << p->GetName() << " | " << wxString(p->GetClassInfo()->GetClassName()) << " | "
          << p->GetValueAsString() << " | " << p->GetHelpString() << (p->IsEnabled() ? "" : " | disabled") << "\n";
    }
    wxPropertyGrid* grid = manager->GetGrid();
    out << "  colours " << colourText(grid->GetMarginColour()) << " " << colourText(grid->GetCaptionBackgroundColour())
        << " " << colourText(grid->GetCellBackgroundColour()) << " " << colourText(grid->GetCellTextColour()) << " "
        << colourText(grid->GetEmptySpaceColour()) << "\n";
  }
  // The help text is looked up by wxWidgets' default window name for static texts, so it has to
  // stay the first static text on the page for this search to return it.
  auto* help = wxDynamicCast(dialog.ignoreListPage->FindWindow("staticText"), wxStaticText);
  out << "ignore list help\n" << help->GetLabel() << "\n";
  return out.str();
}

std::string goldenPath(const char* name) {
  return std::string(KESTRIX_APP_GOLDEN_DIR) + "/" + name;
}

// A system root of the test's own with the shared folder, and optionally the block and the
// service's record.
class ServiceWorld {
 public:
  // Creates the folder but no block, so a test starts in the state "no block, no service record"
  // and adds what it needs.
  ServiceWorld() { tree_.folder("sysroot/ProgramData/Brelvox/Shared"); }
  std::string blockFile() const { return tree_ / "sysroot/ProgramData/Brelvox/Shared/Brelvox.QEL"; }
  // A failed assertion here returns from this method, not from the test that called it. The file
  // outlives the local SharedMemory, which is what lets the dialog and blockBytes open it
  // afterwards.
  void createBlock() {
    SharedMemory memory;
    std::wstring error;
    ASSERT_TRUE(memory.open_or_create(error));
  }
  void installService() { installServiceRecord(L"Brelvox Kestrix Service"); }
  std::string blockBytes() const { return readFileText(blockFile()); }
  void removeSharedFolder() const { std::filesystem::remove_all(tree_ / "sysroot/ProgramData/Brelvox/Shared"); }
  // Writes sizeof(T) bytes at the offset in the machine's byte order. Callers name T because the
  // width matters: poke<std::int16_t>(6, 25) fills bytes 6 and 7, while a deduced int would run on
  // over bytes 8 and 9, and byte 8 is the verbose flag.
  template <class T>
  void poke(std::size_t offset, T value) {
    // Opening for both reading and writing keeps the existing contents and does not create a
    // missing file. Without a block the open fails and the write does nothing.
    std::fstream file(blockFile(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(&value), sizeof value);
  }

 private:
  TempTree tree_;
  // Declared after tree_ because its value is the path of that tree: members are built in this
  // order and destroyed in reverse. Swapping the two would use tree_ before it is constructed.
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", (tree_ / "sysroot").c_str()};
};

// Gives each test a main frame with fake panes behind it. The derived command tests reuse it
// unchanged.
class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The builders have to be in place before the frame is constructed. The three disk pages show
    // up in the call log as page0 to page2.
    fakes::installFakeBuilders(made, 3);
    frame = new KestrixMainFrame("Brelvox Kestrix", wxPoint(0, 0), wxSize(900, 600), false, false);
    Kestrix::get()->mainFrame = frame;
    // Page 1, the middle one, is the selected page; the call log expected further down has it
    // refreshed after the other two.
    made.disks->selected = 1;
    // Drops the calls made while the frame was being built, so a test sees what its own actions
    // caused.
    made.log.clear();
  }
  void TearDown() override {
    // The application's pointer is cleared first, so code run during the teardown cannot reach the
    // dying frame through it.
    Kestrix::get()->mainFrame = nullptr;
    // Destroy on a top-level window puts off the deletion, so events are pumped before the
    // builders are reset.
    frame->Destroy();
    pumpDialogEvents();
    paneBuilders() = PaneBuilders();
  }
  // Sets the value on the property itself, as if it had been typed but without the grid's own
  // validation or change event. That is how out-of-range values reach the read-back code. A
  // missing name ends this helper, not the calling test.
  void set(wxPropertyGridManager* manager, const char* name, wxVariant value) {
    wxPGProperty* property = manager->GetPropertyByName(name);
    ASSERT_NE(property, nullptr) << name;
    property->SetValue(value);
  }

  fakes::FakePanes made;
  KestrixMainFrame* frame = nullptr;
};

TEST(ServiceStatusText, FollowsTheBlockAndTheQuery) {
  using Facts = KestrixSettingsDialog::ServiceFacts;
  struct Case {
    Facts facts;
    const char* expected;
  };
  // The rows fix the precedence. A false first flag decides alone, even with both later flags true
  // as in the "gone" row. Next a failed query gives "Unknown" with the system's text for error
  // 1060, although the last flag is true. After that the last flag chooses between "Not running"
  // and "Running".
  const Case cases[] = {
      {{false, L"No such file or directory", false, 1060, false}, "Not running - No such file or directory"},
      {{false, L"gone", true, 0, true}, "Not running - gone"},
      {{true, L"", false, 1060, true}, "Unknown - The specified service does not exist as an installed service."},
      {{true, L"", true, 0, false}, "Not running"},
      {{true, L"", true, 0, true}, "Running"}};
  for (const Case& c : cases) EXPECT_EQ(KestrixSettingsDialog::serviceStatusText(c.facts), c.expected);
}

TEST_F(SettingsDialogTest, PagesMatchTheGoldenDump) {
  // An empty system root keeps the dump independent of whatever block or service the machine
  // running the test has.
  ServiceWorld world;
  Settings settings;
  KestrixSettingsDialog dialog(frame, settings);
  // The dialog is not shown here, so the init event that showing would bring is sent by hand; the
  // splitter position and the dump are both taken after it.
  wxInitDialogEvent init;
  dialog.ProcessWindowEvent(init);
  EXPECT_EQ(dialog.servicePage->GetGrid()->GetSplitterPosition(), 145);
  const std::string got = dump(dialog);
  const std::string path = goldenPath("settings_dialog.txt");
  // Being set is enough, even to an empty value, because the test is for null alone.
  if (std::getenv("KESTRIX_UPDATE_GOLDEN") != nullptr) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // FAIL leaves the test.
    std::ofstream(path) << got;
    FAIL() << path << " rewritten, not checked";
  }
  EXPECT_EQ(got, readFileText(path));
}

// Shown, each grid page gives its grid all but the description box at the bottom (once the grid
// kept one row and the description box the rest, too low for the grid's scroll bar).
TEST_F(SettingsDialogTest, GridPagesLeaveTheGridTheirHeight) {
  ServiceWorld world;
  Settings settings;
  KestrixSettingsDialog dialog(frame, settings);
  // The sizes checked below come from a real layout, so the dialog is shown and its events are run
  // first.
  dialog.Show();
  pumpDialogEvents();
  for (wxPropertyGridManager* manager : {dialog.generalPage, dialog.layoutsPage, dialog.servicePage}) {
    SCOPED_TRACE(manager->GetPageName(0).ToStdString());
    const int page = manager->GetClientSize().y;
    const int grid = manager->GetGrid()->GetSize().y;
    // Guards the next check, since a difference of heights says little about a page that was
    // itself laid out too small.
    EXPECT_GT(page, 300);
    // For a page 400 high, the grid has to be between 290 and 310.
    EXPECT_NEAR(page - grid, 100, 10) << "grid " << grid << " of " << page;
  }
  dialog.Hide();
}

TEST_F(SettingsDialogTest, GeneralPageReadBack) {
  struct Case {
    const char* name;
    long typed;
    std::function<int(const Settings&)> field;
    int stored;
  };
  // Most rows type a value past a limit and expect the nearest allowed one: a recent period of 0
  // becomes 1 and one of 1000 becomes 256. The last two rows check that a permitted value passes
  // through unchanged.
  const Case cases[] = {
      {"RecentPeriodInDays", 0, [](const Settings& s) { return s.diskPane.RecentPeriodInDays; }, 1},
      {"RecentPeriodInDays", 1000, [](const Settings& s) { return s.diskPane.RecentPeriodInDays; }, 256},
      {"SizeIncreaseThresholdMB", -5, [](const Settings& s) { return s.diskPane.SizeIncreaseThresholdMB; }, 0},
      {"InitScanDepth", 0, [](const Settings& s) { return s.scan.StartUpScanDepth; }, 1},
      {"MaxLogLength", 10, [](const Settings& s) { return s.log.MaxLines; }, 100},
      {"AutoFading_DOF", 150, [](const Settings& s) { return s.fading.AutoFading_DOF; }, 100},
      {"AutoFading_Max", -3, [](const Settings& s) { return s.fading.AutoFading_Max; }, 0},
      {"TruncateLongNames", 12, [](const Settings&) { return FolderDisplayOptions::current().TruncateLongNames; }, 12},
      {"Angle", 0, [](const Settings& s) { return s.rotation.AngleIndex; }, 0}};
  // TruncateLongNames is read back into these shared options and not into the local Settings, so
  // they are saved here and put back after the loop to keep other tests unaffected.
  const FolderDisplayOptions savedOptions = FolderDisplayOptions::current();
  for (const Case& c : cases) {
    Settings settings;
    // Fresh settings and a fresh dialog for each row keep one row's value from leaking into the
    // next.
    KestrixSettingsDialog dialog(frame, settings);
    set(dialog.generalPage, c.name, wxVariant(c.typed));
    dialog.readGeneralPage();
    EXPECT_EQ(c.field(settings), c.stored) << c.name << " " << c.typed;
    // Converted to std::string because comparing the two C strings directly would compare their
    // addresses.
    if (std::string(c.name) == "MaxLogLength") {
      ASSERT_NE(frame->outputWindow, nullptr);
      // The expected limit is the clamped 100, not the 10 that was typed.
      EXPECT_EQ(frame->outputWindow->lineLimit, 100) << "the log's limit follows at once";
    }
  }
  FolderDisplayOptions::current() = savedOptions;
}

TEST_F(SettingsDialogTest, DiskPagesAndDiagramsHearWhatChanged) {
  Settings settings;
  {
    KestrixSettingsDialog dialog(frame, settings);
    set(dialog.generalPage, "MaxDepth", wxVariant(7L));
    set(dialog.generalPage, "AutoFadingEnabled", wxVariant(false));
    // Cleared after the dialog is built and edited, so the log holds just the calls of the
    // read-back.
    made.log.clear();
    dialog.readGeneralPage();
    // The new depth goes to the three pages in index order first. The fading change then refreshes
    // the pages, each preceded by a call to the diagram, with the selected page 1 last.
    EXPECT_EQ(made.log, (fakes::CallLog{"page0.maxDepthChanged(7)", "page1.maxDepthChanged(7)",
                                        "page2.maxDepthChanged(7)", "diagram.selectionChanged", "page0.updateFolderViews",
                                        "diagram.selectionChanged", "page2.updateFolderViews",
                                        "diagram.selectionChanged", "page1.updateFolderViews"}));
    EXPECT_EQ(settings.diskPane.MaxDepth, 7);
    EXPECT_FALSE(settings.fading.AutoFadingEnabled);
  }
  // The depth of field alone refreshes only while fading is on.
  for (bool fading : {false, true}) {
    // The settings carry over from one round to the next, so fading is set explicitly and the
    // depth of field typed is one more than its present value, which makes it a real change both
    // times.
    settings.fading.AutoFadingEnabled = fading;
    KestrixSettingsDialog dialog(frame, settings);
    set(dialog.generalPage, "AutoFading_DOF", wxVariant(static_cast<long>(settings.fading.AutoFading_DOF + 1)));
    made.log.clear();
    dialog.readGeneralPage();
    // Six is three pages times two calls, the diagram's and the page's; the maximum depth is
    // unchanged, so no maxDepthChanged calls join them. With fading off nothing is logged.
    EXPECT_EQ(made.log.size(), fading ? 6u : 0u);
  }
}

TEST_F(SettingsDialogTest, LayoutsPageReadBackKeepsTheDampingInRange) {
  // The damping is held to 0.5 through 1.5: 3.0 comes back as 1.5, 0.1 as 0.5, and 1.25 is kept.
  // The three stored values are exact in binary, so the float can be compared for equality.
  for (const auto& [typed, stored] : {std::pair{3.0, 1.5f}, std::pair{0.1, 0.5f}, std::pair{1.25, 1.25f}}) {
    Settings settings;
    KestrixSettingsDialog dialog(frame, settings);
    set(dialog.layoutsPage, "Damping", wxVariant(typed));
    set(dialog.layoutsPage, "ForceDirectedSeparation", wxVariant(33L));
    set(dialog.layoutsPage, "Layer Separation", wxVariant(44L));
    dialog.readLayoutsPage();
    EXPECT_EQ(settings.layout.RadialLayout_Damping, stored) << typed;
    EXPECT_EQ(settings.layout.ForceDirectedLayout_Separation, 33);
    EXPECT_EQ(settings.layout.HierarchicalLayout_LayerSeparation, 44);
    // This separation was not edited, so its default shows that the two other separations did not
    // land in the wrong field.
    EXPECT_EQ(settings.layout.RadialLayout_Separation, 110);
  }
}

TEST_F(SettingsDialogTest, ServicePageStatusForEachState) {
  struct Case {
    const char* label;
    bool block, running, installed;
    const char* status;
    bool details, polling;
  };
  // The rows show that the two kinds of property depend on different things: Name and Location on
  // the installed service record, PollingFrequency on the running flag in the block. That is why
  // "not installed" has polling without details and "stopped" the reverse.
  const Case cases[] = {
      {"no block", false, false, true, "Not running - ", true, false},
      {"not installed", true, true, false, "Unknown - The specified service does not exist as an installed service.",
       false, true},
      {"stopped", true, false, true, "Not running", true, false},
      {"running", true, true, true, "Running", true, true}};
  for (const Case& c : cases) {
    // The world has to be complete before the dialog is constructed, because the properties are
    // inspected straight after construction with no further event.
    ServiceWorld world;
    if (c.block) world.createBlock();
    if (c.running) world.poke<std::uint8_t>(4, 1);
    // In the "no block" row this finds no file and creates none, so the row stays what its label
    // says.
    world.poke<std::int16_t>(6, 25);
    if (c.installed) world.installService();
    Settings settings;
    KestrixSettingsDialog dialog(frame, settings);
    wxPropertyGridManager* page = dialog.servicePage;
    const wxString status = page->GetPropertyByName("Status")->GetValueAsString();
    // Compared by its beginning because the rest may be error text supplied by the system.
    EXPECT_TRUE(status.StartsWith(c.status)) << c.label << ": " << status;
    if (!c.block) {
      EXPECT_GT(status.length(), strlen(c.status)) << "the error text follows";
    }
    EXPECT_EQ(page->GetPropertyByName("Name") != nullptr, c.details) << c.label;
    EXPECT_EQ(page->GetPropertyByName("Location") != nullptr, c.details) << c.label;
    wxPGProperty* polling = page->GetPropertyByName("PollingFrequency");
    // Fatal on a mismatch, since the pointer is used below whenever polling is expected.
    ASSERT_EQ(polling != nullptr, c.polling) << c.label;
    if (c.details) {
      EXPECT_EQ(page->GetPropertyByName("Name")->GetValueAsString(), "Brelvox Kestrix Service");
    }
    if (c.polling) {
      // 25 differs from the fallback of 10, so it can only have come from the block.
      EXPECT_EQ(polling->GetValue().GetLong(), 25);
    }
  }
}

// Without the Shared folder the status names the folder looked for (the system root decides
// where it is).
TEST_F(SettingsDialogTest, ServicePageNamesAMissingSharedFolder) {
  ServiceWorld world;
  world.removeSharedFolder();
  Settings settings;
  KestrixSettingsDialog dialog(frame, settings);
  const std::wstring file = SharedMemory::backingFile("Brelvox.QEL");
  const wxString status = dialog.servicePage->GetPropertyByName("Status")->GetValueAsString();
  // The backing path is in Windows form; cutting it at the last backslash removes the file name
  // and leaves the folder the message should name.
  EXPECT_TRUE(status.StartsWith("Not running - Cannot open " + file.substr(0, file.rfind(L'\\')) + ": ")) << status;
}

// The block's bytes after OK's write for one ignore list.
struct BlockCase {
  const char* label;
  std::wstring list;
  // Counted in UTF-16 units, without the terminating zero.
  std::size_t units;  // sent
  // Whether the list was shortened to fit, as byte 67 of the block reports.
  bool cut;
};

TEST_F(SettingsDialogTest, OkWritesTheIgnoreListIntoTheBlock) {
  // 1023 units fit beside the terminating zero; with 1024 the last one is dropped and the cut flag
  // set. The last row has two characters but three units, since the one above U+FFFF takes a
  // surrogate pair.
  const BlockCase cases[] = {{"RECYCLER without final line feed", L"RECYCLER", 8, false},
                             {"1023 units", std::wstring(1023, L'a'), 1023, false},
                             {"1024 units", std::wstring(1024, L'b'), 1023, true},
                             {"a character above U+FFFF", L"x\U0001F600", 3, false}};
  for (const BlockCase& c : cases) {
    ServiceWorld world;
    world.createBlock();
    Settings settings;
    KestrixSettingsDialog dialog(frame, settings);
    dialog.ignoreListText->SetValue(c.list);
    // Reading has to come before writing: it moves the text into the settings and marks the list
    // as changed, and an unmarked list is not sent. Calling the two steps directly goes round the
    // check in onOK, which would refuse the 1024-unit list before it could be cut.
    dialog.readIgnoreList();
    dialog.writeServiceSettings();
    const std::string bytes = world.blockBytes();
    // Fatal, because the checks below index into these bytes.
    ASSERT_EQ(bytes.size(), 10312u);
    // The low byte of the 16-bit period. The running flag was not set, so the page has no polling
    // property to take a value from.
    EXPECT_EQ(bytes[6], 10) << "no Polling Frequency property: 10";
    EXPECT_EQ(bytes[66], 1) << c.label;
    EXPECT_EQ(bytes[67], c.cut ? 1 : 0) << c.label;
    // One unit longer than what was sent, so the terminating zero is copied and checked too. With
    // the next two checks, the text has to end exactly at the expected unit.
    std::u16string units(c.units + 1, u'\0');
    std::memcpy(units.data(), bytes.data() + 68, units.size() * 2);
    EXPECT_EQ(units.back(), u'\0') << c.label;
    EXPECT_NE(units[c.units - 1], u'\0') << c.label;
    // The first letter of the label selects the row: 'R' is the first one and 'a' below is the
    // last. Rewording those labels would silently switch the checks off.
    if (c.label[0] == 'R') {
      EXPECT_EQ(units, std::u16string(u"RECYCLER") + u'\0');
    }
    if (c.label[0] == 'a') {
      // Units 1 and 2 follow the x and hold the pair D83D DE00.
      EXPECT_EQ(units.substr(1, 2), u"\U0001F600");
    }
  }
}

// What OK refuses on the Ignore List and Service pages: the rules the service and the change
// intake hold the shared block to. The list is said first when both are wrong.
TEST(ServiceValuesRules, WhatOkRefuses) {
  using Page = KestrixSettingsDialog::ServicePage;
  std::wstring units1023, units1024;
  // Ten lines of 99 characters and a line feed make 1000 units; a tail of 23 gives 1023 and one of
  // 24 gives 1024. The longer list is copied before the shorter gets its tail. Short lines keep
  // the 255-unit line limit out of it, so the total alone decides.
  for (int i = 0; i < 10; ++i) units1023 += std::wstring(99, L'p') + L"\n";
  units1024 = units1023 + std::wstring(24, L'q');
  units1023 += std::wstring(23, L'q');
  const struct {
    const char* what;
    // Empty stands for a page without the polling property, which is accepted. The wide type lets
    // 5000000000 arrive whole instead of being cut to something that might pass.
    std::optional<long long> polling;
    std::wstring list;
    Page page;
    const char* message;  // its beginning
  } cases[] = {
      {"the defaults", 10, L"RECYCLER\nRecovery\nSystem Volume Information\n$*\n{*\nMSHist*\n", Page::none, ""},
      {"no polling property, empty list", std::nullopt, L"", Page::none, ""},
      {"period 0", 0, L"a", Page::none, ""},
      {"period 600, 1023 units", 600, units1023, Page::none, ""},
      {"period 601", 601, L"", Page::service,
       "Polling Frequency cannot be used: the polling period 601 s is outside 0 to 600 s."},
      {"period -1", -1, L"", Page::service, "Polling Frequency cannot be used: the polling period -1 s"},
      {"period past 32 bits", 5000000000LL, L"", Page::service, "Polling Frequency cannot be used: the polling period 5000000000 s"},
      {"1024 units", 10, units1024, Page::ignoreList, "The ignore list cannot be used: the list is 1024 units long"},
      {"a tab", 10, L"a\tb", Page::ignoreList, "The ignore list cannot be used: line 1 holds the control character U+0009."},
      {"a carriage return", 10, L"a\r\nb\r\n", Page::ignoreList,
       "The ignore list cannot be used: line 1 holds the control character U+000D."},
      {"a line of 256", 10, L"ok\n" + std::wstring(256, L'a'), Page::ignoreList,
       "The ignore list cannot be used: line 2 is longer than 255 units."},
      {"a character past U+FFFF counts two", 10, std::wstring(254, L'a') + L"\U0001F600", Page::ignoreList,
       "The ignore list cannot be used: line 1 is longer than 255 units."},
      {"a lone surrogate", 10, std::wstring(L"a") + wchar_t(0xD800), Page::ignoreList,
       "The ignore list cannot be used: line 1 holds the unpaired surrogate U+D800."},
      {"both wrong", 9017, L"a\tb", Page::ignoreList, "The ignore list cannot be used"},
  };
  for (const auto& c : cases) {
    const auto problem = KestrixSettingsDialog::serviceValuesProblem(c.polling, c.list);
    EXPECT_EQ(problem.page, c.page) << c.what;
    // An empty expected text matches the start of whatever is said, so for the accepted rows it is
    // the page check above that decides.
    EXPECT_TRUE(problem.message.StartsWith(c.message)) << c.what << ": " << problem.message;
  }
}

// OK with a value the pages may not hold says so over its page and writes nothing back, into
// the settings or the block; a period another account put into the block is not offered.
TEST_F(SettingsDialogTest, OkRefusesWhatTheServiceMayNotTakeAndWritesNothing) {
  ServiceWorld world;
  world.createBlock();
  // Without the running flag the page would have no PollingFrequency property to edit.
  world.poke<std::uint8_t>(4, 1);
  world.poke<std::int16_t>(6, 9017);
  std::vector<wxString> boxes;
  // Collects the text in place of a modal box, which would otherwise wait for an answer.
  setMessageBoxHook([&](const wxString& text, const wxString&, long, wxWindow*) {
    boxes.push_back(text);
    return wxOK;
  });
  // One value is wrong in each row and the other acceptable, so the page brought forward shows
  // which of them was refused.
  const struct {
    const char* what;
    const wchar_t* list;
    long polling;
    bool ignoreListPage;
  } cases[] = {{"a tab in the list", L"a\tb", 30, true}, {"period 601", L"new", 601, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken per row, with the period of 9017 still in the block; the refusal has to leave even
    // that in place.
    const std::string before = world.blockBytes();
    Settings settings;
    const std::wstring list = settings.scan.IgnoreList;
    KestrixSettingsDialog dialog(frame, settings);
    wxPGProperty* polling = dialog.servicePage->GetPropertyByName("PollingFrequency");
    ASSERT_NE(polling, nullptr);
    EXPECT_EQ(polling->GetValue().GetLong(), 10) << "the block's 9017 is not shown";
    polling->SetValue(wxVariant(c.polling));
    dialog.ignoreListText->SetValue(c.list);
    wxCommandEvent ok(wxEVT_BUTTON, 5100);
    dialog.onOK(ok);
    // The row's index plus one, so each refusal shows exactly one box: one after the first row,
    // two after the second.
    ASSERT_EQ(boxes.size(), static_cast<std::size_t>(&c - cases + 1));
    EXPECT_EQ(dialog.notebook->GetCurrentPage(),
              c.ignoreListPage ? static_cast<wxWindow*>(dialog.ignoreListPage) : dialog.servicePage);
    EXPECT_EQ(settings.scan.IgnoreList, list);
    EXPECT_FALSE(settings.scan.ignoreListChanged);
    EXPECT_EQ(world.blockBytes(), before);
  }
  // The hook refers to the local vector, so it has to be removed before the test returns.
  setMessageBoxHook({});
}

TEST_F(SettingsDialogTest, UnchangedListIsNotSentVerboseStaysAndABusyLockWritesNothing) {
  ServiceWorld world;
  world.createBlock();
  // Byte 8 starts at 1 so that a write that resets it would be noticed.
  world.poke<std::uint8_t>(8, 1);
  world.poke<std::uint8_t>(4, 1);
  world.poke<std::int16_t>(6, 40);
  Settings settings;
  {
    KestrixSettingsDialog dialog(frame, settings);
    dialog.servicePage->GetPropertyByName("PollingFrequency")->SetValue(wxVariant(30L));
    // The text was not edited, so this leaves the list unmarked and the write below sends the
    // period without it.
    dialog.readIgnoreList();
    dialog.writeServiceSettings();
  }
  std::string bytes = world.blockBytes();
  EXPECT_EQ(bytes[6], 30);
  EXPECT_EQ(bytes[8], 1) << "verbose left as the service set it";
  EXPECT_EQ(bytes[66], 0) << "an unchanged list is not sent";

  // Another party holds the lock: the write waits at most the dialog's wait, then gives up.
  const auto savedWait = KestrixSettingsDialog::lockWait;
  // The wait is shared by all dialogs, so it is shortened for this test and put back at the end.
  KestrixSettingsDialog::lockWait = 300ms;
  std::atomic<bool> held{false}, release{false};
  // The holder opens the block through a SharedMemory of its own and keeps the section until
  // release is set, as a separate party would.
  std::thread holder([&] {
    SharedMemory memory;
    std::wstring error;
    ASSERT_TRUE(memory.open(error));
    SharedBlockSection section(memory, BlockLockWait::forever());
    // Set after the section has been entered, so the dialog's write cannot start before the lock
    // is really taken.
    held = true;
    while (!release) std::this_thread::sleep_for(5ms);
  });
  while (!held) std::this_thread::sleep_for(1ms);
  {
    KestrixSettingsDialog dialog(frame, settings);
    dialog.ignoreListText->SetValue("NEW");
    dialog.readIgnoreList();
    const auto start = std::chrono::steady_clock::now();
    dialog.writeServiceSettings();
    // Ten times the 300 ms wait leaves room for a slow machine, yet still catches a write that
    // waits much longer than it was told to.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
  // The holder has to be let go and joined before the test ends, because destroying a thread that
  // is still joinable terminates the program.
  release = true;
  holder.join();
  KestrixSettingsDialog::lockWait = savedWait;
  // The bytes are those of the earlier write, so neither the new list nor its flag at byte 66 may
  // have arrived.
  EXPECT_EQ(world.blockBytes(), bytes) << "nothing written";
}

// Screenshots of each page of the dialog (the service running) and of the About box, into
// KESTRIX_SCREENSHOT_DIR.
TEST_F(SettingsDialogTest, Screenshots) {
  const char* folder = std::getenv("KESTRIX_SCREENSHOT_DIR");
  if (folder == nullptr) GTEST_SKIP() << "KESTRIX_SCREENSHOT_DIR is not set";
  ServiceWorld world;
  world.createBlock();
  world.poke<std::uint8_t>(4, 1);
  world.poke<std::int16_t>(6, 10);
  world.installService();
  // Captures the whole root window with ImageMagick's import, so the screen has to settle first
  // and whatever else is visible gets into the picture.
  auto snap = [folder](const std::string& name) {
    EXPECT_TRUE(settleScreen());
    EXPECT_EQ(std::system(("import -window root " + std::string(folder) + "/" + name + ".png").c_str()), 0);
  };
  Settings settings;
  KestrixSettingsDialog dialog(frame, settings);
  dialog.Centre(wxBOTH);
  dialog.Show();
  wxInitDialogEvent init;
  dialog.ProcessWindowEvent(init);
  // In the order of the notebook's tabs, since the index both selects the page and names the
  // picture.
  const char* const names[] = {"settings-general", "settings-layouts", "settings-ignore-list", "settings-service"};
  for (size_t i = 0; i < 4; ++i) {
    dialog.notebook->SetSelection(i);
    snap(names[i]);
  }
  // Hidden so that it does not appear in the picture of the About box.
  dialog.Hide();
  AboutKestrix about(frame, true);
  about.Centre(wxBOTH);
  about.Show();
  snap("about");
}

// OK and Cancel through the main window's settings command, driving the modal dialog.
class SettingsCommandTest : public SettingsDialogTest {
 protected:
  // Runs command 6031; `edit` runs inside the modal loop, then the button `id` is pressed.
  void runSettings(std::function<void(KestrixSettingsDialog&)> edit, int id) {
    // Queued before the command is sent, because the command does not return until the modal
    // dialog closes; the dialog's own event loop then runs this. The edit is captured by copy for
    // that later call.
    frame->CallAfter([this, edit, id] {
      // The command creates the dialog itself, so the test has no pointer to it and finds it by
      // type among the open top-level windows.
      for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<KestrixSettingsDialog*>(window)) {
          edit(*dialog);
          wxCommandEvent click(wxEVT_BUTTON, id);
          click.SetEventObject(dialog->FindWindow(id));
          // Sent to the button's own handler, from where a command event travels up to the dialog
          // as a real click would.
          dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
          return;
        }
      }
      ADD_FAILURE() << "no settings dialog";
    });
    wxCommandEvent command(wxEVT_MENU, 6031);
    frame->ProcessWindowEvent(command);
  }
};

TEST_F(SettingsCommandTest, CancelStoresNothingOkSavesAndReloadsTheIgnoreList) {
  ServiceWorld world;
  Kestrix& app = *Kestrix::get();
  app.settings = Settings();
  app.globalData.settings = &app.settings;
  // Saves the defaults first, so the registry file compared after Cancel has known contents and a
  // difference can only come from the dialog.
  if (std::unique_ptr<RegKey> key = app.openSettingsKey()) app.saveSettings(*key);
  const std::string hive = readFileText(registryHivePath(RegistryRoot::CurrentUser));
  const auto before = SettingsStore::storedValues(app.settings);
  auto edit = [](KestrixSettingsDialog& dialog) {
    dialog.generalPage->GetPropertyByName("MaxDepth")->SetValue(wxVariant(9L));
    dialog.ignoreListText->SetValue("temp*\nCache");
  };
  runSettings(edit, 5101);
  EXPECT_EQ(SettingsStore::storedValues(app.settings).size(), before.size());
  // 20 is the default; the 9 typed into the page went away with Cancel.
  EXPECT_EQ(app.settings.diskPane.MaxDepth, 20);
  EXPECT_FALSE(app.settings.scan.ignoreListChanged);
  // Comparing the whole registry file shows that Cancel saved nothing at all, not just that
  // MaxDepth was left alone.
  EXPECT_EQ(readFileText(registryHivePath(RegistryRoot::CurrentUser)), hive);

  runSettings(edit, 5100);
  EXPECT_EQ(app.settings.diskPane.MaxDepth, 9);
  EXPECT_TRUE(app.settings.scan.ignoreListChanged);
  // Opened afresh, so the depth is read from what was stored and not from the settings in memory.
  auto key = app.openSettingsKey();
  ASSERT_TRUE(key);
  long depth = 0;
  EXPECT_TRUE(key->QueryValue("MaxDepth", &depth));
  EXPECT_EQ(depth, 9);
  // The list in use is already the new one: the text was split at its line feed and put into upper
  // case, so "temp*" and "Cache" became TEMP* and CACHE.
  EXPECT_EQ(app.globalData.ignoreList().ignorePatternsCopy(), (std::vector<std::wstring>{L"TEMP*", L"CACHE"}));
  // The application object outlives this test, so its settings go back to the defaults and the
  // ignore list is loaded again from them.
  app.settings = Settings();
  app.globalData.loadIgnoreList();
}

}  // namespace
