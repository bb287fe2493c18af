/*
 * Changes enter through add and leave through fill, oldest first, while bytes_ tracks the summed
 * record sizes and modified_ the names of waiting modifications. Whatever removes a record must
 * update both.
 */
#include "platform/changes/NotifyQueue.h"

#include <cstddef>
#include <cstring>

#include "platform/changes/DirectoryChanges.h"

size_t NotifyQueue::recordSize(size_t length) {
  // Rounds up to a multiple of 4 so the next record is aligned: with a 12-byte header and 2-byte
  // characters, 3 characters take 18 bytes, rounded to 20.
  return (offsetof(FILE_NOTIFY_INFORMATION, FileName) + length * sizeof(WCHAR) + 3) & ~size_t(3);
}

void NotifyQueue::add(DWORD action, std::wstring name) {
  if (lost_) return;
  if (action == FILE_ACTION_MODIFIED && !modified_.insert(name).second) return;
  const size_t size = recordSize(name.size());
  if (bytes_ + size > bound_) {
    lose();
    return;
  }
  bytes_ += size;
  records_.push_back(Record{action, std::move(name)});
}

void NotifyQueue::lose() {
  records_.clear();
  modified_.clear();
  bytes_ = 0;
  lost_ = true;
}

DWORD NotifyQueue::fill(BYTE* buffer, DWORD length) {
  // Nothing is left behind here, since lose emptied the queue and add ignores changes until this
  // reset.
  if (lost_) {
    lost_ = false;
    return 0;
  }
  size_t used = 0;
  FILE_NOTIFY_INFORMATION* previous = nullptr;
  while (!records_.empty()) {
    Record& record = records_.front();
    const size_t size = recordSize(record.name.size());
    // A record that does not fit stays queued for the next read.
    if (used + size > length) break;
    auto* info = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(buffer + used);
    info->NextEntryOffset = 0;
    info->Action = record.action;
    info->FileNameLength = static_cast<DWORD>(record.name.size() * sizeof(WCHAR));
    std::memcpy(buffer + used + offsetof(FILE_NOTIFY_INFORMATION, FileName), record.name.data(), info->FileNameLength);
    // Linked only once a successor is written, so the last record keeps offset 0.
    if (previous)
      previous->NextEntryOffset = static_cast<DWORD>(reinterpret_cast<BYTE*>(info) - reinterpret_cast<BYTE*>(previous));
    previous = info;
    used += size;
    bytes_ -= size;
    // From here a new modification of this name is queued again.
    if (record.action == FILE_ACTION_MODIFIED) modified_.erase(record.name);
    records_.pop_front();
  }
  if (used == 0 && !records_.empty()) {  // larger than the whole buffer: the caller learns of a loss
    // Left in place, it would block the records behind it on every read of this size.
    bytes_ -= recordSize(records_.front().name.size());
    if (records_.front().action == FILE_ACTION_MODIFIED) modified_.erase(records_.front().name);
    records_.pop_front();
  }
  return static_cast<DWORD>(used);
}
