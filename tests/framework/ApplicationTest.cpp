/*
 * Checks how the application object loads and saves its settings in the registry, reads
 * environment variables, sizes its thread pool and turns the shell's questions into message boxes.
 * The tests run a second application object through withApplication, mostly from OnInit to OnExit,
 * and then look at what is left in the registry or was recorded by a hook. The settings tests
 * share one registry key, so their fixture clears its values before and after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "GuiTestSupport.h"
#include "framework/MessageBox.h"
#include "framework/RegKey.h"
#include "framework/ThreadPool.h"
#include "platform/shell/ShellFileOperations.h"

namespace {

// Runs `body` with a second application object, keeping the test program's one current.
template <class Body>
void withApplication(Body body) {
  wxAppConsole* running = wxApp::GetInstance();
  {
    TestApplication app;
    // The wxWidgets constructor makes the new object the current one, so the running object is put
    // back before body can call anything that asks for the current application.
    wxApp::SetInstance(running);
    body(app);
  }
  // The destructor of a wxWidgets application object clears the current instance, so it has to be
  // set again after the inner scope has ended.
  wxApp::SetInstance(running);
}

RegKey settingsKey() {
  return RegKey(RegKey::HKCU, "Software\\Brelvox\\KestrixTest\\Settings");
}

long number(const char* name) {
  // No expectation uses this start value, so it cannot pass for a stored one.
  long value = -12345;
  EXPECT_TRUE(settingsKey().QueryValue(name, &value)) << name;
  return value;
}

class ApplicationSettings : public ::testing::Test {
 protected:
  void SetUp() override { removeSettings(); }
  void TearDown() override {
    // Reset first, so that the removal works with the software key available, whatever the test
    // left set.
    setRegistrySoftwareUnavailableForTests(false);
    removeSettings();
  }
  static void removeSettings() {
    RegKey key = settingsKey();
    // A value that the application newly stores must be added here too, or it would leak from one
    // test into the next.
    for (const char* name : {"X", "Y", "W", "H", "Maximized", "HasMenu", "Perspective", "ShowStartPage",
                             "PageMarginTop", "PageMarginBottom", "PageMarginLeft", "PageMarginRight",
                             "PrintPreviewW", "PrintPreviewH", "PrintPreviewMaximized"}) {
      if (key.HasValue(name)) key.DeleteValue(name);
    }
  }
};

}  // namespace

TEST_F(ApplicationSettings, AFirstRunStoresTheDefaults) {
  withApplication([](TestApplication& app) {
    // A failed ASSERT inside the lambda leaves only the lambda, so the registry checks after
    // withApplication still run.
    ASSERT_TRUE(app.OnInit());
    EXPECT_NE(app.threadPool, nullptr);
    ASSERT_NE(app.pageSetupData, nullptr);
    EXPECT_EQ(app.pageSetupData->GetMarginTopLeft(), wxPoint(15, 15));
    EXPECT_EQ(app.OnExit(), 0);
    EXPECT_EQ(app.threadPool, nullptr);
    EXPECT_EQ(app.pageSetupData, nullptr);
  });
  struct Expected {
    const char* name;
    long value;
  };
  for (const Expected& e : {Expected{"X", 0}, {"Y", 0}, {"W", 0}, {"H", 0}, {"Maximized", 0}, {"HasMenu", 1},
                            {"ShowStartPage", 1}, {"PageMarginTop", 15}, {"PageMarginBottom", 15},
                            {"PageMarginLeft", 15}, {"PageMarginRight", 15}, {"PrintPreviewW", 700},
                            {"PrintPreviewH", 750}, {"PrintPreviewMaximized", 0}}) {
    EXPECT_EQ(number(e.name), e.value) << e.name;
  }
  // Starts non-empty, so the last check shows that the query really wrote the stored empty text.
  wxString perspective = "x";
  EXPECT_TRUE(settingsKey().QueryValue("Perspective", perspective));
  EXPECT_EQ(perspective, "");
}

TEST_F(ApplicationSettings, MarginsSurviveRoundTripsAndMissingValuesKeepDefaults) {
  RegKey key = settingsKey();
  ASSERT_TRUE(key.Create());
  // Four different margins expose a swapped pair. Points take x first, so left 30 and top 10 must
  // give (30, 10), and right 40 and bottom 20 must give (40, 20).
  key.SetValue("PageMarginTop", 10);
  key.SetValue("PageMarginBottom", 20);
  key.SetValue("PageMarginLeft", 30);
  key.SetValue("PageMarginRight", 40);
  key.SetValue("W", 1024);
  // The first round reads the values set above, the second those that the first OnExit saved.
  // Nothing sets PrintPreviewH beforehand, so the first round has to fall back to 750.
  for (int round = 0; round < 2; ++round) {
    withApplication([](TestApplication& app) {
      ASSERT_TRUE(app.OnInit());
      EXPECT_EQ(app.pageSetupData->GetMarginTopLeft(), wxPoint(30, 10));
      EXPECT_EQ(app.pageSetupData->GetMarginBottomRight(), wxPoint(40, 20));
      EXPECT_EQ(app.w, 1024);
      EXPECT_EQ(app.printPreviewH, 750);
      app.OnExit();
    });
  }
  EXPECT_EQ(number("PageMarginTop"), 10);
  EXPECT_EQ(number("PageMarginBottom"), 20);
  EXPECT_EQ(number("PageMarginLeft"), 30);
  EXPECT_EQ(number("PageMarginRight"), 40);
}

TEST_F(ApplicationSettings, WithoutTheSoftwareKeyNothingIsLoadedOrSaved) {
  setRegistrySoftwareUnavailableForTests(true);
  withApplication([](TestApplication& app) {
    EXPECT_EQ(app.openSettingsKey(), nullptr);
    ASSERT_TRUE(app.OnInit());
    EXPECT_EQ(app.pageMarginTop, 15);
    EXPECT_EQ(app.OnExit(), 0);
  });
  // The switch goes back before the check, since HasValue has to look at the available key to show
  // that OnExit stored nothing there.
  setRegistrySoftwareUnavailableForTests(false);
  EXPECT_FALSE(settingsKey().HasValue("PageMarginTop"));
}

struct ProcessorCase {
  const char* value;  // null: unset
  int number;
};

class ProcessorCount : public ::testing::TestWithParam<ProcessorCase> {};

TEST_P(ProcessorCount, IsReadTheCLibrarysWay) {
  const char* saved = std::getenv("NUMBER_OF_PROCESSORS");
  // Copied before the variable changes, because setenv and unsetenv may invalidate the text that
  // getenv returned.
  std::string keep = saved != nullptr ? saved : "";
  if (GetParam().value != nullptr) {
    setenv("NUMBER_OF_PROCESSORS", GetParam().value, 1);
  } else {
    unsetenv("NUMBER_OF_PROCESSORS");
  }
  // The count is checked without OnInit, so construction alone must have read the variable, which
  // therefore has to be set beforehand.
  withApplication([](TestApplication& app) { EXPECT_EQ(app.numberOfProcessors, GetParam().number); });
  if (saved != nullptr) setenv("NUMBER_OF_PROCESSORS", keep.c_str(), 1);
}

// Leading blanks are skipped and reading stops at the first character that is no digit, so "  12x"
// gives 12 and "many" gives 0. A number too large for an int ends at its maximum, 2147483647.
INSTANTIATE_TEST_SUITE_P(Environment, ProcessorCount,
                         ::testing::Values(ProcessorCase{"8", 8}, ProcessorCase{"  12x", 12},
                                           ProcessorCase{"many", 0},
                                           ProcessorCase{"99999999999", 2147483647}));

TEST(ApplicationEnvironment, EightProcessorsGiveAPoolOfThirtyFourWorkers) {
  const std::string keep = std::getenv("NUMBER_OF_PROCESSORS") != nullptr ? std::getenv("NUMBER_OF_PROCESSORS") : "";
  setenv("NUMBER_OF_PROCESSORS", "8", 1);
  withApplication([](TestApplication& app) {
    ASSERT_TRUE(app.OnInit());
    ASSERT_NE(app.threadPool, nullptr);
    // The free workers stand for the whole pool here, as the test has started no item.
    EXPECT_EQ(app.threadPool->freeCount(), 34u);
    app.OnExit();
  });
  if (keep.empty()) {
    unsetenv("NUMBER_OF_PROCESSORS");
  } else {
    setenv("NUMBER_OF_PROCESSORS", keep.c_str(), 1);
  }
}

TEST(ApplicationEnvironment, SnapshotTakesTheVariables) {
  withApplication([](TestApplication& app) {
    EXPECT_EQ(app.temp, wxString(guiTestRoot() + "/tmp"));
    // In wxWidgets, -1 lets the event go on to its normal processing.
    EXPECT_EQ(app.FilterEvent(*std::make_unique<wxCommandEvent>()), -1);
  });
}

TEST(ApplicationShell, TheShellsQuestionsAreMessageBoxes) {
  std::vector<wxString> asked;
  std::vector<long> styles;
  int answer = wxNO;
  // The hook takes answer by reference, so setting it to wxYES between the two questions turns the
  // next reply from false to true.
  setMessageBoxHook([&](const wxString& text, const wxString& caption, long style, wxWindow*) {
    asked.push_back(caption + ": " + text);
    styles.push_back(style);
    EXPECT_TRUE(style & wxYES_NO);
    return answer;
  });
  withApplication([&](TestApplication& app) {
    ASSERT_TRUE(app.OnInit());
    EXPECT_FALSE(askShellConfirmation(L"Delete it?", L"Delete File", true));
    answer = wxYES;
    EXPECT_TRUE(askShellConfirmation(L"Delete it?", L"Delete File", false));
    app.OnExit();
  });
  // The message box hook refers to locals of this test, so it must be removed before they go out
  // of scope.
  setMessageBoxHook(nullptr);
  setShellConfirmHook(nullptr);
  EXPECT_EQ(asked, (std::vector<wxString>{"Delete File: Delete it?", "Delete File: Delete it?"}));
  // Enter answers No before a permanent delete; recycling keeps Yes as the default.
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_TRUE(styles[0] & wxNO_DEFAULT);
  EXPECT_FALSE(styles[1] & wxNO_DEFAULT);
}
