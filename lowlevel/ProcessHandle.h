#pragma once
// processhandle: starts a process from a command line and holds its handle.
#include <string>

#include "platform/base/Types.h"

namespace pfz {
namespace low {

// Closed while it holds the null handle.
class processhandle {
 public:
  processhandle() = default;
  processhandle(const processhandle&) = delete;
  processhandle& operator=(const processhandle&) = delete;
  virtual DWORD lastError() const;
  // Closes; a failure is not reported.
  virtual ~processhandle();

  // Closes what it holds, then starts commandLine (CreateProcessW on a writable copy, with this
  // process's start-up information and environment, handles inherited) and keeps the process's
  // handle and id; the new thread's handle is closed. Throws 37 on failure.
  void create(const std::wstring& commandLine);
  // Nothing when closed; throws 39 on failure and keeps the handle.
  void close();

  HANDLE handle() const { return handle_; }
  DWORD processId() const { return processId_; }

 protected:
  HANDLE handle_ = nullptr;
  DWORD processId_ = 0;
};

}  // namespace low
}  // namespace pfz
