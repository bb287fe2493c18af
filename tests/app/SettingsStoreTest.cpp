/*
 * Checks how a Settings record travels to and from the registry hive, a text file, and compares
 * the results with literal values or a golden file. The AppSettings fixture points the home,
 * configuration and data variables at a temporary folder, so a test either writes the hive by hand
 * and loads it, or saves a record, reads the text back and sometimes loads it again. Loading also
 * fills the process-wide FolderDisplayOptions, which is why the fixture resets it before each
 * test. Two derived fixtures run the same checks over a table of stored values and over two
 * locales.
 */
#include "app/SettingsStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/registry/Registry.h"
#include "support/FileText.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

// Both writeHive and settingsSection depend on this exact line: the first starts the hive with it,
// the second searches for it.
const char* const kKeyLine = "[HKEY_CURRENT_USER\\Software\\Brelvox\\Kestrix\\Settings]\n";

std::atomic<int> replacements{0};

// The Settings key's lines in a hive text: its key line up to the next key line or the end.
std::string settingsSection(const std::string& hive) {
  const size_t begin = hive.find(kKeyLine);
  if (begin == std::string::npos) return "";
  // Starting one past the key line's own bracket finds the next key. The + 1 in the length below
  // keeps the newline that ends the last value, so "a\n\n[next]" first yields "a\n\n" and the loop
  // trims it to "a\n".
  const size_t next = hive.find("\n[", begin + 1);
  std::string section = hive.substr(begin, next == std::string::npos ? std::string::npos : next - begin + 1);
  while (section.size() > 1 && section[section.size() - 2] == '\n') section.pop_back();  // blank separator
  return section;
}

// Compares field by field, so a field added to FolderDisplayOptions goes unchecked until it is
// listed here too.
bool sameOptions(const FolderDisplayOptions& a, const FolderDisplayOptions& b) {
  return a.TruncateLongNames == b.TruncateLongNames && a.ShowTotalSize == b.ShowTotalSize &&
         a.ShowFilesSize == b.ShowFilesSize && a.ShowSubfoldersSize == b.ShowSubfoldersSize &&
         a.HighlightModified == b.HighlightModified && a.HighlightIncreased == b.HighlightIncreased &&
         a.SizeIncreaseThresholdMB == b.SizeIncreaseThresholdMB && a.RecentPeriodInDays == b.RecentPeriodInDays;
}

// An invalid wxDateTime must not be formatted, so an unset date gets a fixed word that the tests
// can compare.
std::string date(const wxDateTime& d) {
  return d.IsValid() ? d.Format("%Y-%m-%d").ToStdString() : "none";
}

// A temporary home and configuration folders; counts the hive file replacements.
class AppSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    replacements = 0;
    // The counter has namespace scope, so the hook needs no capture and holds nothing of the
    // fixture.
    setRegistryWriteHookForTests([] { ++replacements; });
    FolderDisplayOptions::current() = FolderDisplayOptions{};
  }
  void TearDown() override { setRegistryWriteHookForTests(nullptr); }

  std::string hivePath() const { return dir_.path() + "/config/Brelvox/registry.reg"; }
  RegKey settingsKey() const { return RegKey(RegKey::HKCU, "Software\\Brelvox\\Kestrix\\Settings"); }

  // Writes a hive whose Settings key holds `values` (lines of the key).
  void writeHive(const std::string& values) {
    // An ofstream does not create missing folders, so they have to exist before the hive is
    // opened.
    std::filesystem::create_directories(dir_.path() + "/config/Brelvox");
    std::ofstream(hivePath(), std::ios::trunc) << kKeyLine << values;
  }
  void loadInto(Settings& settings) {
    RegKey key = settingsKey();
    SettingsStore::load(key, settings);
  }
  // Saves in one batch from an empty hive; false when the commit failed.
  bool saveFromScratch(const Settings& settings) {
    RegKey key = settingsKey();
    // The batch is opened before the key is created, so creation and values belong to the same
    // commit. The first test relies on this when it expects exactly one replacement.
    RegKeyWriteBatch batch(key);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function returning bool.
    EXPECT_TRUE(key.Create());
    SettingsStore::save(key, settings);
    return SettingsStore::commit(batch);
  }

  // Must stay above the three variables: members are initialised in declaration order and their
  // initialisers call dir_.path(). Destruction runs in reverse, so the folder goes last.
  TempDir dir_;
  ScopedEnv home_{"HOME", dir_.path().c_str()};
  ScopedEnv config_{"XDG_CONFIG_HOME", (dir_.path() + "/config").c_str()};
  ScopedEnv data_{"XDG_DATA_HOME", (dir_.path() + "/data").c_str()};
};

TEST_F(AppSettings, ASaveFromAnEmptyHiveWritesEveryValueInTableOrderInOneReplacement) {
  ASSERT_TRUE(saveFromScratch(Settings{}));
  EXPECT_EQ(replacements, 1);
  // The comparison is of exact text, so the order of the values and their formatting count as much
  // as the values themselves.
  EXPECT_EQ(settingsSection(readFileText(hivePath())), readFileText(KESTRIX_APP_GOLDEN_DIR "/settings-defaults.reg"));
}

TEST_F(AppSettings, AFailedCommitIsReportedAndLeavesTheHive) {
  RegKey key = settingsKey();
  ASSERT_TRUE(key.Create());
  // "zz" is not hexadecimal, which makes this a hive that cannot be parsed.
  const std::string broken = std::string(kKeyLine) + "\"X\"=dword:zz\n";
  ::testing::internal::CaptureStderr();
  {
    RegKeyWriteBatch batch(key);
    SettingsStore::save(key, Settings{});
    // The overwrite has to fall between save and commit: the commit then meets the broken text and
    // must refuse instead of replacing it. The inner scope ends the batch before the file and the
    // captured messages are examined.
    std::ofstream(hivePath(), std::ios::trunc) << broken;  // edited by hand meanwhile
    EXPECT_FALSE(SettingsStore::commit(batch));
  }
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("settings were not saved"), std::string::npos);
  EXPECT_EQ(readFileText(hivePath()), broken);
}

// A hand-written Settings key, the record before loading, and what the load must leave.
struct LoadCase {
  // Becomes the test's name suffix, so it may hold only letters, digits and underscores and must
  // be unique in the table.
  const char* name;
  // A borrowed pointer: the text must outlive the test run, as literals and namespace-scope
  // strings do.
  const char* values;
  std::function<void(Settings&)> before;
  std::function<void(const Settings&)> check;
};

void nothing(Settings&) {}

class AppSettingsLoad : public AppSettings, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(AppSettingsLoad, ReadsTheStoredValues) {
  writeHive(GetParam().values);
  Settings settings;
  GetParam().before(settings);
  loadInto(settings);
  GetParam().check(settings);
}

// The size is written as given, independent of the number of entries, so a case can make them
// disagree. Entries go in unescaped and so must not contain quotes or backslashes.
std::string historyValues(const char* prefix, int size, const std::vector<const char*>& entries) {
  // Eight hexadecimal digits and the terminator; 12 becomes "0000000c".
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", size);
  std::string lines = "\"" + std::string(prefix) + "HistorySize\"=dword:" + digits + "\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    lines += "\"" + std::string(prefix) + "History" + std::to_string(i) + "\"=\"" + entries[i] + "\"\n";
  }
  return lines;
}

const std::string kTwelveWithADuplicate =
    historyValues("Find", 12, {"a", "b", "a", "c", "d", "e", "f", "g", "h", "i", "j", "k"});

// The cases pin down how odd input is treated. A scan depth of zero, or fffffffb read as the
// signed number -5, becomes 2, while 1 is kept. Damping is limited to 0.5 through 1.5, so 3 gives
// 1.5 and 0.1 gives 0.5, but text that is no number leaves the field as it was. The nonzero flag 7
// counts as true.
INSTANTIATE_TEST_SUITE_P(
    Registry, AppSettingsLoad,
    ::testing::Values(
        LoadCase{"ScanDepthAbsent", "", [](Settings& s) { s.scan.StartUpScanDepth = 0; },
                 [](const Settings& s) { EXPECT_EQ(s.scan.StartUpScanDepth, 2); }},
        LoadCase{"ScanDepthZero", "\"StartUpScanDepth\"=dword:00000000\n", nothing,
                 [](const Settings& s) { EXPECT_EQ(s.scan.StartUpScanDepth, 2); }},
        LoadCase{"ScanDepthNegative", "\"StartUpScanDepth\"=dword:fffffffb\n", nothing,
                 [](const Settings& s) { EXPECT_EQ(s.scan.StartUpScanDepth, 2); }},
        LoadCase{"ScanDepthOne", "\"StartUpScanDepth\"=dword:00000001\n", nothing,
                 [](const Settings& s) { EXPECT_EQ(s.scan.StartUpScanDepth, 1); }},
        LoadCase{"DampingAbove", "\"RadialLayout_Damping\"=\"3\"\n", nothing,
                 [](const Settings& s) { EXPECT_EQ(s.layout.RadialLayout_Damping, 1.5f); }},
        LoadCase{"DampingBelow", "\"RadialLayout_Damping\"=\"0.1\"\n", nothing,
                 [](const Settings& s) { EXPECT_EQ(s.layout.RadialLayout_Damping, 0.5f); }},
        LoadCase{"DampingInRange", "\"RadialLayout_Damping\"=\"0.85\"\n",
                 [](Settings& s) { s.layout.RadialLayout_Damping = 1.2f; },
                 [](const Settings& s) { EXPECT_EQ(s.layout.RadialLayout_Damping, 0.85f); }},
        LoadCase{"DampingNotANumber", "\"RadialLayout_Damping\"=\"abc\"\n",
                 [](Settings& s) { s.layout.RadialLayout_Damping = 1.2f; },
                 [](const Settings& s) { EXPECT_EQ(s.layout.RadialLayout_Damping, 1.2f); }},
        LoadCase{"FlagSeven", "\"ShowFilesSize\"=dword:00000007\n", nothing,
                 [](const Settings& s) { EXPECT_TRUE(s.diskPane.ShowFilesSize); }},
        LoadCase{"SizeMinAllOnes", "\"SizeMin\"=dword:ffffffff\n",
                 [](Settings& s) { s.find.SizeMin = s.findDup.SizeMin = 5; },
                 [](const Settings& s) {
                   // The dword is read as signed, so ffffffff is -1, and the one stored value
                   // replaces the 5 in both search records.
                   EXPECT_EQ(s.find.SizeMin, -1);
                   EXPECT_EQ(s.findDup.SizeMin, -1);
                 }},
        LoadCase{"AbsentKeepsTheField", "\"DefaultDepth\"=dword:00000003\n", [](Settings& s) { s.diskPane.MaxDepth = 33; },
                 [](const Settings& s) {
                   EXPECT_EQ(s.diskPane.MaxDepth, 33);
                   EXPECT_EQ(s.diskPane.DefaultDepth, 3);
                 }},
        LoadCase{"HistoryOfTwelve", kTwelveWithADuplicate.c_str(), nothing,
                 [](const Settings& s) {
                   // Only the first ten entries count: a, b, a, c, d, e, f, g, h, i. Dropping the
                   // second "a" leaves nine, and j and k are never reached.
                   EXPECT_EQ(s.find.FindHistory,
                             (std::vector<std::wstring>{L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i"}));
                   EXPECT_TRUE(s.findDup.FindDupHistory.empty());
                 }},
        LoadCase{"EmptyDate", "\"DateFrom\"=\"\"\n", [](Settings& s) { s.find.DateFrom = wxDateTime(3, wxDateTime::Feb, 2024); },
                 [](const Settings& s) { EXPECT_EQ(date(s.find.DateFrom), "none"); }},
        LoadCase{"UnreadableDate", "\"DateTo\"=\"soon\"\n",
                 [](Settings& s) { s.find.DateTo = wxDateTime(3, wxDateTime::Feb, 2024); },
                 [](const Settings& s) {
                   // Unreadable text keeps the earlier date, unlike the empty string in the case
                   // above, which clears it. The duplicate search's date was not set beforehand
                   // and stays invalid.
                   EXPECT_EQ(date(s.find.DateTo), "2024-02-03");
                   EXPECT_EQ(date(s.findDup.DateTo), "none");
                 }},
        LoadCase{"ImpossibleIsoDate", "\"DateTo\"=\"2024-02-30\"\n", nothing,
                 [](const Settings& s) { EXPECT_EQ(date(s.find.DateTo), "none"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppSettings, FolderDisplayOptionsFollowTheLoadedValuesOrTheDefaults) {
  // Values unlike the defaults, so the first check passes only if loading an empty key really
  // overwrites the shared options.
  FolderDisplayOptions::current().TruncateLongNames = 99;
  FolderDisplayOptions::current().ShowTotalSize = false;
  writeHive("");
  Settings empty;
  loadInto(empty);
  EXPECT_TRUE(sameOptions(FolderDisplayOptions::current(), FolderDisplayOptions{}));

  writeHive(
      "\"TruncateLongNames\"=dword:0000000a\n\"ShowTotalSize\"=dword:00000000\n\"ShowFilesSize\"=dword:00000001\n"
      "\"ShowSubfoldersSize\"=dword:00000001\n\"HighlightModified\"=dword:00000001\n"
      "\"HighlightIncreased\"=dword:00000001\n\"SizeIncreaseThresholdMB\"=dword:00000005\n"
      "\"RecentPeriodInDays\"=dword:00000007\n");
  Settings loaded;
  loadInto(loaded);
  // Positional, so the order must match the struct's declaration; 0000000a in the hive is the 10
  // here.
  const FolderDisplayOptions expected{10, false, true, true, true, true, 5, 7};
  EXPECT_TRUE(sameOptions(FolderDisplayOptions::current(), expected));
  EXPECT_TRUE(sameOptions(SettingsStore::displayOptions(loaded.diskPane), expected));
}

TEST_F(AppSettings, ALongHistoryIsSavedWithItsLengthAndTenEntries) {
  Settings settings;
  for (int i = 0; i < 12; ++i) settings.find.FindHistory.push_back(L"entry" + std::to_wstring(i));
  ASSERT_TRUE(saveFromScratch(settings));
  const std::string hive = readFileText(hivePath());
  // The stored size is the full length, 12 or 0000000c, although only entries 0 to 9 follow.
  // Finding DateFrom directly after entry 9 shows that no eleventh entry was written.
  EXPECT_NE(hive.find("\"FindHistorySize\"=dword:0000000c\n\"FindHistory0\"=\"entry0\"\n"), std::string::npos);
  EXPECT_NE(hive.find("\"FindHistory9\"=\"entry9\"\n\"DateFrom\""), std::string::npos);
  EXPECT_EQ(hive.find("entry10"), std::string::npos);

  Settings loaded;
  loadInto(loaded);
  EXPECT_EQ(loaded.find.FindHistory.size(), 10u);
  EXPECT_EQ(loaded.find.FindHistory[9], L"entry9");
}

TEST_F(AppSettings, TheDuplicateSearchsSharedValuesWinInBothGroups) {
  Settings settings;
  // The two records disagree on purpose: each shared value has a single place in the hive, and the
  // duplicate search's true must come back in both.
  settings.find.UseRegEx = false;
  settings.findDup.UseRegEx = true;
  settings.find.LookAt = 2;
  settings.findDup.CalculateFileChecksums = true;
  ASSERT_TRUE(saveFromScratch(settings));
  Settings loaded;
  loadInto(loaded);
  EXPECT_TRUE(loaded.find.UseRegEx);
  EXPECT_TRUE(loaded.findDup.UseRegEx);
  EXPECT_EQ(loaded.find.LookAt, 2);
  EXPECT_TRUE(loaded.findDup.CalculateFileChecksums);
}

// Dates and the damping are stored the same way whatever the process locale: "C", and a
// day-first locale with a decimal comma where the machine has one.
class AppSettingsLocale : public AppSettings, public ::testing::WithParamInterface<const char*> {
 protected:
  // The locale belongs to the whole process, so it is put back here, which also happens when an
  // assertion ends the test early.
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    AppSettings::TearDown();
  }
};

TEST_P(AppSettingsLocale, DatesAndDampingRoundTrip) {
  std::string locale = GetParam();
  TempDir locales;
  // Lives outside the branch so that LOCPATH is still set at the setlocale call, and is declared
  // after the folder so that it is destroyed first.
  std::unique_ptr<ScopedEnv> locpath;
  if (locale != "C") {
    // German dates are day-first and its decimal separator a comma. The locale is built into a
    // folder of the test's own, so the case does not depend on the locales the machine has.
    locale = "de_DE.UTF-8";
    const std::string build = "localedef -i de_DE -f UTF-8 " + locales.path() + "/" + locale + " 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << "localedef (Debian's locales package) could not build " << locale;
    locpath = std::make_unique<ScopedEnv>("LOCPATH", locales.path().c_str());
  }
  ASSERT_NE(std::setlocale(LC_ALL, locale.c_str()), nullptr);
  Settings settings;
  // Day 3 and month 2 are both valid as either, so a swapped reading would show up as 2 March.
  settings.find.DateFrom = wxDateTime(3, wxDateTime::Feb, 2024);
  settings.findDup.DateFrom = wxDateTime(3, wxDateTime::Feb, 2024);
  settings.layout.RadialLayout_Damping = 0.85f;
  ASSERT_TRUE(saveFromScratch(settings));
  const std::string hive = readFileText(hivePath());
  EXPECT_NE(hive.find("\"DateFrom\"=\"2024-02-03\"\n"), std::string::npos);
  EXPECT_NE(hive.find("\"RadialLayout_Damping\"=\"0.85\"\n"), std::string::npos);

  Settings loaded;
  // Differs from the saved 0.85, so the final check cannot pass on a value the load left
  // untouched.
  loaded.layout.RadialLayout_Damping = 1.0f;
  loadInto(loaded);
  EXPECT_EQ(date(loaded.find.DateFrom), "2024-02-03");
  EXPECT_EQ(date(loaded.findDup.DateFrom), "2024-02-03");
  EXPECT_EQ(date(loaded.find.DateTo), "none");
  EXPECT_EQ(loaded.layout.RadialLayout_Damping, 0.85f);
}

// "dayFirst" is only a marker: anything other than "C" makes the test build and use the German
// locale.
INSTANTIATE_TEST_SUITE_P(Locales, AppSettingsLocale, ::testing::Values("C", "dayFirst"));

}  // namespace
