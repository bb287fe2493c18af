#pragma once
// The event log: "<system root>/eventlog.txt", mode 0644, one line per event: the UTC time
// (2026-12-14T16:20:05Z), TAB, ERROR | WARNING | INFORMATION, TAB, the source, then TAB and
// each string, with "\", line feed, carriage return and tab escaped as \\, \n, \r and \t.
// Lines are appended whole (O_APPEND, never through a link); a log past 10 MiB is first moved
// to "eventlog.txt.1". A source that cannot write drops its events.
#include <cstddef>

#include "platform/base/Types.h"

constexpr WORD EVENTLOG_SUCCESS = 0x0000;
constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;

// server must be null or empty (the local machine).
HANDLE RegisterEventSourceW(LPCWSTR server, LPCWSTR sourceName);
BOOL ReportEventW(HANDLE eventLog, WORD type, WORD category, DWORD eventId, void* userSid, WORD stringCount,
                  DWORD dataSize, LPCWSTR* strings, void* rawData);
BOOL DeregisterEventSource(HANDLE eventLog);

// Test seam: the size past which the log is rotated (default 10 MiB).
void setEventLogLimitForTests(std::size_t bytes);
