#pragma once
// ChangeIntake: the GUI's change listener. On a thread of its own it polls the shared block,
// reads and deletes the change files the service announces there, drops the changes the
// program made itself (the own-change register) and those under ignored folders, and marks
// the named folders not up to date in the drive's disk graph, so that the next update scan
// reads them. It logs how many changes it took in.
//
// It ends when its stop flag is set (a listening flag another account clears is set again), or
// at once when the block cannot be opened ("Change intake is off: " + why). A change file it cannot
// read or delete, or one that is malformed, is logged once and skipped; the listener goes on.
#include <array>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "disk/ChangeFile.h"
#include "disk/PathElements.h"
#include "disk/SharedBlock.h"
#include "disk/TakenChanges.h"

class GlobalData;
class SharedMemory;
struct DriveRecord;
namespace qk {
class Graph;
class Vertex;
}

// The listener's thread body: runs the intake of the store until it ends; returns 0.
int changeReaderThread(GlobalData& data);

class ChangeIntake {
 public:
  // Name lists by number of names: lists 0 to 6 hold plain records, list 7 subtree-flagged
  // ones (and any record of seven names or more).
  using ChangeLists = std::array<std::vector<std::vector<std::wstring>>, 8>;

  // One change file as the listener took it.
  struct FileRead {
    bool present = false;      // a file was read
    bool malformed = false;    // a format error ended the reading; records before it kept
    bool whole = false;        // the service's numbers say another program took batches
    std::vector<std::string> kept;  // the files the batch was kept in (TakenChanges)
    std::vector<ChangeFileRecord> records;
  };

  ChangeIntake(GlobalData& data, const std::atomic<bool>& stop);

  // The polling loop (changeReaderThread).
  int run();

  // One announced batch: for each letter from "C" to "Z", its change file is read and deleted
  // and its changes marked in the drive's graph. A drive without a disk panel ends the batch
  // with its file and the later ones left on disk for the service to take back. A letter of
  // an unknown drive is read, deleted and logged. Stops early when the stop flag is set.
  void processChangedDrives(SharedMemory& block, const std::wstring& letters, const std::wstring& folder);

  // Reads and deletes folder\disk_<letter>.txt when it is the service's regular file; anything
  // else under that name is left unread, and a failure to read or delete is logged once. With
  // keep, the batch is kept beside the cache (TakenChanges) before the file goes, with the
  // service's number of it.
  FileRead readChangeFile(const std::wstring& folder, wchar_t letter, bool keep = false,
                          bool serviceRunning = false);

  // Compares each drive's published number with the account's own (TakenChanges::observe) and
  // marks a drive whose changes another program took whole, keeping that mark as a batch.
  void checkPublishedNumbers(const std::wstring& folder, bool serviceRunning);

  // At start, before any diagram: marks the folders of the batches earlier runs kept (a batch
  // that cannot be read marks every drive whole) and takes their numbers. A batch of a drive
  // that is not mounted stays for a later start.
  void applyKept(const std::vector<TakenChanges::Kept>& batches);

  // Files a record's names: dropped when a name matches an ignore pattern, else appended to
  // list 7 when subtree is set or seven names or more, to the list of its count otherwise.
  static void fileFolderChange(const std::vector<std::wstring>& names, bool subtree,
                               const std::vector<std::wstring>& patterns, ChangeLists& lists);

  // Marks the record's lists in its graph (the caller holds the diagram mutex, or the drive
  // has no diagram yet); returns how many folders were marked. A subtree list without names
  // marks the whole drive.
  int markChanges(DriveRecord& record, const ChangeLists& lists);

  // path: the folders from the drive's root down to the changed one (the diagram walked it, so
  // no climb through a parent's incidence list is needed). Clears the folder's first UpToDate
  // and the second UpToDate of its ancestors from its parent upwards, stopping at the first
  // that was already clear; the folder joins the record's folders not up to date.
  void markFolderChanged(DriveRecord& record, const std::vector<qk::Vertex*>& path);
  // The same for the folder and every folder below it, for a drive without a diagram.
  void markSubtreeChanged(DriveRecord& record, const std::vector<qk::Vertex*>& path);

  // The count line: "Detected n change(s) on disk C:\" and, for five records or fewer, each
  // quoted path (with "*" when subtree-flagged), escaped for the log pane.
  static std::wstring countLine(wchar_t letter, const std::vector<ChangeFileRecord>& records);

 private:
  void processDrive(wchar_t letter, const std::wstring& folder, DriveRecord* record, bool serviceRunning);
  // Files the records (the own-change register when ownChanges, the ignore patterns) and marks
  // them, the drive whole when asked; repaints.
  void markRecords(DriveRecord& record, const std::vector<ChangeFileRecord>& records, bool whole, bool ownChanges);
  void logOnce(const std::wstring& text);
  // True while the step's section says the GUI listens; logs a block found cut or cleared, once.
  // Another account may clear the flag: while the stop flag is not set, the listener sets it
  // again (its own exit stops it before clearing the flag, so never after that).
  template <class Step>
  bool listening(SharedMemory& block, const Step& step) {
    if (step.restored) logOnce(L"The shared block was cut by another process; its size is restored");
    if (!step.held) return false;
    if (step.listening) return true;
    if (!startListening(block, stop_).held) return false;
    logOnce(L"The shared block's listening flag was cleared by another process; it is set again");
    return true;
  }
  bool sleepTick(int milliseconds);

  GlobalData& data_;
  const std::atomic<bool>& stop_;
  std::set<std::wstring> logged_;
};

// The child of folder whose Name is name (exact), or null. The caller holds the diagram mutex.
qk::Vertex* findChildFolder(qk::Graph& graph, qk::Vertex* folder, const std::wstring& name, std::uint64_t nameIndex);
