#pragma once
// The changes of one folder handle waiting for reads, in order, as FILE_NOTIFY_INFORMATION
// records. A modification of a name that already waits is not queued twice. Past a bound of
// bytes (counted in the record layout), or on a loss, the waiting records are dropped and the
// next read gets 0 bytes; changes until that read are covered by it and dropped too.
#include <deque>
#include <string>
#include <unordered_set>

#include "platform/base/Types.h"

class NotifyQueue {
 public:
  static constexpr size_t defaultBound = 1024 * 1024;

  void setBound(size_t bytes) { bound_ = bytes; }
  void add(DWORD action, std::wstring name);
  void lose();
  // A read would complete now.
  bool ready() const { return lost_ || !records_.empty(); }
  // Writes the waiting records that fit into buffer (DWORD aligned), in order, and returns their
  // bytes. 0 once per loss, and when the first record is larger than the whole buffer (that
  // record is dropped).
  DWORD fill(BYTE* buffer, DWORD length);
  // The bytes of a record with a name of length characters.
  static size_t recordSize(size_t length);

 private:
  struct Record {
    DWORD action;
    std::wstring name;
  };
  size_t bound_ = defaultBound;
  size_t bytes_ = 0;
  bool lost_ = false;
  std::deque<Record> records_;
  std::unordered_set<std::wstring> modified_;  // names with a waiting modification record
};
