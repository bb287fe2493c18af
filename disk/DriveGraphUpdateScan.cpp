#include "disk/DriveGraphUpdateScan.h"

#include <stdexcept>

#include "disk/DiskLog.h"
#include "disk/DiskPanelLink.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "framework/ThreadPool.h"
#include "framework/WorkingThread.h"

namespace {

constexpr DWORD startWaitMs = 100;

}  // namespace


void DriveGraphUpdateScan::run() {
  neverRun.exchange(false);
  stop.exchange(false);
  pause.exchange(0);
  driveLost.exchange(false);
  scanned_.exchange(false);
  if (disabled.load() != 0) return;
  scanned_.exchange(true);
  if (record != nullptr && record->store != nullptr) record->store->scans().updateScan(*record);
}

void DriveGraphUpdateScan::ended() {
  if (scanned_.load() && record != nullptr)
    if (DiskPanelLink* panel = record->diskPanel.load()) panel->postScanFinished();
  scanned_.store(false);  // only now, so endPosted() never holds before the event is queued
}

bool DriveGraphUpdateScan::noteUnreadable(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(unreadableMutex_);
  return unreadable_.insert(path).second;
}

void DriveGraphUpdateScan::forgetUnreadable(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(unreadableMutex_);
  unreadable_.erase(path);
}

void DriveGraphUpdateScan::noteDenied(std::uint64_t vertexId) {
  std::lock_guard<std::mutex> lock(unreadableMutex_);
  denied_.insert(vertexId);
}

bool DriveGraphUpdateScan::isDenied(std::uint64_t vertexId) {
  std::lock_guard<std::mutex> lock(unreadableMutex_);
  return denied_.count(vertexId) != 0;
}

void DriveGraphUpdateScan::retryDenied(std::uint64_t vertexId) {
  std::lock_guard<std::mutex> lock(unreadableMutex_);
  denied_.erase(vertexId);
}

void DriveGraphUpdateScan::retryAllDenied() {
  std::lock_guard<std::mutex> lock(unreadableMutex_);
  denied_.clear();
}

void DriveRecord::startUpdateScan() {
  if (store == nullptr || store->scans().threadPool == nullptr) throw std::logic_error("The drive has no thread pool");
  if (!updateScan.isIdle()) {
    if (updateScan.wait(startWaitMs) != 0) {
      diskLog(DiskLogKind::normal, L"Disk " + root + L" scan is running");
      return;
    }
  } else if (!updateScan.neverRun.load()) {
    // A run reads as done (and has posted its finished event) before its worker signals the
    // completion: take that signal before the event is replaced, so the worker is past it.
    // Already taken by another waiter, this returns after the short wait.
    updateScan.wait(startWaitMs);
  }
  updateScan.closeEvent();
  updateScan.record = this;
  updateScan.prepare();
  ThreadPool& pool = *store->scans().threadPool;
  pool.acquire(false, pool.growthStep())->run(&updateScan, true);
}
