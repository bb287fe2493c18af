#pragma once
// DiskPanelLink: what the disk model reaches of a drive's diagram page. The page (and, in
// tests and benchmarks, a stand-in) stores itself in its drive record's diskPanel while it
// exists and clears it before it goes.
//
// The mutex is the diagram's recursive mutex: it serialises every use of the drive's disk
// graph. The update scan takes it per folder for its structural changes and releases it
// between folders. The post operations queue the scan events to the page's main thread and
// may be called from any thread.
#include <mutex>
#include <string>

namespace qk {
class Vertex;
}

class DiskPanelLink {
 public:
  virtual ~DiskPanelLink() = default;
  virtual std::recursive_mutex& diagramMutex() = 0;
  // EVT_SCAN_STARTED, EVT_SCAN_PULSE, EVT_SCAN_TEXT, EVT_SCAN_FINISHED.
  virtual void postScanStarted() = 0;
  virtual void postScanPulse() = 0;
  virtual void postScanText(const std::wstring& text) = 0;
  virtual void postScanFinished() = 0;
  // The change listener's marks (a page that takes no changes keeps these no-ops).
  // markNotUpToDate: marks the folder and its subtree not up to date as the diagram's own
  // marking does, raising priorities when asked; the caller holds the diagram mutex. Every
  // first UpToDate it clears goes through DiskScans::setFolderUpToDate, so the update scan
  // finds the folder.
  // postRepaint: queues a repaint of the drive's diagram to the main thread; any thread.
  virtual void markNotUpToDate(qk::Vertex* /*folder*/, bool /*raisePriority*/) {}
  virtual void postRepaint() {}
  // Called by the update scan under the diagram mutex just before it removes the folder and
  // everything below it from the disk graph (which frees their graph-level values): the
  // page lets go of every reference it holds into that subtree. Data only: it runs on the
  // scan's thread, so it must not touch a window.
  virtual void removingFolder(qk::Vertex* /*folder*/) {}
};
