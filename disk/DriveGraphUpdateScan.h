#pragma once
// DriveGraphUpdateScan: the work item that rescans the folders of one drive that are not up
// to date (DiskScans::updateScan). A scan is idle when its done flag or its never-run flag
// is set; otherwise it has been started and runs.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/Assignment.h"

struct DriveRecord;
namespace qk {
class Vertex;
}

class DriveGraphUpdateScan : public Assignment {
 public:
  // Clears the never-run, stop and pause flags; returns at once while disabled; otherwise
  // scans the record's drive through the record's disk store.
  void run() override;
  // After a run that scanned (not one that found the scan disabled): the finished event to
  // the record's disk panel. Posted only now, with done set, so the page's rebuild on it
  // finds the scan idle and replays the folders it had added.
  void ended() override;

  // Asks a running scan to stop; cleared when a run starts.
  std::atomic<bool> stop{false};
  // Set until the first run starts.
  std::atomic<bool> neverRun{true};
  // Set to 1 to ask a running scan to stop rescanning; cleared when a run starts.
  std::atomic<char> pause{0};
  // While 1 a run returns at once without scanning (a search of the drive runs).
  std::atomic<char> disabled{0};
  // The drive to scan; set before each start.
  DriveRecord* record = nullptr;

  // True when the scan has ended or was never started.
  bool isIdle() const { return done.load() || neverRun.load(); }
  // False from a scanning run's start until its finished event has been posted.
  bool endPosted() const { return !scanned_.load(); }
  // Set by a run that found its drive not available (its root gone or another folder), so
  // the run ends early; cleared when a run starts.
  std::atomic<bool> driveLost{false};

  // True when the run should end: a stop was asked for, by the stop flag or the pause flag,
  // or the drive was found not available.
  bool stopRequested() const { return stop.load() || pause.load() != 0 || driveLost.load(); }

  // Remembers a folder path that could not be read; true the first time, so each
  // unreadable folder is logged once until it reads again (forgetUnreadable).
  bool noteUnreadable(const std::wstring& path);
  void forgetUnreadable(const std::wstring& path);

  // Folders (vertex ids) whose listing was refused (access denied): later runs leave them
  // out, so a folder that stays unreadable does not keep its drive busy. The change intake
  // calls retryDenied for a folder it marks changed, a rescan the user asks for calls
  // retryAllDenied; the folder is then tried again by the next run.
  void noteDenied(std::uint64_t vertexId);
  bool isDenied(std::uint64_t vertexId);
  void retryDenied(std::uint64_t vertexId);
  void retryAllDenied();

  // The folders a pass of the running scan left unread at its depth limit: the next pass
  // reads them. Used by the scan's own thread only.
  std::vector<qk::Vertex*> leftAtLimit;

  // Test seam: when set, this drive's update scan calls it with a folder's path after the
  // folder's listing was read and before the graph takes it. Null removes it.
  using FolderReadHook = void (*)(const std::wstring& path);
  void setFolderReadHook(FolderReadHook hook) { folderReadHook_.store(hook); }
  FolderReadHook folderReadHook() const { return folderReadHook_.load(); }

 private:
  std::atomic<FolderReadHook> folderReadHook_{nullptr};
  // Set by a run that scanned, taken by ended.
  std::atomic<bool> scanned_{false};
  std::mutex unreadableMutex_;
  std::set<std::wstring> unreadable_;
  std::set<std::uint64_t> denied_;
};
