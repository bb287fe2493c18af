#pragma once
// waitable<T> adds waiting to a wrapper whose handle can be waited on.
#include "lowlevel/RuntimeError.h"
#include "platform/base/Sync.h"

namespace pfz {
namespace low {

// Results of wait.
constexpr int waitSignalled = 0;  // signalled, or the wrapper holds the null handle
constexpr int waitTimedOut = 1;
constexpr int waitAbandoned = 2;

template <class T>
class waitable : public T {
 public:
  // Throws 40 when the wait fails.
  virtual int wait(DWORD milliseconds) {
    HANDLE h = this->handle();
    if (h == nullptr) return waitSignalled;
    switch (WaitForSingleObject(h, milliseconds)) {
      case WAIT_OBJECT_0: return waitSignalled;
      case WAIT_TIMEOUT: return waitTimedOut;
      case WAIT_ABANDONED: return waitAbandoned;
      default: throw runtime_error(40);
    }
  }
  virtual int wait() { return wait(INFINITE); }
};

}  // namespace low
}  // namespace pfz
