#pragma once
// The environment as the program reads it: per-user variables with defaults from the host,
// and the machine-wide folders, which follow only the system root.
//
// Per-user variables, supplied when the process environment does not set them (a value
// already set wins): LOCALAPPDATA ($XDG_DATA_HOME or ~/.local/share), APPDATA
// ($XDG_CONFIG_HOME or ~/.config), USERPROFILE ($HOME), TEMP and TMP ($TMPDIR or /tmp),
// SystemDrive ("C:"), SystemRoot (the system root), USERNAME (the password database),
// PROCESSOR_ARCHITECTURE ("AMD64", "ARM64", ...) and NUMBER_OF_PROCESSORS (the processors
// the process may use, Processors.h). Folders are given in Windows form (Paths.h).
// Machine-wide: ProgramData and ALLUSERSPROFILE are always <system root>\ProgramData; the
// environment cannot change them.
#include <string>
#include <string_view>

#include "platform/base/Types.h"

// Copies the value with its terminator and returns its length; when the buffer is too small,
// returns the size needed (terminator included). 0 with ERROR_ENVVAR_NOT_FOUND when unset
// (an empty value: 0 with the last error 0).
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// Sets the variable for this process; a null value removes it.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);

// The value as GetEnvironmentVariableW answers it; false when unset.
bool environmentVariable(std::wstring_view name, std::wstring& value);

// KESTRIX_SYSROOT, default /var/lib/kestrix: as a host path and in Windows form.
std::string hostSystemRoot();
// The system root that a KESTRIX_SYSROOT value names (null or empty: the default), as a host
// path without trailing slashes.
std::string systemRootNamedBy(const char* value);
std::wstring systemRoot();
// <system root>\ProgramData in Windows form: the common application-data folder.
std::wstring commonAppDataFolder();
