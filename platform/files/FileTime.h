#pragma once
// File times: FILETIME (100 ns since 1 January 1601, UTC), SYSTEMTIME, local time and the
// clocks, on clock_gettime and the C library's time-zone rules.
#include <cstdint>

#include "platform/base/Types.h"

// FALSE with ERROR_INVALID_PARAMETER for a time beyond 0x7FFFFFFFFFFFFFFF.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
// FALSE with ERROR_INVALID_PARAMETER for a field out of range (year 1601-30827, month 1-12,
// a day the month has, hour, minute, second, millisecond); wDayOfWeek is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
// UTC to local time and back, with the time zone's offset at that moment (daylight saving
// included).
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);
// -1, 0 or 1 as first is earlier than, equal to or later than second.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);
// Milliseconds since the system started (suspended time included).
ULONGLONG GetTickCount64();
void GetSystemTimeAsFileTime(FILETIME* fileTime);

// The FILETIME of a Unix time; times before 1601 give 0.
FILETIME fileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds);
inline ULONGLONG fileTimeValue(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
inline FILETIME makeFileTime(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}
