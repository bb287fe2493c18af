/*
 * Answers environment lookups the way a Windows program expects, on top of the host's getenv. A
 * lookup goes through fixed steps: the machine-wide folders from the system root, the exact name,
 * the usual spelling of a per-user name, and last a default worked out from the host. Text crosses
 * between UTF-8 and wide strings on the way, and folder defaults go through toWindowsPath, so they
 * depend on the drive map. No value is kept between calls.
 */
#include "platform/drives/Environment.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cwctype>
#include <iterator>

#include <utf8.h>

#include "platform/base/LastError.h"
#include "platform/base/Processors.h"
#include "platform/base/WideBuffer.h"
#include "platform/drives/Paths.h"

namespace {

// Bad sequences are replaced first because the unchecked decoder does not validate and could run
// past a cut-off tail.
std::wstring fromUtf8(std::string_view text) {
  std::string valid;
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
  std::wstring out;
  utf8::unchecked::utf8to32(valid.begin(), valid.end(), std::back_inserter(out));
  return out;
}

// Surrogates and values above 0x10FFFF are refused here since the unchecked append would encode
// them anyway. On failure out holds the part converted so far.
bool toUtf8(std::wstring_view text, std::string& out) {
  out.clear();
  for (wchar_t c : text) {
    auto cp = static_cast<std::uint32_t>(c);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    utf8::unchecked::append(cp, std::back_inserter(out));
  }
  return true;
}

bool sameName(std::wstring_view a, const wchar_t* b) {
  std::wstring_view other(b);
  if (a.size() != other.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(other[i])) return false;
  }
  return true;
}

// Looks up the real user, while USERNAME below takes the effective one.
std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

// An empty variable counts as unset here, whereas environmentVariable reports it as a set, empty
// value.
std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

std::wstring processorArchitecture() {
  utsname names;
  if (::uname(&names) != 0) return L"AMD64";
  std::string machine = names.machine;
  if (machine == "x86_64") return L"AMD64";
  if (machine == "aarch64" || machine == "arm64") return L"ARM64";
  // Matches i386 to i686: four characters, an "i", any third character, then "86".
  if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return L"x86";
  // Must follow the arm64 test, which this prefix would also match; "armv7l" ends up here.
  if (machine.compare(0, 3, "arm") == 0) return L"ARM";
  std::wstring out = fromUtf8(machine);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towupper(c));
  return out;
}

// The spelling matters: it is the one passed to getenv when the caller's own spelling is not set.
const wchar_t* const perUserNames[] = {L"LOCALAPPDATA", L"APPDATA", L"USERPROFILE", L"TEMP", L"TMP",
                                       L"SystemDrive", L"SystemRoot", L"USERNAME", L"PROCESSOR_ARCHITECTURE",
                                       L"NUMBER_OF_PROCESSORS"};

// The value the layer supplies for a variable the environment does not set; false when the
// variable is none of the per-user ones.
bool perUserDefault(std::wstring_view name, std::wstring& value) {
  if (sameName(name, L"LOCALAPPDATA")) {
    value = toWindowsPath(envOr("XDG_DATA_HOME", homeFolder() + "/.local/share"));
  } else if (sameName(name, L"APPDATA")) {
    value = toWindowsPath(envOr("XDG_CONFIG_HOME", homeFolder() + "/.config"));
  } else if (sameName(name, L"USERPROFILE")) {
    value = toWindowsPath(homeFolder());
  } else if (sameName(name, L"TEMP") || sameName(name, L"TMP")) {
    value = toWindowsPath(envOr("TMPDIR", "/tmp"));
  } else if (sameName(name, L"SystemDrive")) {
    value = L"C:";
  } else if (sameName(name, L"SystemRoot")) {
    value = systemRoot();
  } else if (sameName(name, L"USERNAME")) {
    const passwd* entry = ::getpwuid(::geteuid());
    // A user id without a password entry leaves USERNAME unset.
    if (!entry || !entry->pw_name) return false;
    value = fromUtf8(entry->pw_name);
  } else if (sameName(name, L"PROCESSOR_ARCHITECTURE")) {
    value = processorArchitecture();
  } else if (sameName(name, L"NUMBER_OF_PROCESSORS")) {
    value = std::to_wstring(usableProcessors());
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string systemRootNamedBy(const char* value) {
  std::string root = value != nullptr && *value != '\0' ? value : "/var/lib/kestrix";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string hostSystemRoot() { return systemRootNamedBy(std::getenv("KESTRIX_SYSROOT")); }

std::wstring systemRoot() { return toWindowsPath(hostSystemRoot()); }

std::wstring commonAppDataFolder() {
  std::string root = hostSystemRoot();
  // A root of "/" would otherwise give "//ProgramData".
  return toWindowsPath(root == "/" ? "/ProgramData" : root + "/ProgramData");
}

bool environmentVariable(std::wstring_view name, std::wstring& value) {
  // Tested before getenv, so a variable of this name in the process environment has no effect.
  if (sameName(name, L"ProgramData") || sameName(name, L"ALLUSERSPROFILE")) {
    value = commonAppDataFolder();
    return true;
  }
  // Names are case-insensitive, as on Windows: the exact spelling first, then the usual one.
  std::string hostName;
  // A name with "=" is kept from getenv: if A holds "B=c", the stored text "A=B=c" could pass for
  // a variable "A=B".
  if (!name.empty() && toUtf8(name, hostName) && hostName.find('=') == std::string::npos) {
    if (const char* set = std::getenv(hostName.c_str())) {
      value = fromUtf8(set);
      return true;
    }
  }
  for (const wchar_t* known : perUserNames) {
    if (!sameName(name, known)) continue;
    std::string usual;
    toUtf8(known, usual);
    // A request for "temp" finds TEMP here.
    if (const char* set = std::getenv(usual.c_str())) {
      value = fromUtf8(set);
      return true;
    }
    break;
  }
  return perUserDefault(name, value);
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  std::wstring value;
  if (name == nullptr || !environmentVariable(name, value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // An empty value also returns 0, so only the last error tells it from a missing variable.
  SetLastError(ERROR_SUCCESS);
  return copyToWideBuffer(value, buffer, size);
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  std::string hostName, hostValue;
  // Both strings are converted and checked before the environment is touched.
  if (name == nullptr || *name == L'\0' || !toUtf8(name, hostName) || hostName.find('=') != std::string::npos ||
      (value && !toUtf8(value, hostValue))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // After a per-user variable is removed, reads give its default again.
  int result = value ? ::setenv(hostName.c_str(), hostValue.c_str(), 1) : ::unsetenv(hostName.c_str());
  if (result != 0) {
    setLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}
