#pragma once
// ChangeWatch: the engine of the service. It watches every bound volume for directory changes
// on one completion port, with one watch thread for all of them, reduces each changed item to
// the folder that changed and keeps it in its volume's record set; its writer thread hands the
// sets to the GUI through the change files and the shared block (SharedMemoryWriter.h).
//
// Order of use: enumerateVolumes, watchVolume for each root of the volume list (slot = its
// index), resetPublication for each bound slot, setOwner, start; later stop (the destructor
// stops too). Reports go to the owner's event log; without an owner they are dropped.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/changes/CompletionPort.h"
#include "platform/changes/DirectoryChanges.h"
#include "platform/services/EventLog.h"
#include "service/ChangeRecord.h"

class ChangeWatch;
class SharedBlockSection;

// What the engine reports to; ServiceBase implements it. type: EVENTLOG_ERROR_TYPE,
// EVENTLOG_WARNING_TYPE or EVENTLOG_INFORMATION_TYPE. Called from the engine's threads.
class ChangeWatchOwner {
 public:
  virtual ~ChangeWatchOwner() = default;
  virtual void writeEventLogEntry(const std::wstring& message, WORD type) = 0;
};

constexpr std::size_t volumeSlotCount = 30;
// A slot's change buffer: 4096 wide characters.
constexpr std::size_t changeBufferBytes = 4096 * sizeof(WCHAR);

// One volume's changes: its ordered record set, guarded by mutex, and its root ("C:\").
struct VolumeSlot {
  ChangeRecordSet records;
  std::wstring root;
  std::uint64_t published = 0;  // the number of the latest publication (its numbering file)
  std::mutex mutex;
  ChangeWatch* owner = nullptr;
};

// One volume's pending read. Its address is the completion key of the volume's reads.
struct WatchSlot {
  HANDLE directory = nullptr;
  alignas(DWORD) BYTE buffer[changeBufferBytes];
  DWORD bytes = 0;
  OVERLAPPED overlapped{};
  VolumeSlot* volume = nullptr;
};

// Process-wide tables: the volume list (roots in drive order, rebuilt by enumerateVolumes)
// and the slots; slot i serves the root at index i.
std::vector<std::wstring>& volumeList();
std::array<WatchSlot, volumeSlotCount>& watchSlots();
std::array<VolumeSlot, volumeSlotCount>& volumeSlots();
// The number of slots in use: the volume list's size, at most volumeSlotCount.
std::size_t usedSlotCount();

// Rebuilds the volume list: every drive whose volume information can be read, except remote
// drives and removable-type drives with removable media on a bus other than USB.
void enumerateVolumes();

// Binds slot i to root and issues its first read; a root that cannot be opened, bound or read
// is reported and left unwatched. The first bound volume creates the engine's port.
void watchVolume(ChangeWatch& engine, const std::wstring& root, std::size_t slot);

// The watch thread's body: serves the completions of port until the quit packet (key 0), then
// takes in the changes the kernel has already queued; 0.
int watchThread(ChangeWatch& engine, HANDLE port);

// Cuts a changed folder's path to its first eight elements (drive, root separator, names and a
// trailing empty element each counting one; "/" and repeated separators count as one
// separator), flagging the subtree when something was cut, and stores it in the form a change
// file holds (a path with a character above U+00FF as its deepest storable ancestor, flagged).
void recordChange(VolumeSlot& slot, const std::wstring& folder, std::int64_t time);
// Inserts a record under the slot's mutex. An equal pending path keeps its time and takes the
// subtree flag when this one has it.
void addChange(VolumeSlot& slot, const std::wstring& path, std::int64_t time, bool subtree);

// The writer thread's timing: the length of a tick, and how long another party may hold the
// block's lock before the writer reports it.
struct WriterTiming {
  std::chrono::milliseconds tick{500};
  std::chrono::milliseconds lockHeldReport{10000};
};

class ChangeWatch {
 public:
  explicit ChangeWatch(ChangeWatchOwner* owner = nullptr, WriterTiming timing = {});
  // Stops the engine.
  virtual ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  void setOwner(ChangeWatchOwner* owner) { owner_.store(owner); }

  // Loads every volume's change file in replace mode (after an earlier run that ended without
  // its stop, every watched volume's root is recorded with its subtree), then starts the
  // writer thread and the watch thread. Without a port (no volume bound) it reports
  // "ChangeWatch::start error: unknown CompletionPort" and starts nothing. A change file that
  // cannot be deleted after reading raises std::runtime_error; nothing is started then. A
  // second start does nothing.
  void start();
  // Ends both threads (their exceptions are reported, never rethrown; the watch thread first
  // records every change already queued), merges any unconsumed change file back and saves
  // every non-empty record set without a limit. Never waits without end for the block's lock. A second call does nothing.
  void stop();

  void reportInfo(const std::wstring& text);
  void reportWarning(const std::wstring& text);
  void reportError(const std::wstring& text);
  // The text, a line feed, the path and a line feed, as an error event.
  void reportErrorPath(const std::wstring& text, const std::wstring& path);

  // One publication, under the block's lock held by the caller: each volume with records
  // saves up to 300 of them to its change file and is announced in the block.
  void publish(SharedBlockSection& block);

  // The port, null before the first volume is bound and after stop.
  HANDLE completionPort() const { return port_; }
  // Binds a volume's handle to the port, creating it on first use.
  bool bindToPort(HANDLE directory, ULONG_PTR key);
  // Set by stop: the writer thread ends at once.
  const std::atomic<bool>& stopping() const { return stopping_; }
  // Sleeps until the deadline or until stop begins; true when stopping.
  bool sleepUnlessStopping(std::chrono::steady_clock::time_point deadline);
  // The threads' results once stop has collected them; none for a thread that did not run or
  // ended by an exception.
  std::optional<int> watchResult() const { return watchResult_; }
  std::optional<int> writerResult() const { return writerResult_; }
  // The tick of the writer thread, counted from 1 from its start, at which it last published
  // (0 before one).
  int lastPublicationTick() const { return lastPublicationTick_.load(); }

 private:
  friend int sharedMemoryWriter(ChangeWatch& engine);

  void report(const std::wstring& text, WORD type);
  void clearServiceRunning();
  std::optional<int> collect(std::future<int>& future, std::thread& thread, const char* name);
  // True when every record set was saved.
  bool saveAllChanges();
  // Marks in the program folder that the engine runs; true when the mark of an earlier run was
  // still there (that run ended without its stop: killed, or the machine lost power).
  bool markRunning();
  // After such an end: each watched volume's root is recorded with its subtree, so the GUI's
  // next update scan reads every watched drive whole and nothing unpublished is lost.
  void markEveryVolumeChanged();
  void clearRunMarker();

  HANDLE port_ = nullptr;
  std::thread watchThread_;
  std::future<int> watchFuture_;
  std::thread writerThread_;
  std::future<int> writerFuture_;
  std::atomic<ChangeWatchOwner*> owner_;
  std::atomic<bool> stopping_{false};
  std::optional<int> watchResult_;
  std::optional<int> writerResult_;
  const WriterTiming writerTiming_;
  std::atomic<int> lastPublicationTick_{0};
  std::mutex stopMutex_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
};

// The publication memory of a slot starts afresh (a volume bound anew).
void resetPublication(std::size_t slot);
