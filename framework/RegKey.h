#pragma once
// A registry key with the toolkit's string type, shaped like the toolkit's registry key class
// (which exists only on Windows). A thin adapter over the platform layer's RegistryKey: every
// operation behaves and fails as described there (false, with the thread's last error set).
#include <wx/string.h>

#include "platform/registry/Registry.h"

class RegKey {
 public:
  enum StdKey { HKCU, HKLM };

  RegKey(StdKey root, const wxString& path);
  RegKey(const RegKey& parent, const wxString& subKey);

  wxString GetName() const;
  bool Exists() const { return key_.Exists(); }
  bool Open() { return key_.Open(); }
  bool Create(bool okIfExists = true) { return key_.Create(okIfExists); }
  void Close() { key_.Close(); }
  bool IsOpened() const { return key_.IsOpened(); }

  bool HasValue(const wxString& name) const;
  bool HasSubKey(const wxString& name) const;
  bool HasSubkeys() const { return key_.HasSubkeys(); }

  // Numbers are 32-bit registry numbers; the long holds them as Windows' 32-bit long does
  // (0xFFFFFFFF reads as -1; a value beyond 32 bits is stored cut to its low 32 bits).
  bool QueryValue(const wxString& name, long* value) const;
  bool QueryValue(const wxString& name, wxString& value) const;
  bool SetValue(const wxString& name, long value);
  bool SetValue(const wxString& name, const wxString& value);
  bool DeleteValue(const wxString& name);

  const RegistryKey& key() const { return key_; }

 private:
  RegistryKey key_;
};

// Keeps this thread's writes to the key's hive until Commit (RegistryWriteBatch in
// platform/registry/Registry.h): a save of many values takes the hive's lock once and replaces its
// file once; reads through any key on this thread see the kept writes.
class RegKeyWriteBatch {
 public:
  explicit RegKeyWriteBatch(const RegKey& key) : batch_(key.key().root()) {}
  // True when written; false with the last error set, the hive then left as it was.
  bool Commit() { return batch_.Commit(); }

 private:
  RegistryWriteBatch batch_;
};
