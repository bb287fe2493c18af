/*
 * Answers module look-ups from two static addresses and refuses every entry point, recording the
 * reason through SetLastError.
 */
#include "platform/base/Modules.h"

#include <cwctype>
#include <string_view>

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"

namespace {

// Distinct addresses standing for the two modules.
char executableModule;
char kernelModule;

// Lengths are compared first, so a mere prefix such as "kernel" does not match "kernel32".
bool equalsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  // The handle is only an identity: it points to a single char, not to a module image.
  if (moduleName == nullptr) return &executableModule;
  const std::wstring_view name(moduleName);
  if (equalsNoCase(name, L"kernel32") || equalsNoCase(name, L"kernel32.dll")) return &kernelModule;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* /*procName*/) {
  SetLastError(module == nullptr ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
  return nullptr;
}
