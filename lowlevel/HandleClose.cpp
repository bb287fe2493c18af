/*
 * Closes a wrapper's handle through a reference, so the wrapper's own field takes the closed value
 * and a second close finds nothing to do.
 */
#include "lowlevel/HandleClose.h"

#include "lowlevel/RuntimeError.h"
#include "platform/base/Handles.h"

namespace pfz {
namespace low {

void closeOrThrow(HANDLE& handle, HANDLE closedValue, int code) {
  if (handle == closedValue) return;
  if (!CloseHandle(handle)) throw runtime_error(code);
  handle = closedValue;
}

void closeQuietly(HANDLE& handle, HANDLE closedValue) noexcept {
  if (handle != closedValue) CloseHandle(handle);
  handle = closedValue;
}

}  // namespace low
}  // namespace pfz
