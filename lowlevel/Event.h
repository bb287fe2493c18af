#pragma once
// The event wrapper. Its users create the event (CreateEventW) and hand it over with attach.
#include "platform/base/Types.h"

namespace pfz {
namespace low {

// Closed while it holds the null handle.
class _event {
 public:
  _event() = default;
  _event(const _event&) = delete;
  _event& operator=(const _event&) = delete;
  // Closes; a failure is not reported.
  virtual ~_event();
  // The flags of the event's creation (none).
  virtual DWORD flags() const { return 0; }

  // Closes what it holds (see close), then keeps event.
  void attach(HANDLE event);
  // Nothing when closed; throws 63 on failure and keeps the handle.
  void close();
  HANDLE handle() const { return handle_; }

 protected:
  HANDLE handle_ = nullptr;
};

}  // namespace low
}  // namespace pfz
