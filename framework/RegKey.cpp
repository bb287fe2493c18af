/*
 * Converts names and texts between the toolkit's strings and std::wstring and leaves the registry
 * work to key_. Results reach the caller's variables only after the inner call succeeds.
 */
#include "framework/RegKey.h"

// Every root other than HKCU selects the local-machine hive.
RegKey::RegKey(StdKey root, const wxString& path)
    : key_(root == HKCU ? RegistryRoot::CurrentUser : RegistryRoot::LocalMachine, path.ToStdWstring()) {}

RegKey::RegKey(const RegKey& parent, const wxString& subKey) : key_(parent.key_, subKey.ToStdWstring()) {}

wxString RegKey::GetName() const {
  return wxString(key_.GetName());
}

bool RegKey::HasValue(const wxString& name) const {
  return key_.HasValue(name.ToStdWstring());
}

bool RegKey::HasSubKey(const wxString& name) const {
  return key_.HasSubKey(name.ToStdWstring());
}

bool RegKey::QueryValue(const wxString& name, long* value) const {
  // Read through a 32-bit LONG, then widened with its sign; a failed query leaves *value
  // untouched.
  LONG number = 0;
  if (!key_.QueryValue(name.ToStdWstring(), &number)) return false;
  *value = number;
  return true;
}

bool RegKey::QueryValue(const wxString& name, wxString& value) const {
  std::wstring text;
  if (!key_.QueryValue(name.ToStdWstring(), text)) return false;
  value = text;
  return true;
}

bool RegKey::SetValue(const wxString& name, long value) {
  // The DWORD cast drops the high bits before the sign is applied: 0x1FFFFFFFE becomes 0xFFFFFFFE,
  // stored as -2.
  return key_.SetValue(name.ToStdWstring(), static_cast<LONG>(static_cast<DWORD>(value)));
}

bool RegKey::SetValue(const wxString& name, const wxString& value) {
  return key_.SetValue(name.ToStdWstring(), value.ToStdWstring());
}

bool RegKey::DeleteValue(const wxString& name) {
  return key_.DeleteValue(name.ToStdWstring());
}
