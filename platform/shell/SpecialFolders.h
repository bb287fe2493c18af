#pragma once
// SHGetSpecialFolderPathA: the machine's special folders by their CSIDL number. Only the common
// application-data folder exists here: <system root>\ProgramData, in Windows form.
#include "platform/base/Types.h"

using LPSTR = char*;
using HWND = void*;

constexpr int CSIDL_COMMON_APPDATA = 0x0023;

// Writes the folder into path (room for MAX_PATH bytes), UTF-8, and, when create is set, creates
// it (mode 0755) when missing. FALSE with the last error set for another CSIDL
// (ERROR_INVALID_PARAMETER), a path that does not fit (ERROR_INSUFFICIENT_BUFFER), or a folder
// that is missing and cannot be created (or is something other than a folder).
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);
