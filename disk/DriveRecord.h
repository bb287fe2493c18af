#pragma once
// DriveRecord: one mounted drive: its root, volume and device facts, its disk graph and root
// folder vertex, and the four work items that scan and search it. The disk store's drive
// map owns the records; the space owns the graph and its vertices; the drive's diagram page
// sets and clears the panel pointer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "disk/DriveGraphUpdateScan.h"
#include "disk/DriveSearchItems.h"
#include "disk/FolderScan.h"
#include "disk/HardLinks.h"
#include "disk/StaleFolders.h"
#include "platform/files/DriveFolder.h"

namespace qk {
class Graph;
class Vertex;
}  // namespace qk
class DiskPanelLink;
class GlobalData;

struct DriveRecord {
  // Fills both search slots through the installed factory.
  DriveRecord();
  DriveRecord(const DriveRecord&) = delete;
  DriveRecord& operator=(const DriveRecord&) = delete;
  // Asks the update scan to stop and both searches to cancel (and shuts their requests to the
  // main thread), then waits up to 1000 ms each for the folder scan, the update scan, the
  // folder search and (when it is not idle) the duplicate search, in that order, stopping at
  // the first failed wait. An update scan or a search that is still running after its wait is
  // waited for until it ends, since destroying a running item would pull memory from under it.
  ~DriveRecord();

  // Test seam: called with the result of each wait of the destructor (0 signalled or
  // nothing to wait for, 1 time-out, 2 abandoned, -1 a failed wait); null for none.
  using WaitObserver = void (*)(int result);
  WaitObserver waitObserver = nullptr;

  qk::Graph* graph = nullptr;        // the disk graph; null until created or loaded
  qk::Vertex* rootVertex = nullptr;  // the root folder's vertex; null until then
  // The graph's folders that are not up to date; changed only through the disk store
  // (DiskScans::setFolderUpToDate, removeFolder) under the diagram's mutex.
  StaleFolders staleFolders;
  // The drive's files with several hard links, as its scans read them.
  HardLinkTable hardLinks;
  std::wstring root;                 // "C:\"
  std::wstring label;
  std::wstring description;          // vendor, product and revision joined
  std::wstring vendor;
  std::wstring product;
  std::wstring revision;
  std::wstring serial;
  std::wstring uncName;              // a network drive's universal name, else empty
  std::wstring fileSystemName;
  int driveType = 0;                 // GetDriveTypeW
  int busType = 0;                   // 7 is USB; 0 for network drives or an unknown device
  FolderScan folderScan;             // the root scan
  DriveGraphUpdateScan updateScan;
  // The folder search and the duplicate-file search; never null.
  std::unique_ptr<DriveSearchSlot> search;
  std::unique_ptr<DriveSearchSlot> dupSearch;
  std::uint64_t totalBytes = 0;
  std::uint64_t freeBytes = 0;       // free bytes available to the user
  std::uint32_t volumeSerial = 0;
  // The root folder found at discovery: a root that is now a folder on another file system
  // (an unmounted volume's empty mount folder) or unreadable means the drive is not
  // available. A root made again on the drive's own file system is taken again here by the
  // update scan, the only one that changes it after discovery.
  DriveRootIdentity rootIdentity;
  // The drive's diagram page while it exists (set and cleared by the page on the main
  // thread, read by the scans on theirs).
  std::atomic<DiskPanelLink*> diskPanel{nullptr};
  GlobalData* store = nullptr;       // the disk store whose drive map owns the record

  // True when no scan of the drive runs: the update scan has ended or was never started and
  // neither search runs (a running search counts as a running scan).
  bool scanIdle() const { return updateScan.isIdle() && search->isIdle() && dupSearch->isIdle(); }

  // On the main thread: when the update scan is idle or its completion event comes within
  // 100 ms, starts it on the store's thread pool; otherwise logs "Disk " + root + " scan is
  // running". std::logic_error when the record has no store or the store no pool.
  void startUpdateScan();

  // The device description: the vendor; a blank when the text is not empty; the product;
  // a blank when the text is not empty and does not end in one; the revision.
  static std::wstring describeDevice(const std::wstring& vendor, const std::wstring& product,
                                     const std::wstring& revision);
};
