#pragma once
// I/O completion ports: a queue of completion packets that threads wait on, woken through an
// eventfd. Folder handles opened with FILE_FLAG_OVERLAPPED are bound to a port with a key, and
// their ReadDirectoryChangesW reads (DirectoryChanges.h) complete to it. The waiting threads
// also collect the changes the bound handles' back ends report, so the layer runs no thread.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/base/FileDescriptor.h"
#include "platform/base/Handles.h"

using ULONG_PTR = std::uintptr_t;

struct OVERLAPPED {
  ULONG_PTR Internal;      // the operation's status once complete (0: success)
  ULONG_PTR InternalHigh;  // the bytes it transferred
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

class CompletionPort : public KernelObject {
 public:
  struct Packet {
    DWORD bytes;
    ULONG_PTR key;
    OVERLAPPED* overlapped;
    DWORD error;  // 0, or the failure of the operation it completes
  };
  // Completes packets when its descriptor is readable; called by a waiting thread.
  class Source {
   public:
    virtual ~Source() = default;
    virtual void drainToPort() = 0;
  };

  // A new port (owned by the caller until given to makeHandle); null with errno set.
  static CompletionPort* create();
  ~CompletionPort() override;

  // Queues a packet; dropped once the port is closed.
  void post(const Packet& packet);
  // Waits up to ms (INFINITE: no limit) for a packet: WAIT_OBJECT_0 with the packet,
  // WAIT_TIMEOUT, WAIT_ABANDONED once the port is closed, or WAIT_FAILED with the last error set.
  // A wait of 0 first drains every source, resting or not, so it sees every change the kernel
  // has queued by then.
  DWORD dequeue(DWORD ms, Packet& packet);
  // Drains source whenever fd is readable, until removed. False with errno set on failure.
  bool addSource(int fd, std::weak_ptr<Source> source, uint64_t& id);
  void removeSource(uint64_t id, int fd);
  // Wakes every waiter with WAIT_ABANDONED.
  void closed() override;

 private:
  CompletionPort(FileDescriptor epollFd, FileDescriptor wakeFd)
      : epollFd_(std::move(epollFd)), wakeFd_(std::move(wakeFd)) {}
  void wake();
  using Clock = std::chrono::steady_clock;
  struct Registered {
    int fd;
    std::weak_ptr<Source> source;
    bool resting;  // drained a moment ago: not polled until restUntil
    Clock::time_point restUntil;
  };
  void drainSource(uint64_t id);
  void drainEverySource();
  int wakeSources();

  FileDescriptor epollFd_;
  FileDescriptor wakeFd_;
  std::mutex mutex_;
  std::deque<Packet> queue_;
  bool closed_ = false;
  uint64_t nextId_ = 0;
  std::unordered_map<uint64_t, Registered> sources_;
};

// With fileHandle INVALID_HANDLE_VALUE and no existingPort: a new port. Otherwise binds a folder
// handle opened with FILE_FLAG_OVERLAPPED to existingPort (or to a new port when null) with
// completionKey, and returns the port. threads is accepted and ignored. Null with the last error
// set: ERROR_INVALID_PARAMETER for a handle that cannot be bound or is bound already,
// ERROR_INVALID_HANDLE for a handle that is not open.
HANDLE CreateIoCompletionPort(HANDLE fileHandle, HANDLE existingPort, ULONG_PTR completionKey, DWORD threads);
// TRUE with a packet. FALSE with *overlapped set for a packet of a failed operation (the last
// error is its failure); FALSE with *overlapped null and the last error WAIT_TIMEOUT on time-out
// (ms 0: no packet even after every bound handle has taken in the changes already queued),
// ERROR_ABANDONED_WAIT_0 when the port is closed while waiting, ERROR_INVALID_HANDLE for a bad port.
BOOL GetQueuedCompletionStatus(HANDLE port, DWORD* bytes, ULONG_PTR* key, OVERLAPPED** overlapped, DWORD ms);
// Queues a packet as given (the change-watching engine's quit packet has key 0).
BOOL PostQueuedCompletionStatus(HANDLE port, DWORD bytes, ULONG_PTR key, OVERLAPPED* overlapped);
