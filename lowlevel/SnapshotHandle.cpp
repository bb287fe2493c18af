/*
 * Releases the handle of a system snapshot; derived classes take the snapshot and store it in
 * handle_, which starts out closed.
 */
#include "lowlevel/SnapshotHandle.h"

#include "lowlevel/HandleClose.h"
#include "platform/base/LastError.h"

namespace pfz {
namespace low {

DWORD snapshothandle::lastError() const { return GetLastError(); }

snapshothandle::~snapshothandle() { closeQuietly(handle_, INVALID_HANDLE_VALUE); }

void snapshothandle::close() { closeOrThrow(handle_, INVALID_HANDLE_VALUE, 93); }

}  // namespace low
}  // namespace pfz
