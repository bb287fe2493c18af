/*
 * Passes log lines to two separately installed function pointers, held in atomics so that one
 * thread may log while another swaps a sink.
 */
#include "disk/DiskLog.h"

#include <atomic>

namespace {

std::atomic<DiskLogSink> logSink{nullptr};
std::atomic<DiskLogMarkupSink> markupSink{nullptr};

}  // namespace

void setDiskLogSink(DiskLogSink sink) { logSink.store(sink); }

void diskLog(DiskLogKind kind, const std::wstring& text) {
  // Loaded once, so the pointer tested is the one called even when the sink is removed in between.
  if (const DiskLogSink sink = logSink.load()) sink(kind, text);
}

void setDiskLogMarkupSink(DiskLogMarkupSink sink) { markupSink.store(sink); }

void diskLogMarkup(DiskLogKind kind, const std::wstring& markup) {
  if (const DiskLogMarkupSink sink = markupSink.load()) sink(kind, markup);
}

std::wstring escapeLogText(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  // A single pass never escapes its own entities again: "a&b" becomes "a&amp;b".
  for (const wchar_t unit : text) {
    switch (unit) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      default: out += unit;
    }
  }
  return out;
}
