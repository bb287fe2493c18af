/*
 * Checks conversions of file times, which count 100-nanosecond ticks from the start of 1601, to
 * and from calendar, local and Unix times. The table drives tick values to a SYSTEMTIME and back,
 * while single tests cover refused input, zone offsets, comparison and clocks. Results are
 * compared as 64-bit values through fileTimeValue.
 */
#include <time.h>

#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "platform/files/FileTime.h"
#include "support/ScopedEnv.h"

namespace {

struct TimeCase {
  // For example, 116444736000000000 is the start of 1970, the Unix epoch.
  ULONGLONG ticks;
  SYSTEMTIME time;  // year, month, day of week, day, hour, minute, second, millisecond
};

class FileTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FileTimes, ConvertBothWays) {
  const FILETIME file = makeFileTime(GetParam().ticks);
  SYSTEMTIME time{};
  ASSERT_TRUE(FileTimeToSystemTime(&file, &time));
  const SYSTEMTIME& expected = GetParam().time;
  EXPECT_EQ(time.wYear, expected.wYear);
  EXPECT_EQ(time.wMonth, expected.wMonth);
  EXPECT_EQ(time.wDayOfWeek, expected.wDayOfWeek);
  EXPECT_EQ(time.wDay, expected.wDay);
  EXPECT_EQ(time.wHour, expected.wHour);
  EXPECT_EQ(time.wMinute, expected.wMinute);
  EXPECT_EQ(time.wSecond, expected.wSecond);
  EXPECT_EQ(time.wMilliseconds, expected.wMilliseconds);
  FILETIME back{};
  // The last row, the largest signed 64-bit count, falls in 30828: it converts to a SYSTEMTIME but
  // is refused on the way back.
  if (time.wYear > 30827) {  // beyond the years a SYSTEMTIME may be given in
    EXPECT_FALSE(SystemTimeToFileTime(&time, &back));
    return;
  }
  ASSERT_TRUE(SystemTimeToFileTime(&time, &back));
  // A millisecond is 10000 ticks and a SYSTEMTIME holds nothing finer, so the expected value is
  // cut to whole milliseconds.
  EXPECT_EQ(fileTimeValue(back), GetParam().ticks / 10000 * 10000);  // milliseconds kept
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileTimes,
    ::testing::Values(TimeCase{0, {1601, 1, 1, 1, 0, 0, 0, 0}},
                      TimeCase{116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
                      TimeCase{133536836967890000ull, {2024, 2, 4, 29, 12, 34, 56, 789}},
                      TimeCase{0x7FFFFFFFFFFFFFFFull, {30828, 9, 4, 14, 2, 48, 5, 477}}));

TEST(FileTimes, RejectsOutOfRangeValues) {
  // One tick above the largest value in the table: the top bit is set.
  const FILETIME tooLate = makeFileTime(0x8000000000000000ull);
  SYSTEMTIME time{};
  EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &time));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  FILETIME file{};
  // Each row breaks one rule: 29 February outside a leap year, month 13, a year before 1601, hour
  // 24, millisecond 1000.
  for (SYSTEMTIME bad : {SYSTEMTIME{2023, 2, 0, 29, 0, 0, 0, 0}, SYSTEMTIME{2024, 13, 0, 1, 0, 0, 0, 0},
                         SYSTEMTIME{1600, 12, 0, 31, 0, 0, 0, 0}, SYSTEMTIME{2024, 1, 0, 1, 24, 0, 0, 0},
                         SYSTEMTIME{2024, 1, 0, 1, 0, 0, 0, 1000}}) {
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // 2000 is a leap year because 400 divides it. The day of week is given as 0 although that day
  // was a Tuesday, so the field is ignored on input.
  const SYSTEMTIME leap{2000, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &file));
}

TEST(FileTimes, LocalTimeFollowsTheZoneAtThatMoment) {
  // One hour ahead of UTC in winter, two from the last Sunday of March to the last Sunday of
  // October. tzset makes the C library take up the new value.
  ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  ::tzset();
  const ULONGLONG hour = 36000000000ull;
  const FILETIME winter = fileTimeFromUnix(1704067200, 0);  // 2024-01-01 00:00 UTC
  const FILETIME summer = fileTimeFromUnix(1719792000, 0);  // 2024-07-01 00:00 UTC
  FILETIME local{}, back{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&winter, &local));
  EXPECT_EQ(fileTimeValue(local), fileTimeValue(winter) + hour);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(fileTimeValue(back), fileTimeValue(winter));
  ASSERT_TRUE(FileTimeToLocalFileTime(&summer, &local));
  // The offset is that of the converted moment, not of today, so July moves by two hours whenever
  // the test runs.
  EXPECT_EQ(fileTimeValue(local), fileTimeValue(summer) + 2 * hour);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(fileTimeValue(back), fileTimeValue(summer));
}

TEST(FileTimes, ClocksAndComparison) {
  // b has the larger high word but the smaller low word (0 against 5), so comparing low words
  // first would give the wrong order.
  const FILETIME a = makeFileTime(5), b = makeFileTime(0x100000000ull);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The tolerance is two seconds in ticks, as time() drops the fraction of the second.
  EXPECT_NEAR(static_cast<double>(fileTimeValue(now)), static_cast<double>(fileTimeValue(fileTimeFromUnix(::time(nullptr), 0))),
              2e7);
  const ULONGLONG first = GetTickCount64();
  EXPECT_LE(first, GetTickCount64());
  // One second before 1601 would be negative; it is held at 0 instead of wrapping to a huge
  // unsigned value.
  EXPECT_EQ(fileTimeValue(fileTimeFromUnix(-11644473601LL, 0)), 0u);
}

}  // namespace
