#pragma once
// snapshotprocess<snapshothandle>: a snapshot of all processes, walked entry by entry.
#include "lowlevel/RuntimeError.h"
#include "lowlevel/SnapshotHandle.h"
#include "platform/processes/Processes.h"

namespace pfz {
namespace low {

template <class T>
class snapshotprocess : public T {
 public:
  // Takes the snapshot; throws 92 when it cannot be taken.
  snapshotprocess() {
    this->handle_ = CreateToolhelp32Snapshot(snapshotFlags(), 0);
    if (this->handle_ == INVALID_HANDLE_VALUE) throw runtime_error(92);
  }
  DWORD snapshotFlags() const override { return TH32CS_SNAPPROCESS; }

  // Sets entry's size field and reads the first process into it; throws 94 when there is none.
  virtual void first(PROCESSENTRY32W& entry) {
    entry.dwSize = sizeof(PROCESSENTRY32W);
    if (!Process32FirstW(this->handle_, &entry)) throw runtime_error(94);
  }
  // Reads the next process; false at the end.
  virtual bool next(PROCESSENTRY32W& entry) { return Process32NextW(this->handle_, &entry) != FALSE; }
};

}  // namespace low
}  // namespace pfz
