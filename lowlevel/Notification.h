#pragma once
// _notification: a change notification on a folder (waitable<_notification> adds the wait).
#include <string>

#include "platform/base/Types.h"
#include "platform/changes/ChangeNotification.h"

namespace pfz {
namespace low {

// Closed while it holds INVALID_HANDLE_VALUE.
class _notification {
 public:
  _notification() = default;
  _notification(const _notification&) = delete;
  _notification& operator=(const _notification&) = delete;
  // Closes; a failure is not reported.
  virtual ~_notification();
  // The flags of the notification's creation (none).
  virtual DWORD flags() const { return 0; }
  // Closes what it holds, then watches path (and its subtree when asked) for the changes of
  // filter. Throws 106 on failure.
  virtual void open(const std::wstring& path, bool watchSubtree, DWORD filter);
  // Re-arms the notification after a signal. Throws -998 when closed, 108 on failure.
  virtual void next();
  // Nothing when closed; throws 107 on failure and keeps the handle.
  virtual void close();
  virtual DWORD lastError() const;

  HANDLE handle() const { return handle_; }

 protected:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace low
}  // namespace pfz
