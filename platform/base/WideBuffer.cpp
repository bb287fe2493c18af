/*
 * Copies a wide text only if its terminator fits too: 3 characters need size 4.
 */
#include "platform/base/WideBuffer.h"

#include <algorithm>

DWORD copyToWideBuffer(std::wstring_view text, LPWSTR buffer, DWORD size) {
  auto length = static_cast<DWORD>(text.size());
  if (buffer == nullptr || size <= length) return length + 1;
  std::copy(text.begin(), text.end(), buffer);
  buffer[length] = L'\0';
  return length;
}
