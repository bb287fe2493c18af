#pragma once
// The disk model's log lines. The GUI installs a sink that posts them to the output window
// (normal, gray, brown lines, and verbose lines only with the option "verbose"); without a
// sink lines are dropped. Lines are plain text: the sink escapes them for the HTML pane.
// Any thread may log.
#include <string>

enum class DiskLogKind { normal, gray, brown, verbose };

using DiskLogSink = void (*)(DiskLogKind kind, const std::wstring& text);
// The sink of lines that carry their own markup (outside text in them already escaped with
// escapeLogText); without one they are dropped.
using DiskLogMarkupSink = void (*)(DiskLogKind kind, const std::wstring& markup);

// Installs the sink (null removes it).
void setDiskLogSink(DiskLogSink sink);
void diskLog(DiskLogKind kind, const std::wstring& text);
void setDiskLogMarkupSink(DiskLogMarkupSink sink);
void diskLogMarkup(DiskLogKind kind, const std::wstring& markup);
// The text with the HTML special characters (& < > ") written as entities.
std::wstring escapeLogText(const std::wstring& text);
