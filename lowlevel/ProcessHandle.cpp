/*
 * Launches a process and keeps its handle for waiting or querying; a later create or the
 * destructor lets go of the handle, which does not end the process.
 */
#include "lowlevel/ProcessHandle.h"

#include <vector>

#include "lowlevel/HandleClose.h"
#include "lowlevel/RuntimeError.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/processes/Processes.h"

namespace pfz {
namespace low {

DWORD processhandle::lastError() const { return GetLastError(); }

processhandle::~processhandle() { closeQuietly(handle_, nullptr); }

void processhandle::create(const std::wstring& commandLine) {
  close();
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  // With no flags set, CreateProcessW ignores the window and standard-handle fields copied from
  // this process.
  startup.dwFlags = 0;
  // CreateProcessW may write into the command line, and the copied range lacks the terminating
  // null.
  std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
  writable.push_back(L'\0');
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
    throw runtime_error(37);
  handle_ = started.hProcess;
  processId_ = started.dwProcessId;
  CloseHandle(started.hThread);
}

void processhandle::close() { closeOrThrow(handle_, nullptr, 39); }

}  // namespace low
}  // namespace pfz
