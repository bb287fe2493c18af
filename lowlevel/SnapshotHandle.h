#pragma once
// The base of the system-snapshot wrappers: holds and closes the snapshot's handle.
#include "platform/base/Types.h"

namespace pfz {
namespace low {

// Closed while it holds INVALID_HANDLE_VALUE.
class snapshothandle {
 public:
  snapshothandle() = default;
  snapshothandle(const snapshothandle&) = delete;
  snapshothandle& operator=(const snapshothandle&) = delete;
  virtual DWORD lastError() const;
  // Closes; a failure is not reported.
  virtual ~snapshothandle();
  // What the snapshot holds (nothing in this class).
  virtual DWORD snapshotFlags() const { return 0; }

  // Nothing when closed; throws 93 on failure and keeps the handle.
  void close();
  HANDLE handle() const { return handle_; }

 protected:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace low
}  // namespace pfz
