#include "service/ChangeWatch.h"

#include <sys/stat.h>

#include <cstddef>
#include <stdexcept>

#include "disk/ChangeFile.h"
#include "disk/StorageDevice.h"
#include "framework/TextConversion.h"
#include "platform/base/LastError.h"
#include "platform/drives/Paths.h"
#include "platform/drives/Volumes.h"
#include "platform/files/Files.h"
#include "service/ChangeFiles.h"
#include "service/IgnorePatterns.h"
#include "service/ServiceFolders.h"
#include "service/SharedMemoryWriter.h"

namespace {

constexpr DWORD watchFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                              FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr DWORD nameUnits = 4096;
constexpr int usbBus = 7;
// In the program folder while the engine runs; found at a start, the last run did not stop.
const char* const runMarkerName = "ChangeWatch.running";

BOOL issueRead(WatchSlot& slot) {
  return ReadDirectoryChangesW(slot.directory, slot.buffer, sizeof slot.buffer, TRUE, watchFilter, &slot.bytes,
                               &slot.overlapped, nullptr);
}

// A path that may hold a short name ("PROGRA~1") in its long form, when the item is there.
void expandShortName(ChangeWatch& engine, std::wstring& path, std::vector<WCHAR>& buffer) {
  if (path.find(L'~') == std::wstring::npos) return;
  const DWORD got = GetLongPathNameW(path.c_str(), buffer.data(), nameUnits);
  if (got >= nameUnits) {
    engine.reportError(L"GetLongPathName buffer too small");
  } else if (got > 0) {
    path.assign(buffer.data(), got);
  }
}

// The item's own time and kind, never through a link: the current time when it cannot be
// read or is 0; not a folder when its kind cannot be read.
std::int64_t itemTime(const std::wstring& path, bool& folder) {
  folder = false;
  std::string host;
  struct stat info {};
  if (!toHostPath(path, host) || ::lstat(host.c_str(), &info) != 0) return nowSeconds();
  folder = S_ISDIR(info.st_mode);
  return info.st_mtime != 0 ? static_cast<std::int64_t>(info.st_mtime) : nowSeconds();
}

// A folder is its own changed folder; anything else gives its parent, with the separator.
std::wstring changedFolder(const std::wstring& path, bool folder) {
  if (folder) return path;
  const std::size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(0, cut + 1);
}

// The entries of one completed read, each recorded as its folder.
void walkBuffer(ChangeWatch& engine, WatchSlot& slot, DWORD bytes, std::vector<WCHAR>& names) {
  VolumeSlot& volume = *slot.volume;
  DWORD offset = 0;
  for (;;) {
    const std::size_t header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
    if (offset + header > bytes) break;
    const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(slot.buffer + offset);
    if (offset + header + entry->FileNameLength > bytes) break;
    const std::size_t units = std::min<std::size_t>(entry->FileNameLength / sizeof(WCHAR), nameUnits);
    std::wstring path = volume.root + std::wstring(entry->FileName, units);
    expandShortName(engine, path, names);
    bool folder = false;
    const std::int64_t time = itemTime(path, folder);
    if (!isIgnored(path)) recordChange(volume, changedFolder(path, folder), time);
    if (entry->NextEntryOffset == 0) break;
    offset += entry->NextEntryOffset;
  }
}

}  // namespace

std::vector<std::wstring>& volumeList() {
  static std::vector<std::wstring> list;
  return list;
}

std::array<WatchSlot, volumeSlotCount>& watchSlots() {
  static std::array<WatchSlot, volumeSlotCount> slots{};
  return slots;
}

std::array<VolumeSlot, volumeSlotCount>& volumeSlots() {
  static std::array<VolumeSlot, volumeSlotCount> slots;
  return slots;
}

std::size_t usedSlotCount() { return std::min(volumeList().size(), volumeSlotCount); }

void enumerateVolumes() {
  std::vector<std::wstring>& list = volumeList();
  list.clear();
  std::vector<WCHAR> roots(4096, 0);
  const DWORD length = GetLogicalDriveStringsW(4096, roots.data());
  if (length == 0 || length >= 4096) return;
  for (const WCHAR* root = roots.data(); *root != 0; root += std::wcslen(root) + 1) {
    const UINT type = GetDriveTypeW(root);
    WCHAR name[261], fileSystem[261];
    if (!GetVolumeInformationW(root, name, 261, nullptr, nullptr, nullptr, fileSystem, 261)) continue;
    if (type == DRIVE_REMOTE) continue;
    bool removable = false;
    int bus = 0;
    std::wstring vendor, product, revision, serial;
    if (!queryStorageDevice(root, removable, bus, vendor, product, revision, serial)) {
      removable = false;
      bus = 0;
    }
    if (type == DRIVE_REMOVABLE && removable && bus != usbBus) continue;
    list.emplace_back(root);
  }
}

void watchVolume(ChangeWatch& engine, const std::wstring& root, std::size_t slot) {
  if (slot >= volumeSlotCount) return;
  VolumeSlot& volume = volumeSlots()[slot];
  WatchSlot& watch = watchSlots()[slot];
  volume.owner = &engine;
  volume.root = root;
  watch.volume = &volume;
  watch.directory = CreateFileW(root.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (watch.directory == INVALID_HANDLE_VALUE || watch.directory == nullptr) {
    watch.directory = nullptr;
    engine.reportErrorPath(L"Failed to start ChangeMonitor", root);
    return;
  }
  if (!engine.bindToPort(watch.directory, reinterpret_cast<ULONG_PTR>(&watch))) {
    CloseHandle(watch.directory);
    watch.directory = nullptr;
    engine.reportErrorPath(L"Failed to start ChangeMonitor", root);
    return;
  }
  if (!issueRead(watch)) engine.reportErrorPath(L"init ReadDirectoryChangesW failed for ", root);
}

namespace {

// At the stop the watch thread takes in what the kernel has already queued, for at most this
// long: a file system that never rests must not hold the stop back.
constexpr auto finalIntakeLimit = std::chrono::seconds(2);

// One completed read of a slot: its changes recorded (a read of 0 bytes lost changes: anything
// on the volume may have changed), then the next read issued.
void serveCompletion(ChangeWatch& engine, WatchSlot& slot, DWORD bytes, std::vector<WCHAR>& names) {
  if (bytes == 0) {
    addChange(*slot.volume, slot.volume->root, nowSeconds(), true);
  } else {
    walkBuffer(engine, slot, bytes, names);
  }
  if (!issueRead(slot))
    engine.reportError(L"Failed to reissue the watch command (ReadDirectoryChangesW) for " + slot.volume->root);
}

// After the quit packet: zero waits drain every watched volume's changes until none is left,
// so a change made just before the stop is saved with the others.
void takeInQueuedChanges(ChangeWatch& engine, HANDLE port, std::vector<WCHAR>& names) {
  const auto until = std::chrono::steady_clock::now() + finalIntakeLimit;
  while (std::chrono::steady_clock::now() < until) {
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    const BOOL ok = GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, 0);
    if (!ok && overlapped == nullptr) return;  // nothing queued any more
    if (key != 0) serveCompletion(engine, *reinterpret_cast<WatchSlot*>(key), ok ? bytes : 0, names);
  }
}

}  // namespace

int watchThread(ChangeWatch& engine, HANDLE port) {
  std::vector<WCHAR> names(nameUnits, 0);
  loadIgnorePatterns();
  for (;;) {
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* overlapped = nullptr;
    const BOOL ok = GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, INFINITE);
    if (!ok) {
      engine.reportError(L"GetQueuedCompletionStatus has failed (" + std::to_wstring(GetLastError()) + L")");
      // Without a packet the port itself failed (closed): nothing more will come.
      if (overlapped == nullptr) return 0;
      bytes = 0;
    }
    if (key == 0) {
      takeInQueuedChanges(engine, port, names);
      return 0;
    }
    serveCompletion(engine, *reinterpret_cast<WatchSlot*>(key), bytes, names);
  }
}

void recordChange(VolumeSlot& slot, const std::wstring& folder, std::int64_t time) {
  bool subtree = false;
  std::wstring path = cutChangePath(folder, subtree);
  // The set keeps the form the change file can hold (one byte per character), so folders that
  // are stored alike (beyond Latin-1 below one ancestor) make one record, not one each.
  const ChangeFileRecord stored = storableChangeRecord({std::move(path), time, subtree ? 1 : 0});
  addChange(slot, stored.path, time, stored.flag != 0);
}

void addChange(VolumeSlot& slot, const std::wstring& path, std::int64_t time, bool subtree) {
  std::lock_guard<std::mutex> lock(slot.mutex);
  insertChange(slot.records, path, time, subtree);
}

ChangeWatch::ChangeWatch(ChangeWatchOwner* owner, WriterTiming timing) : owner_(owner), writerTiming_(timing) {}

ChangeWatch::~ChangeWatch() {
  try {
    stop();
  } catch (...) {
    // A destructor reports nothing more.
  }
}

bool ChangeWatch::bindToPort(HANDLE directory, ULONG_PTR key) {
  HANDLE port = CreateIoCompletionPort(directory, port_, key, 0);
  if (port == nullptr) return false;
  port_ = port;
  return true;
}

void ChangeWatch::start() {
  std::lock_guard<std::mutex> guard(stopMutex_);
  if (port_ == nullptr) {
    reportError(L"ChangeWatch::start error: unknown CompletionPort");
    return;
  }
  if (writerThread_.joinable() || watchThread_.joinable()) return;  // started already
  stopping_.store(false);
  setOwnDataFolder(serviceDataFolderPath());
  ServiceFolder folder;
  std::wstring why;
  if (folder.openDataFolder(why)) {
    for (std::size_t i = 0; i < usedSlotCount(); ++i) {
      loadChanges(*this, folder, i, LoadMode::replace);
      loadPublicationNumber(*this, folder, i);
    }
  } else {
    reportWarning(L"The service data folder cannot be used: " + why);
  }
  if (markRunning()) markEveryVolumeChanged();
  std::packaged_task<int()> writer([this] { return sharedMemoryWriter(*this); });
  writerFuture_ = writer.get_future();
  writerThread_ = std::thread(std::move(writer));
  try {
    std::packaged_task<int()> watch([this, port = port_] { return watchThread(*this, port); });
    watchFuture_ = watch.get_future();
    watchThread_ = std::thread(std::move(watch));
  } catch (const std::system_error&) {
    reportError(L"ChangeWatch::start failed to create thread");
  }
}

void ChangeWatch::stop() {
  std::lock_guard<std::mutex> guard(stopMutex_);
  if (port_ == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    stopping_.store(true);
  }
  wake_.notify_all();
  if (!PostQueuedCompletionStatus(port_, 0, 0, nullptr)) reportError(L"ChangeWatch::stop PostQueuedCompletionStatus failed");
  if (watchThread_.joinable()) watchResult_ = collect(watchFuture_, watchThread_, "watch");
  for (WatchSlot& slot : watchSlots()) {
    if (slot.directory != nullptr) CloseHandle(slot.directory);
    slot.directory = nullptr;
  }
  CloseHandle(port_);
  port_ = nullptr;
  if (writerThread_.joinable()) {
    clearServiceRunning();
    writerResult_ = collect(writerFuture_, writerThread_, "SharedMemoryWriter");
  }
  // Only a stop that kept every record clears the mark; otherwise the next start marks the drives.
  if (saveAllChanges()) clearRunMarker();
}

std::optional<int> ChangeWatch::collect(std::future<int>& future, std::thread& thread, const char* name) {
  std::optional<int> result;
  try {
    result = future.get();
  } catch (const std::exception& error) {
    reportError(L"The " + utf8ToWide(name) + L" thread failed: " + utf8ToWide(error.what()));
  } catch (...) {
    reportError(L"The " + utf8ToWide(name) + L" thread failed");
  }
  thread.join();
  return result;
}

bool ChangeWatch::saveAllChanges() {
  ServiceFolder folder;
  std::wstring why;
  if (!folder.openDataFolder(why)) {
    reportError(L"The service data folder cannot be used; the changes are not saved: " + why);
    return false;
  }
  bool saved = true;
  for (std::size_t i = 0; i < usedSlotCount(); ++i) {
    if (volumeSlots()[i].root.empty()) continue;
    try {
      // A file published and not taken yet would be replaced: its records come back first.
      loadChanges(*this, folder, i, LoadMode::merge);
    } catch (const std::exception& error) {
      reportError(utf8ToWide(error.what()));
    }
    if (!volumeSlots()[i].records.empty() && !saveChanges(*this, folder, i, 0)) saved = false;
  }
  return saved;
}

bool ChangeWatch::markRunning() {
  ServiceFolder folder;
  std::wstring why;
  std::string content;
  bool foreign = false;
  if (!folder.openProgramFolder(why)) {
    reportWarning(L"The service cannot record that it runs: " + why);
    return false;
  }
  const bool leftOver = readServiceFile(folder, runMarkerName, content, why) == ServiceFileRead::read;
  if (writeServiceFile(folder, runMarkerName, std::string(), foreign, why) != ServiceFileWrite::written)
    reportWarning(L"The service cannot record that it runs: " + why);
  return leftOver;
}

void ChangeWatch::markEveryVolumeChanged() {
  reportWarning(L"The service did not stop cleanly the last time; every watched drive is marked as changed");
  const std::int64_t now = nowSeconds();
  for (std::size_t i = 0; i < usedSlotCount(); ++i) {
    VolumeSlot& volume = volumeSlots()[i];
    if (watchSlots()[i].directory != nullptr) addChange(volume, volume.root, now, true);
  }
}

void ChangeWatch::clearRunMarker() {
  ServiceFolder folder;
  std::wstring why;
  if (!folder.openProgramFolder(why) || !removeServiceFile(folder, runMarkerName, why))
    reportWarning(L"The service cannot record that it stopped cleanly: " + why);
}

bool ChangeWatch::sleepUnlessStopping(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(wakeMutex_);
  return wake_.wait_until(lock, deadline, [this] { return stopping_.load(); });
}

void ChangeWatch::report(const std::wstring& text, WORD type) {
  if (ChangeWatchOwner* owner = owner_.load()) owner->writeEventLogEntry(text, type);
}

void ChangeWatch::reportInfo(const std::wstring& text) { report(text, EVENTLOG_INFORMATION_TYPE); }
void ChangeWatch::reportWarning(const std::wstring& text) { report(text, EVENTLOG_WARNING_TYPE); }
void ChangeWatch::reportError(const std::wstring& text) { report(text, EVENTLOG_ERROR_TYPE); }

void ChangeWatch::reportErrorPath(const std::wstring& text, const std::wstring& path) {
  reportError(text + L"\n" + path + L"\n");
}
