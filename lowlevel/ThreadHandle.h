#pragma once
// Thread wrappers. The handle stays valid after the thread ended, so waiting on it
// (waitable<crtlibthreadhandle>) answers at once.
#include "platform/base/Types.h"

namespace pfz {
namespace low {

using threadfunction = unsigned (*)(void*);

// Closed while it holds the null handle.
class _threadhandle {
 public:
  _threadhandle() = default;
  _threadhandle(const _threadhandle&) = delete;
  _threadhandle& operator=(const _threadhandle&) = delete;
  // Starts fn(arg) on a new thread (stackSize 0: the default), held until resumed when suspended.
  virtual void start(threadfunction fn, void* arg, unsigned stackSize, bool suspended) = 0;
  // Closes the handle (not the thread); a failure is not reported.
  virtual ~_threadhandle();

  // Nothing when closed; throws 49 on failure and keeps the handle.
  void close();
  HANDLE handle() const { return handle_; }

 protected:
  HANDLE handle_ = nullptr;
};

class crtlibthreadhandle : public _threadhandle {
 public:
  // Closes what it holds, then starts the thread the C run time's way. Throws 48 on failure.
  void start(threadfunction fn, void* arg, unsigned stackSize, bool suspended) override;
  DWORD threadId() const { return threadId_; }

 protected:
  DWORD threadId_ = 0;
};

}  // namespace low
}  // namespace pfz
