#pragma once
// Module look-ups. The program's only module is its executable, and the system's "kernel32"
// is this layer: both are found, but no entry point is looked up at run time here, so every
// GetProcAddress answers null. Callers that probe optional entry points (the file-system
// redirection switches of 32-bit processes on 64-bit Windows) find them absent.
#include "platform/base/Types.h"

using HMODULE = void*;
using FARPROC = void (*)();

// Null (the executable) or "kernel32" / "kernel32.dll" (any case): a non-null handle.
// Any other name: null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
// Always null: ERROR_INVALID_HANDLE for a null module, else ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, const char* procName);
