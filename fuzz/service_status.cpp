// The service's status file ("<system root>/services/<name>.status", name=value lines) as the
// service manager and the GUI read it: what is read, written back and read again is the same
// status (a process id the file gives as out of range reads as no process either way).
#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "platform/services/ServiceRecord.h"
#include "platform/services/ServiceStatus.h"

namespace {

bool same(const StoredStatus& a, const StoredStatus& b) {
  const SERVICE_STATUS& x = a.status;
  const SERVICE_STATUS& y = b.status;
  return x.dwServiceType == y.dwServiceType && x.dwCurrentState == y.dwCurrentState &&
         x.dwControlsAccepted == y.dwControlsAccepted && x.dwWin32ExitCode == y.dwWin32ExitCode &&
         x.dwServiceSpecificExitCode == y.dwServiceSpecificExitCode && x.dwCheckPoint == y.dwCheckPoint &&
         x.dwWaitHint == y.dwWaitHint && std::max(a.pid, 0) == std::max(b.pid, 0) && a.started == b.started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const StoredStatus read = parseStoredStatus(std::string(reinterpret_cast<const char*>(data), size));
  if (serviceStateName(read.status.dwCurrentState) == nullptr) fuzzFailure("a state without a name");
  const std::string text = storedStatusText(read);
  if (!same(parseStoredStatus(text), read)) fuzzFailure("the status does not read back as written", text);
  serviceActive(read);
  return 0;
}
