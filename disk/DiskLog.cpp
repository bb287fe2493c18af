#include "disk/DiskLog.h"

#include <atomic>

namespace {

std::atomic<DiskLogSink> logSink{nullptr};

}  // namespace

void setDiskLogSink(DiskLogSink sink) { logSink.store(sink); }

void diskLog(DiskLogKind kind, const std::wstring& text) {
  if (const DiskLogSink sink = logSink.load()) sink(kind, text);
}
