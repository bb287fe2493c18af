#pragma once
// Copying a wide result into a caller's buffer the way the Windows "get" calls do.
#include <string_view>

#include "platform/base/Types.h"

// Copies text with its terminator when it fits (size > length) and returns the length;
// otherwise copies nothing and returns length + 1, the size needed.
DWORD copyToWideBuffer(std::wstring_view text, LPWSTR buffer, DWORD size);
