/*
 * Starts threads through the C run time and owns their handles; closing one leaves its thread
 * running.
 */
#include "lowlevel/ThreadHandle.h"

#include "lowlevel/HandleClose.h"
#include "lowlevel/RuntimeError.h"
#include "platform/base/Sync.h"

namespace pfz {
namespace low {

_threadhandle::~_threadhandle() { closeQuietly(handle_, nullptr); }

void _threadhandle::close() { closeOrThrow(handle_, nullptr, 49); }

void crtlibthreadhandle::start(threadfunction fn, void* arg, unsigned stackSize, bool suspended) {
  close();
  unsigned id = 0;
  std::uintptr_t started = _beginthreadex(nullptr, stackSize, fn, arg, suspended ? CREATE_SUSPENDED : 0, &id);
  // _beginthreadex reports failure as 0. The handle was closed above, so the object stays closed
  // when this throws.
  if (started == 0) throw runtime_error(48);
  handle_ = reinterpret_cast<HANDLE>(started);
  threadId_ = id;
}

}  // namespace low
}  // namespace pfz
