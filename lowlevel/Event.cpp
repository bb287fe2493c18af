/*
 * Owns an event handle, null when closed: close reports a failure as 63, the destructor stays
 * silent.
 */
#include "lowlevel/Event.h"

#include "lowlevel/HandleClose.h"

namespace pfz {
namespace low {

_event::~_event() { closeQuietly(handle_, nullptr); }

void _event::attach(HANDLE event) {
  // If this throws, the new event is not stored and remains the caller's to close.
  close();
  handle_ = event;
}

void _event::close() { closeOrThrow(handle_, nullptr, 63); }

}  // namespace low
}  // namespace pfz
