#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <utility>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFiles.h"
#include "platform/drives/Environment.h"

namespace {

std::atomic<bool> softwareUnavailable{false};
std::atomic<void (*)()> writeHook{nullptr};

const wchar_t* const kShellFolders = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t* const kCommonAppData = L"Common AppData";

bool equalNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i]))) return false;
  }
  return true;
}

std::string userConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* pw = getpwuid(getuid());
    home = pw != nullptr ? pw->pw_dir : "/";
  }
  return std::string(home) + "/.config";
}

std::string folderOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// The keys that exist in every hive.
void addStandardKeys(RegistryRoot root, RegistryHive& hive) {
  hive.createKey(root == RegistryRoot::CurrentUser ? L"Software" : L"SOFTWARE");
}

// Creates a folder and its missing parents with the given mode.
bool makeFolders(const std::string& folder, mode_t mode) {
  if (folder.empty()) return true;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return true;
  if (!makeFolders(folderOf(folder), mode)) return false;
  return ::mkdir(folder.c_str(), mode) == 0 || errno == EEXIST;
}

struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  long long mtimeNs = 0;
  bool operator==(const FileIdentity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs;
  }
};

// The last hive read per root, reused by readers while the file looks the same (device,
// inode, size and modification time); writers always read the file again.
struct HiveCache {
  std::mutex mutex;
  std::string path;
  FileIdentity identity;
  std::shared_ptr<const RegistryHive> hive;
};

HiveCache& cacheOf(RegistryRoot root) {
  static HiveCache caches[2];
  return caches[root == RegistryRoot::CurrentUser ? 0 : 1];
}

// Parses the hive text of an open file. Null with the last error set when it is malformed.
std::shared_ptr<RegistryHive> parseHive(RegistryRoot root, std::istream& in) {
  auto hive = std::make_shared<RegistryHive>(registryRootName(root));
  std::string error;
  if (!hive->read(in, error)) {
    SetLastError(ERROR_BADDB);
    return nullptr;
  }
  addStandardKeys(root, *hive);
  return hive;
}

bool writeAll(int fd, const char* data, size_t size);

std::shared_ptr<RegistryHive> emptyHive(RegistryRoot root) {
  auto empty = std::make_shared<RegistryHive>(registryRootName(root));
  addStandardKeys(root, *empty);
  return empty;
}

FileIdentity identityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

FileIdentity identityOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? identityOf(st) : FileIdentity{};
}

std::mutex damageMutex;
std::string damageNotice;       // said once: taken by takeUserHiveDamageNotice
FileIdentity damageNoticedFor;  // the damaged file last noticed
bool damageNoticed = false;
std::string unreadableNoticedFor;  // the path and error of the unreadable hive last noticed

// Sets the notice unless the same was noticed last: a damaged file by its identity, an
// unreadable one by its path and error.
void noticeUserHive(const std::string& text, const FileIdentity* damaged, const std::string& unreadable) {
  std::lock_guard<std::mutex> lock(damageMutex);
  if (damaged != nullptr) {
    if (damageNoticed && damageNoticedFor == *damaged) return;
    damageNoticed = true;
    damageNoticedFor = *damaged;
    unreadableNoticedFor.clear();
  } else {
    if (unreadableNoticedFor == unreadable) return;
    unreadableNoticedFor = unreadable;
    damageNoticed = false;
  }
  damageNotice = text;
}

// The name a damaged hive is kept under: beside the file it stands for (for a link, its end).
std::string damagedName(const std::string& file) { return file + ".damaged"; }

// A user hive that cannot be parsed, or is not a regular file, reads as empty, so the
// session's settings are saved over it; a regular file is first moved aside as
// "<hive>.damaged" by that save (modifyHive). Said once per file.
std::shared_ptr<RegistryHive> damagedUserHive(const std::string& path, bool regular, const FileIdentity& id) {
  std::string text = "The settings file " + path +
                     " is damaged or not a regular file; the settings start from their defaults";
  std::string file;
  struct stat st;
  if (regular && resolveLinkChain(path, file)) {
    const std::string kept = damagedName(file);
    text += ::lstat(kept.c_str(), &st) == 0
                ? "; the damaged file is not kept, as " + kept + " already exists"
                : " and the damaged file is kept as " + kept;
  }
  noticeUserHive(text, &id, std::string());
  return emptyHive(RegistryRoot::CurrentUser);
}

// A user hive that exists but cannot be opened (no rights, a link loop): said once with the
// system's reason; the settings start from their defaults and are not saved over it.
void unreadableUserHive(const std::string& path, int error) {
  noticeUserHive("The settings file " + path + " could not be read (" + std::strerror(error) +
                     "); the settings start from their defaults",
                 nullptr, path + "\n" + std::to_string(error));
}

// The current hive, read without a lock. The cached hive is reused while the file looks the
// same, unless `reread`: a writer under the hive's lock must start from the file itself, as a
// same-size rewrite within the file system's time granularity looks unchanged. Null with the
// last error set on failure. The file is opened without blocking; anything but a regular
// file is unreadable as a damaged hive is.
// `damaged` (optional) is set when the user hive is a regular file that cannot be parsed.
std::shared_ptr<const RegistryHive> loadHive(RegistryRoot root, bool reread = false, bool* damaged = nullptr) {
  const std::string path = registryHivePath(root);
  HiveCache& cache = cacheOf(root);
  // The user's own hive may be a link (dotfiles kept in a repository); the machine hive never
  // is followed.
  const bool user = root == RegistryRoot::CurrentUser;
  RegularFileOpen outcome;
  FileDescriptor fd(openRegularFile(path, user, outcome));
  if (!fd) {
    if (outcome == RegularFileOpen::missing) return emptyHive(root);
    if (outcome == RegularFileOpen::notRegular && user) return damagedUserHive(path, false, identityOf(path));
    const int error = errno;
    if (outcome == RegularFileOpen::notRegular) {
      SetLastError(ERROR_BADDB);
    } else {
      if (user) unreadableUserHive(path, error);
      setLastErrorFromErrno(error);
    }
    return nullptr;
  }
  struct stat st;
  const FileIdentity id = ::fstat(fd.get(), &st) == 0 ? identityOf(st) : FileIdentity{};
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!reread && cache.hive && cache.path == path && cache.identity == id) return cache.hive;
  }
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd.get(), buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  int readErrno = errno;
  fd.reset();
  if (n < 0) {
    if (user) unreadableUserHive(path, readErrno);
    setLastErrorFromErrno(readErrno);
    return nullptr;
  }
  std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);  // an editor's BOM
  std::shared_ptr<const RegistryHive> hive = parseHive(root, in);
  if (!hive && user) {
    if (damaged != nullptr) *damaged = true;
    return damagedUserHive(path, true, id);
  }
  if (!hive) return nullptr;
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.path = path;
  cache.identity = id;
  cache.hive = hive;
  return hive;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes the hive's text to a fresh temporary file and renames it over the hive.
bool replaceHive(const std::string& path, const RegistryHive& hive, mode_t mode) {
  std::ostringstream out;
  hive.write(out);
  const std::string text = out.str();
  const std::string temp = path + ".tmp";
  // A writer that died leaves one behind; we hold the lock.
  FileDescriptor fd(createTemporaryFile(temp, mode));
  if (!fd) {
    setLastErrorFromErrno(errno);
    return false;
  }
  const size_t half = text.size() / 2;
  bool ok = writeAll(fd.get(), text.data(), half);
  if (auto hook = writeHook.load()) hook();
  ok = ok && writeAll(fd.get(), text.data() + half, text.size() - half) && syncFile(fd.get(), temp);
  int err = errno;
  ok = (fd.close() == 0) && ok;
  if (ok && renameDurably(temp, path)) return true;
  if (ok) err = errno;
  ::unlink(temp.c_str());
  setLastErrorFromErrno(err != 0 ? err : EIO);
  return false;
}

// Moves a damaged hive aside under its ".damaged" name before it is replaced, never over an
// existing one (that one is kept and the damaged file then replaced, as its notice said).
// False with errno set when the file is still there and must not be replaced.
bool keepDamagedFile(const std::string& file) {
  if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, damagedName(file).c_str(), RENAME_NOREPLACE) == 0) return true;
  return errno == EEXIST || errno == ENOENT;
}

// Applies `change` to the current hive under the hive's lock and stores the result when the
// change reports that it modified the hive. `change` returns ERROR_SUCCESS or an error number.
bool modifyHive(RegistryRoot root, const std::function<DWORD(RegistryHive&, bool&)>& change) {
  const std::string path = registryHivePath(root);
  const bool user = root == RegistryRoot::CurrentUser;
  const mode_t fileMode = user ? 0600 : 0644;
  if (!makeFolders(folderOf(path), user ? 0700 : 0755)) {
    setLastErrorFromErrno(errno);
    return false;
  }
  const std::string lockPath = path + ".lock";
  const FileDescriptor lockFd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, fileMode));
  if (!lockFd) {
    setLastErrorFromErrno(errno);
    return false;
  }
  while (::flock(lockFd.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  bool ok = false;
  std::string file = path;
  bool damaged = false;
  std::shared_ptr<const RegistryHive> current = loadHive(root, true, &damaged);
  // A linked user hive is replaced at the link's end, and only when that is a regular file.
  if (current && user && !resolveSaveTarget(path, file)) {
    if (errno == EINVAL) {
      SetLastError(ERROR_OPEN_FAILED);
    } else {
      setLastErrorFromErrno(errno);
    }
    current = nullptr;
  }
  if (current) {
    RegistryHive hive(*current);
    bool changed = false;
    DWORD error = change(hive, changed);
    if (error != ERROR_SUCCESS) {
      SetLastError(error);
    } else if (changed && damaged && !keepDamagedFile(file)) {
      setLastErrorFromErrno(errno);
    } else {
      ok = !changed || replaceHive(file, hive, fileMode);
    }
  }
  return ok;  // closing lockFd releases the lock
}

}  // namespace

namespace {

// A change to a hive: applied to `hive`, it sets `changed` when it modified it and returns
// ERROR_SUCCESS or an error number. It owns copies of what it needs, so a batch can keep it.
using HiveChange = std::function<DWORD(RegistryHive&, bool&)>;

// This thread's open write batch of one hive.
struct PendingBatch {
  int depth = 0;                        // open batches; only the outermost commits
  std::vector<HiveChange> changes;      // in the order they were made
  std::shared_ptr<RegistryHive> view;   // the hive as this thread sees it, changes applied
};

PendingBatch& pendingBatch(RegistryRoot root) {
  thread_local PendingBatch batches[2];
  return batches[root == RegistryRoot::CurrentUser ? 0 : 1];
}

// The batch's view, read when first needed. Null with the last error set.
std::shared_ptr<RegistryHive> batchView(RegistryRoot root, PendingBatch& batch) {
  if (!batch.view) {
    std::shared_ptr<const RegistryHive> current = loadHive(root);
    if (current) batch.view = std::make_shared<RegistryHive>(*current);
  }
  return batch.view;
}

// The hive as this thread sees it: its open batch's view, else the file's.
std::shared_ptr<const RegistryHive> visibleHive(RegistryRoot root) {
  PendingBatch& batch = pendingBatch(root);
  if (batch.depth > 0) return batchView(root, batch);
  return loadHive(root);
}

// Makes a change: kept in this thread's open batch (and applied to its view), else written
// to the hive at once.
bool applyChange(RegistryRoot root, HiveChange change) {
  PendingBatch& batch = pendingBatch(root);
  if (batch.depth == 0) return modifyHive(root, change);
  std::shared_ptr<RegistryHive> view = batchView(root, batch);
  if (!view) return false;
  bool changed = false;
  const DWORD error = change(*view, changed);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  if (changed) batch.changes.push_back(std::move(change));
  return true;
}

}  // namespace

RegistryWriteBatch::RegistryWriteBatch(RegistryRoot root) : root_(root) {
  ++pendingBatch(root).depth;
}

RegistryWriteBatch::~RegistryWriteBatch() {
  PendingBatch& batch = pendingBatch(root_);
  if (--batch.depth == 0) batch = PendingBatch{};
}

bool RegistryWriteBatch::Commit() {
  PendingBatch& batch = pendingBatch(root_);
  if (batch.depth > 1) return true;
  std::vector<HiveChange> changes;
  changes.swap(batch.changes);
  batch.view.reset();  // later reads see the hive as committed
  if (changes.empty()) return true;
  return modifyHive(root_, [&changes](RegistryHive& hive, bool& changed) {
    for (const HiveChange& change : changes) {
      bool one = false;
      const DWORD error = change(hive, one);
      if (error != ERROR_SUCCESS) return error;
      changed = changed || one;
    }
    return static_cast<DWORD>(ERROR_SUCCESS);
  });
}

std::string registryHivePath(RegistryRoot root) {
  if (root == RegistryRoot::CurrentUser) return userConfigFolder() + "/Brelvox/registry.reg";
  return hostSystemRoot() + "/registry.reg";
}

const wchar_t* registryRootName(RegistryRoot root) {
  return root == RegistryRoot::CurrentUser ? L"HKEY_CURRENT_USER" : L"HKEY_LOCAL_MACHINE";
}

void setRegistrySoftwareUnavailableForTests(bool unavailable) {
  softwareUnavailable = unavailable;
}

std::string takeUserHiveDamageNotice() {
  std::lock_guard<std::mutex> lock(damageMutex);
  return std::exchange(damageNotice, std::string());
}

std::string userHiveNotSavedText(DWORD error) {
  std::string message;
  if (!win32ErrorMessage(error, message)) message = "error " + std::to_string(error);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return "The settings were not saved in " + registryHivePath(RegistryRoot::CurrentUser) + ": " + message;
}

void setRegistryWriteHookForTests(void (*hook)()) {
  writeHook = hook;
}

RegistryKey::RegistryKey(RegistryRoot root, const std::wstring& path) : root_(root), path_(path) {}

RegistryKey::RegistryKey(const RegistryKey& parent, const std::wstring& subKey)
    : root_(parent.root_), path_(parent.path_.empty() ? subKey : parent.path_ + L"\\" + subKey) {}

std::wstring RegistryKey::GetName() const {
  std::wstring name = registryRootName(root_);
  return path_.empty() ? name : name + L"\\" + path_;
}

bool RegistryKey::blocked() const {
  if (root_ != RegistryRoot::CurrentUser || !softwareUnavailable) return false;
  std::wstring top = path_.substr(0, path_.find(L'\\'));
  return equalNoCase(top, L"Software");
}

bool RegistryKey::Exists() const {
  if (blocked() || !RegistryHive::isValidPath(path_)) return false;
  if (root_ == RegistryRoot::LocalMachine && equalNoCase(path_, kShellFolders)) return true;
  auto hive = visibleHive(root_);
  return hive && hive->hasKey(path_);
}

bool RegistryKey::Open() {
  opened_ = Exists();
  if (!opened_) SetLastError(ERROR_FILE_NOT_FOUND);
  return opened_;
}

bool RegistryKey::Create(bool okIfExists) {
  if (!RegistryHive::isValidPath(path_)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (blocked()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (Exists()) {
    if (!okIfExists) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return false;
    }
    return opened_ = true;
  }
  opened_ = applyChange(root_, [path = path_](RegistryHive& hive, bool& changed) {
    changed = hive.createKey(path);
    return ERROR_SUCCESS;
  });
  return opened_;
}

bool RegistryKey::HasValue(const std::wstring& name) const {
  RegistryValue value;
  return lookUp(name, value);
}

bool RegistryKey::HasSubKey(const std::wstring& name) const {
  return RegistryKey(*this, name).Exists();
}

bool RegistryKey::HasSubkeys() const {
  if (blocked()) return false;
  auto hive = visibleHive(root_);
  return hive && hive->hasSubKeys(path_);
}

std::vector<std::wstring> RegistryKey::SubKeyNames() const {
  if (blocked()) return {};
  auto hive = visibleHive(root_);
  return hive ? hive->subKeyNames(path_) : std::vector<std::wstring>();
}

DWORD RegistryKey::GetValueType(const std::wstring& name) const {
  RegistryValue value;
  return lookUp(name, value) ? value.type : 0;
}

bool RegistryKey::lookUp(const std::wstring& name, RegistryValue& out) const {
  if (blocked()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (root_ == RegistryRoot::LocalMachine && equalNoCase(path_, kShellFolders) &&
      equalNoCase(name, kCommonAppData)) {
    out = RegistryValue{kCommonAppData, REG_SZ, 0, commonAppDataFolder()};
    return true;
  }
  auto hive = visibleHive(root_);
  if (!hive) return false;
  const RegistryValue* value = hive->findValue(path_, name);
  if (value == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  out = *value;
  return true;
}

bool RegistryKey::QueryValue(const std::wstring& name, LONG* value) const {
  RegistryValue found;
  if (!lookUp(name, found)) return false;
  if (found.type != REG_DWORD) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  *value = static_cast<LONG>(found.number);
  return true;
}

bool RegistryKey::QueryValue(const std::wstring& name, std::wstring& value) const {
  RegistryValue found;
  if (!lookUp(name, found)) return false;
  if (found.type != REG_SZ) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  value = found.text;
  return true;
}

bool RegistryKey::store(const RegistryValue& value) {
  if (blocked()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  for (wchar_t c : value.name + value.text) {
    if (static_cast<unsigned long>(c) > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  return applyChange(root_, [path = path_, value](RegistryHive& hive, bool& changed) {
    changed = hive.setValue(path, value);
    return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

bool RegistryKey::SetValue(const std::wstring& name, LONG value) {
  return store(RegistryValue{name, REG_DWORD, static_cast<DWORD>(value), L""});
}

bool RegistryKey::SetValue(const std::wstring& name, const std::wstring& value) {
  return store(RegistryValue{name, REG_SZ, 0, value});
}

bool RegistryKey::DeleteValue(const std::wstring& name) {
  if (blocked()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return applyChange(root_, [path = path_, name](RegistryHive& hive, bool& changed) {
    changed = hive.deleteValue(path, name);
    return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

bool RegistryKey::DeleteSelf() {
  if (blocked()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  opened_ = false;
  return applyChange(root_, [path = path_](RegistryHive& hive, bool& changed) {
    changed = hive.deleteKey(path);
    return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}
