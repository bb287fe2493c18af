/*
 * Converts 64-bit counts of 100 ns ticks since 1601 to calendar fields and back, shifts them
 * between UTC and local time, and reads the system clocks. The calendar conversions work on whole
 * days: civilFromDays and daysFromCivil count from 1970, and daysTo1601FromCivilEpoch bridges that
 * to the count from 1601. The local conversions add or subtract the offset that zoneOffsetAt gets
 * from the C library. The four conversions between caller-supplied structures check their input
 * and result before writing, so a failed call leaves the output untouched.
 */
#include "platform/files/FileTime.h"

#include <time.h>

#include "platform/base/LastError.h"

namespace {

constexpr std::int64_t ticksPerSecond = 10000000;
constexpr std::int64_t ticksPerMillisecond = 10000;
constexpr std::int64_t ticksPerDay = ticksPerSecond * 86400;
constexpr std::int64_t unixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
// The division is exact and gives -134774; the sign matters where this is added or subtracted
// below.
constexpr std::int64_t daysTo1601FromCivilEpoch = -unixEpochSeconds / 86400;  // 1601-01-01 in days since 1970

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, so a leap day falls at the end of the
  // counted year.
  y -= m <= 2;
  // Subtracting 399 first makes the division round down for negative years, which keeps yoe within
  // 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 moves the zero from 0000-03-01 to 1970-01-01. For
  // 1601-01-01, y is 1600, era 4, yoe 0 and doy 306, so 584388 + 306 - 719468 = -134774.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil: -134774 gives era 4, doe 306, yoe 0 and mp 10, hence 1601-01-01.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365; without them the last days of a
  // span could land in the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool isLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, since it indexes the table; SystemTimeToFileTime tests the month before it
// calls this.
unsigned daysInMonth(unsigned y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

BOOL invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// The local zone's offset from UTC, in seconds, at a Unix time.
std::int64_t zoneOffsetAt(std::int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  struct tm local;
  // A time the C library cannot express is treated as having no offset from UTC.
  if (!localtime_r(&t, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace

FILETIME fileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
  const std::int64_t since1601 = seconds + unixEpochSeconds;
  if (since1601 < 0) return FILETIME{0, 0};
  // Digits below 100 ns are dropped: 0 seconds and 250 ns give 116444736000000002.
  return makeFileTime(static_cast<ULONGLONG>(since1601) * ticksPerSecond + nanoseconds / 100);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (!fileTime || !systemTime) return invalid();
  const ULONGLONG value = fileTimeValue(*fileTime);
  // The limit keeps the signed value from turning negative, so the divisions and remainders below
  // stay at 0 or above.
  if (value > 0x7FFFFFFFFFFFFFFFull) return invalid();
  const auto ticks = static_cast<std::int64_t>(value);
  const std::int64_t days = ticks / ticksPerDay;
  std::int64_t rest = ticks % ticksPerDay;
  std::int64_t year;
  unsigned month, day;
  civilFromDays(days + daysTo1601FromCivilEpoch, year, month, day);
  systemTime->wYear = static_cast<WORD>(year);
  systemTime->wMonth = static_cast<WORD>(month);
  systemTime->wDay = static_cast<WORD>(day);
  // Sunday is 0: day 6 after 1601-01-01 gives (6 + 1) % 7 = 0.
  systemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  systemTime->wHour = static_cast<WORD>(rest / (ticksPerSecond * 3600));
  rest %= ticksPerSecond * 3600;
  systemTime->wMinute = static_cast<WORD>(rest / (ticksPerSecond * 60));
  rest %= ticksPerSecond * 60;
  systemTime->wSecond = static_cast<WORD>(rest / ticksPerSecond);
  systemTime->wMilliseconds = static_cast<WORD>(rest % ticksPerSecond / ticksPerMillisecond);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* s, FILETIME* fileTime) {
  if (!s || !fileTime) return invalid();
  // The largest signed tick count falls within year 30828, so 30827 is the last whole year that
  // fits and the sums below cannot overflow.
  if (s->wYear < 1601 || s->wYear > 30827 || s->wMonth < 1 || s->wMonth > 12 || s->wDay < 1 ||
      s->wDay > daysInMonth(s->wYear, s->wMonth) || s->wHour > 23 || s->wMinute > 59 || s->wSecond > 59 ||
      s->wMilliseconds > 999)
    return invalid();
  const std::int64_t days = daysFromCivil(s->wYear, s->wMonth, s->wDay) - daysTo1601FromCivilEpoch;
  const std::int64_t ticks = days * ticksPerDay +
                             ((s->wHour * 60 + s->wMinute) * 60 + s->wSecond) * ticksPerSecond +
                             s->wMilliseconds * ticksPerMillisecond;
  *fileTime = makeFileTime(static_cast<ULONGLONG>(ticks));
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  if (!fileTime || !localFileTime) return invalid();
  const auto value = static_cast<std::int64_t>(fileTimeValue(*fileTime));
  const std::int64_t local = value + zoneOffsetAt(value / ticksPerSecond - unixEpochSeconds) * ticksPerSecond;
  // A count above the signed range shows up as negative here. local alone is negative when a zone
  // west of UTC pushes a time in the first hours of 1601 below zero.
  if (value < 0 || local < 0) return invalid();
  *localFileTime = makeFileTime(static_cast<ULONGLONG>(local));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime) {
  if (!localFileTime || !fileTime) return invalid();
  const auto local = static_cast<std::int64_t>(fileTimeValue(*localFileTime));
  if (local < 0) return invalid();
  const std::int64_t localSeconds = local / ticksPerSecond - unixEpochSeconds;
  // The offset depends on the UTC moment sought; a second look settles changes of offset.
  std::int64_t offset = zoneOffsetAt(localSeconds);
  // Say the offset goes from +1 to +2 hours at 01:00 UTC and the local time is 01:30. The first
  // look, at 01:30 UTC, gives +2; the second, at 23:30 UTC the day before, gives +1, so the result
  // is 00:30 UTC.
  offset = zoneOffsetAt(localSeconds - offset);
  const std::int64_t utc = local - offset * ticksPerSecond;
  if (utc < 0) return invalid();
  *fileTime = makeFileTime(static_cast<ULONGLONG>(utc));
  return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  // Both pointers are read unchecked, so neither may be null. Joining the halves first lets one
  // unsigned comparison decide.
  const ULONGLONG a = fileTimeValue(*first);
  const ULONGLONG b = fileTimeValue(*second);
  return a < b ? -1 : (a > b ? 1 : 0);
}

ULONGLONG GetTickCount64() {
  timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  // Part milliseconds are dropped: 5 s and 999999 ns give 5000.
  return static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec) / 1000000;
}

void GetSystemTimeAsFileTime(FILETIME* fileTime) {
  timespec now;
  // This clock can be set and may jump, so measure spans of time with GetTickCount64.
  clock_gettime(CLOCK_REALTIME, &now);
  *fileTime = fileTimeFromUnix(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec));
}
