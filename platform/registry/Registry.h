#pragma once
// The registry: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE as hive files in the `.reg` text form
// (platform/registry/RegistryHive.h).
//
// HKEY_CURRENT_USER lives in "$XDG_CONFIG_HOME/Brelvox/registry.reg" (else ~/.config),
// HKEY_LOCAL_MACHINE in "<system root>/registry.reg". The keys HKEY_CURRENT_USER\Software and
// HKEY_LOCAL_MACHINE\SOFTWARE always exist, as on Windows. The value "Common AppData" of
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders is answered
// from the system root and never stored.
//
// Every change takes the hive's lock file ("registry.reg.lock", flock), reads the hive again,
// applies the change and replaces the hive through a temporary file, fsync and rename, so two
// processes never lose each other's values and a writer killed half-way leaves the previous
// hive intact. Readers take no lock. A hive that cannot be parsed is never overwritten: reads
// and writes of it fail with ERROR_BADDB. A UTF-8 byte-order mark at the start of a hive is
// skipped. The user hive may be a symbolic link: it is read through the link and the file at the
// end of the link is replaced in its own folder, so the link stays (a link ending at anything but
// a regular file fails with ERROR_OPEN_FAILED and its end is left alone); the machine hive is
// never followed (a link there fails like an unreadable file).
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/registry/RegistryHive.h"

enum class RegistryRoot { CurrentUser, LocalMachine };

// Host path of a hive file (resolved from the environment at each call).
std::string registryHivePath(RegistryRoot root);
// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
const wchar_t* registryRootName(RegistryRoot root);

// A user hive that cannot be parsed or is not a regular file reads as empty, so that saving the
// settings replaces it; the save first renames a damaged regular file (for a link, the file it
// ends at) to "<file>.damaged", unless one exists (that one is kept). A user hive that exists
// but cannot be read (no rights, a link loop) fails reads and writes. The sentence that says
// either, with the damaged bytes' fate or the system's reason, once per file: empty when
// there is nothing new to say.
std::string takeUserHiveDamageNotice();
// The sentence that says the settings were not saved in the user hive, with the system's text
// of `error` (a Windows error number).
std::string userHiveNotSavedText(DWORD error);

// Test seam: while set, HKEY_CURRENT_USER\Software does not exist and cannot be created.
void setRegistrySoftwareUnavailableForTests(bool unavailable);
// Test seam: called by a writer once half of the new hive text is in the temporary file
// (once per replacement of a hive file).
void setRegistryWriteHookForTests(void (*hook)());

// Keeps the calling thread's writes to one hive (keys created, values set or deleted) until
// Commit, so that a save of many values takes the hive's lock once and replaces its file
// once. While the batch is open, reads on this thread see its writes; other threads and
// processes see them only after the commit. A batch opened while another one of the same
// hive is open on the thread joins it: only the outermost one commits. Writes not committed
// when the outermost batch ends are dropped. Create, use and destroy it on one thread.
class RegistryWriteBatch {
 public:
  explicit RegistryWriteBatch(RegistryRoot root);
  ~RegistryWriteBatch();
  RegistryWriteBatch(const RegistryWriteBatch&) = delete;
  RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;

  // Takes the hive's lock, reads the hive again and applies the kept writes to it in their
  // order (so values other writers stored meanwhile stay), then replaces the file once.
  // True when written (or nothing was kept, or a joined batch). False with the last error set
  // when the hive cannot be read or written or a written key no longer exists: the file is
  // then left as it was and the kept writes are dropped. Later writes start a new group.
  bool Commit();

 private:
  RegistryRoot root_;
};

// A registry key, shaped like the toolkit's registry key class. Every operation that fails
// returns false and sets the thread's last error (Windows numbering): ERROR_FILE_NOT_FOUND for
// a missing key or value, ERROR_INVALID_DATA for a value of another type, ERROR_BADDB for a
// hive that cannot be parsed, ERROR_ACCESS_DENIED (and the like) when the hive cannot be written.
// Numbers are DWORDs; the signed form keeps Windows' 32-bit long (0xFFFFFFFF reads as -1).
class RegistryKey {
 public:
  // path: levels below the root separated by "\" ("" is the root itself).
  RegistryKey(RegistryRoot root, const std::wstring& path);
  RegistryKey(const RegistryKey& parent, const std::wstring& subKey);

  RegistryRoot root() const { return root_; }
  const std::wstring& path() const { return path_; }
  // The full name, "HKEY_CURRENT_USER\Software\Brelvox".
  std::wstring GetName() const;

  bool Exists() const;
  // True when the key exists; the key is then open.
  bool Open();
  // Creates the key and every missing level above it; true when it exists afterwards.
  // With okIfExists false an existing key fails with ERROR_ALREADY_EXISTS.
  bool Create(bool okIfExists = true);
  void Close() { opened_ = false; }
  bool IsOpened() const { return opened_; }

  bool HasValue(const std::wstring& name) const;
  bool HasSubKey(const std::wstring& name) const;
  bool HasSubkeys() const;
  // The names of the direct subkeys (none when the key does not exist).
  std::vector<std::wstring> SubKeyNames() const;
  // REG_DWORD, REG_SZ, or 0 when the value does not exist.
  DWORD GetValueType(const std::wstring& name) const;

  bool QueryValue(const std::wstring& name, LONG* value) const;
  bool QueryValue(const std::wstring& name, std::wstring& value) const;
  bool SetValue(const std::wstring& name, LONG value);
  bool SetValue(const std::wstring& name, const std::wstring& value);
  bool DeleteValue(const std::wstring& name);
  // Removes the key and everything below it (ERROR_FILE_NOT_FOUND when it does not exist).
  bool DeleteSelf();

 private:
  bool blocked() const;
  // The value, answered from the hive or computed; false with the last error set.
  bool lookUp(const std::wstring& name, RegistryValue& out) const;
  bool store(const RegistryValue& value);

  RegistryRoot root_;
  std::wstring path_;
  bool opened_ = false;
};
