/*
 * Keeps one folder watch going: open starts it, the owner waits on the handle, and next must run
 * after a signal before the handle can report a further change.
 */
#include "lowlevel/Notification.h"

#include "lowlevel/ErrorText.h"
#include "lowlevel/HandleClose.h"
#include "lowlevel/RuntimeError.h"
#include "platform/base/LastError.h"

namespace pfz {
namespace low {

_notification::~_notification() { closeQuietly(handle_, INVALID_HANDLE_VALUE); }

void _notification::open(const std::wstring& path, bool watchSubtree, DWORD filter) {
  close();
  handle_ = FindFirstChangeNotificationW(path.c_str(), watchSubtree ? TRUE : FALSE, filter);
  // A failed call has already stored the closed value in handle_, so the object is closed when
  // this throws.
  if (handle_ == INVALID_HANDLE_VALUE) throw runtime_error(106);
}

void _notification::next() {
  if (handle_ == INVALID_HANDLE_VALUE) throw runtime_error(errClosedObject);
  if (!FindNextChangeNotification(handle_)) throw runtime_error(108);
}

void _notification::close() { closeOrThrow(handle_, INVALID_HANDLE_VALUE, 107); }

DWORD _notification::lastError() const { return GetLastError(); }

}  // namespace low
}  // namespace pfz
