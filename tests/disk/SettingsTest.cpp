/*
 * Compares the values of a newly built settings record with their expected defaults, and checks
 * that an unset date is told apart from a real one. Overloads of text turn values of different
 * types into strings, so that one table can hold them all. The FIELD macro builds a row from a
 * member and its default, and the first test walks through the rows.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "disk/Settings.h"

namespace {

struct Field {
  std::string name;
  std::wstring actual;
  std::wstring expected;
};

// The argument's type picks the overload, so a bool member given the default 1 would compare true
// with 1 and fail.
std::wstring text(bool value) { return value ? L"true" : L"false"; }
std::wstring text(int value) { return std::to_wstring(value); }
// A stream prints six significant digits by default, so 0.85f gives 0.85 on both sides.
std::wstring text(float value) {
  std::wostringstream out;
  out << value;
  return out.str();
}
// Needs a real std::wstring. A bare wide literal is a pointer, which converts to bool in
// preference to a class, so the bool overload would be called; the table therefore wraps its
// string defaults.
std::wstring text(const std::wstring& value) { return L"\"" + value + L"\""; }
// The count is enough here because the expected lists are empty; it does not tell two lists of
// equal length apart.
std::wstring text(const std::vector<std::wstring>& value) { return std::to_wstring(value.size()) + L" entries"; }
// Shows only whether a date is set, which is all the defaults need.
std::wstring text(const wxDateTime& value) { return value.IsValid() ? L"a date" : L"no date"; }

#define FIELD(part, name, expected) Field{#part "." #name, text(record.part.name), text(expected)}

// Every value of a new record, part by part in the record's order, with its default.
std::vector<Field> defaultsOf(const Settings& record) {
  // The default-built list and date serve as expected values; their rows read "0 entries" and "no
  // date".
  const std::vector<std::wstring> empty;
  const wxDateTime none;
  return {
      FIELD(fading, AutoFadingEnabled, true),
      FIELD(fading, AutoFading_DOF, 8),
      FIELD(fading, AutoFading_Max, 80),
      FIELD(fading, AutoFading_ShowPath, true),
      FIELD(fading, AutoFading_ShowSubtree, true),
      FIELD(layout, HierarchicalLayout_LayerSeparation, 90),
      FIELD(layout, HierarchicalLayout_SiblingSeparation, 90),
      FIELD(layout, HierarchicalLayout_SubTreeSeparation, 90),
      FIELD(layout, RadialLayout_Separation, 110),
      FIELD(layout, RadialLayout_Damping, 0.85f),
      FIELD(layout, ForceDirectedLayout_Separation, 80),
      FIELD(layout, ForceDirectedLayout_MaxIterations, 500),
      FIELD(diskPane, DefaultDepth, 2),
      FIELD(diskPane, MaxDepth, 20),
      FIELD(diskPane, DefaultNumberOfSiblings, 5),
      FIELD(diskPane, MaxNumberOfSiblings, 20),
      FIELD(diskPane, DefaultSizeThresholdMB, 100),
      FIELD(diskPane, MaxSizeThresholdMB, 10000),
      FIELD(diskPane, TruncateLongNames, 32),
      FIELD(diskPane, ShowTotalSize, true),
      FIELD(diskPane, ShowFilesSize, false),
      FIELD(diskPane, ShowSubfoldersSize, false),
      FIELD(diskPane, HighlightModified, false),
      FIELD(diskPane, HighlightIncreased, false),
      FIELD(diskPane, RecentPeriodInDays, 30),
      FIELD(diskPane, SizeIncreaseThresholdMB, 100),
      FIELD(rotation, AngleIndex, 2),
      FIELD(find, LookIn, 1),
      FIELD(find, LookAt, 0),
      FIELD(find, MatchWholeName, true),
      FIELD(find, ListInOutputWindow, true),
      FIELD(find, AddToDiagram, false),
      FIELD(find, HideNonMatching, false),
      FIELD(find, ShowMoreDetails, true),
      FIELD(find, UseRegEx, false),
      FIELD(find, FindHistory, empty),
      FIELD(find, DateFrom, none),
      FIELD(find, DateTo, none),
      FIELD(find, SizeMin, -1),
      FIELD(find, SizeMax, -1),
      FIELD(findDup, LookIn, 1),
      FIELD(findDup, MatchWholeName, true),
      FIELD(findDup, CalculateFileChecksums, false),
      FIELD(findDup, ListInOutputWindow, true),
      FIELD(findDup, AddToDiagram, false),
      FIELD(findDup, HideNonMatching, false),
      FIELD(findDup, ShowMoreDetails, true),
      FIELD(findDup, UseRegEx, false),
      FIELD(findDup, FindDupHistory, empty),
      FIELD(findDup, DateFrom, none),
      FIELD(findDup, DateTo, none),
      FIELD(findDup, SizeMin, -1),
      FIELD(findDup, SizeMax, -1),
      FIELD(contentsPane, ShowFiles, true),
      FIELD(contentsPane, ShowSubfolders, true),
      FIELD(contentsPane, ShowSystem, true),
      FIELD(contentsPane, ShowHidden, true),
      FIELD(contentsPane, ShowReadOnly, true),
      FIELD(contentsPane, ShowTemp, true),
      FIELD(scan, StartUpScanDepth, 2),
      FIELD(scan, ScanProgressTimeout, 300),
      FIELD(scan, UpdateScanProgressTimeout, 500),
      FIELD(scan, UpdateScanRefresh, false),
      FIELD(scan, DeleteUnmountedDiskData, false),
      FIELD(scan, ignoreListChanged, false),
      FIELD(scan, IgnoreList, std::wstring(L"RECYCLER\nRecovery\nSystem Volume Information\n$*\n{*\nMSHist*\n")),
      FIELD(log, MaxLines, 1000),
      FIELD(log, LogFileLocation, std::wstring()),
  };
}

#undef FIELD

TEST(SettingsTest, NewRecordHoldsTheDefaults) {
  const Settings record;
  // The check is not fatal, so one run names all the fields that differ.
  for (const Field& field : defaultsOf(record)) EXPECT_EQ(field.actual, field.expected) << field.name;
}

TEST(SettingsTest, NoDateIsDistinctFromEveryDate) {
  Settings record;
  EXPECT_FALSE(record.find.DateFrom.IsValid());
  // The first day of 1970, where Unix time starts, has to count as a real date and not as an unset
  // one.
  record.find.DateFrom = wxDateTime(1, wxDateTime::Jan, 1970);
  EXPECT_TRUE(record.find.DateFrom.IsValid());
  EXPECT_FALSE(record.findDup.DateFrom.IsValid()) << "the parts keep their own dates";
}

}  // namespace
