#pragma once
// ShellExecuteW: opening a file or folder with the desktop's opener (Processes.h).
#include "platform/base/Types.h"

using HINSTANCE = void*;

constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int SW_SHOWNORMAL = 1;

// The result is a number in a handle, as on Windows: above 32 on success, else an error code.
inline int shellExecuteResult(HINSTANCE result) { return static_cast<int>(reinterpret_cast<std::intptr_t>(result)); }

// verb null or "open": the opener program with the file's host path as its one argument
// (a web or mail address is passed as it is), waited for up to 2 s: a success (above 32) when it
// exits 0 or still runs then. SE_ERR_FNF / SE_ERR_PNF for a missing file or folder (also when
// the opener exits 2), SE_ERR_ACCESSDENIED when it cannot be reached, SE_ERR_NOASSOC when the
// opener is missing, exits otherwise (3: no application, 4: the application failed), or the
// verb (or parameters) cannot be honoured. "runas" has no equivalent here and
// answers SE_ERR_ACCESSDENIED. The window and folder arguments are not used.
HINSTANCE ShellExecuteW(void* window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int showCommand);
