/*
 * Queues completion packets and hands them to waiting threads, which also do the work of
 * collecting changes. Waiters block on one epoll set holding an eventfd, written for each queued
 * packet, and the descriptor of each registered source. When a source turns readable, a waiter
 * drains it, the source posts its packets to the queue, and the waiter's next pass takes one from
 * there. The port's mutex guards the queue, the closed flag and the source table, and is never
 * held while a source drains, because a source takes its own lock first and then the port's.
 */
#include "platform/changes/CompletionPort.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/base/LastError.h"
#include "platform/changes/DirectoryHandle.h"

namespace {

// A source drained is not polled again for this long, so changes that trickle in (other
// programs' on a file system fanotify watches whole) are read in batches, not one wake-up each.
constexpr auto restAfterDrain = std::chrono::milliseconds(20);

}  // namespace

CompletionPort* CompletionPort::create() {
  FileDescriptor wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wakeFd) return nullptr;
  FileDescriptor epollFd(::epoll_create1(EPOLL_CLOEXEC));
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = 0;  // the wake descriptor; sources count from 1
  if (!epollFd || ::epoll_ctl(epollFd.get(), EPOLL_CTL_ADD, wakeFd.get(), &event) != 0) {
    // Closing the descriptors may change errno, and the caller reads it after the return.
    const int error = errno;
    epollFd.reset();
    wakeFd.reset();
    errno = error;
    return nullptr;
  }
  return new CompletionPort(std::move(epollFd), std::move(wakeFd));
}

CompletionPort::~CompletionPort() = default;

// The eventfd stays readable until it is read, so a wake written just before a thread enters
// epoll_wait is not lost.
void CompletionPort::wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_.get(), &one, sizeof one);
}

void CompletionPort::post(const Packet& packet) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  queue_.push_back(packet);
  wake();
}

void CompletionPort::closed() {
  std::lock_guard<std::mutex> lock(mutex_);
  // dequeue tests this flag before it touches the queue or the eventfd. Packets still queued are
  // therefore not handed out, and the eventfd stays readable, so every waiter wakes in turn.
  closed_ = true;
  wake();
}

bool CompletionPort::addSource(int fd, std::weak_ptr<Source> source, uint64_t& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Ids are not reused, so a late event for a removed source finds no entry in drainSource. The
  // lock is held until the entry is stored, so a thread woken at once by the new descriptor still
  // finds it.
  id = ++nextId_;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = id;
  if (::epoll_ctl(epollFd_.get(), EPOLL_CTL_ADD, fd, &event) != 0) return false;
  sources_[id] = Registered{fd, std::move(source), false, Clock::time_point()};
  return true;
}

void CompletionPort::removeSource(uint64_t id, int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  ::epoll_ctl(epollFd_.get(), EPOLL_CTL_DEL, fd, nullptr);
  sources_.erase(id);
}

void CompletionPort::drainSource(uint64_t id) {
  // Declared outside the locked block so that, if this becomes the last reference, the source is
  // destroyed with the port unlocked: ~DirectoryWatch calls removeSource, which takes the same
  // mutex.
  std::shared_ptr<Source> source;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = sources_.find(id);
    // One event can wake several waiters; the first marks the source as resting and the others
    // leave here.
    if (it == sources_.end() || it->second.resting) return;
    source = it->second.source.lock();
    epoll_event event{};
    event.data.u64 = id;
    if (::epoll_ctl(epollFd_.get(), EPOLL_CTL_MOD, it->second.fd, &event) == 0) {  // polled for nothing while resting
      it->second.resting = true;
      it->second.restUntil = Clock::now() + restAfterDrain;
    }
  }
  if (source) source->drainToPort();  // without the port's lock: it posts packets
}

// Drains every source now, resting ones too, without changing their rest.
void CompletionPort::drainEverySource() {
  std::vector<std::shared_ptr<Source>> sources;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, registered] : sources_)
      if (std::shared_ptr<Source> source = registered.source.lock()) sources.push_back(std::move(source));
  }
  for (const std::shared_ptr<Source>& source : sources) source->drainToPort();  // they post packets
}

// Polls again the sources whose rest is over; returns the milliseconds until the next one's
// rest ends (-1: none rests).
int CompletionPort::wakeSources() {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  long long next = -1;
  for (auto& [id, registered] : sources_) {
    if (!registered.resting) continue;
    // Polling is level-triggered, so changes that arrived during the rest make the descriptor
    // ready at the next epoll_wait.
    if (registered.restUntil <= now) {
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = id;
      ::epoll_ctl(epollFd_.get(), EPOLL_CTL_MOD, registered.fd, &event);
      registered.resting = false;
      continue;
    }
    // The cast rounds down, so 1 is added: with 4.6 ms left the result is 5, and the wait does not
    // end just before the rest does and loop again for nothing.
    const long long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(registered.restUntil - now).count() + 1;
    if (next < 0 || left < next) next = left;
  }
  return static_cast<int>(next);
}

DWORD CompletionPort::dequeue(DWORD ms, Packet& packet) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  // Makes sure the descriptors are polled at least once before a time-out. With ms 0 the first
  // pass polls with timeout 0 and drains what is ready, and the second looks at the queue again
  // before giving up.
  bool polled = false;
  if (ms == 0) drainEverySource();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return WAIT_ABANDONED;
      if (!queue_.empty()) {
        packet = queue_.front();
        queue_.pop_front();
        uint64_t count;
        // The eventfd is emptied only with the last packet, so it keeps waking other waiters while
        // packets remain. post() writes it under the same lock, so this read cannot swallow the
        // wake of a newer packet.
        if (queue_.empty() && ::read(wakeFd_.get(), &count, sizeof count) < 0) count = 0;  // nothing left to wake for
        return WAIT_OBJECT_0;
      }
    }
    int timeout = -1;
    if (ms != INFINITE) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 && polled) return WAIT_TIMEOUT;
      // epoll_wait takes an int; a wait longer than that simply goes round the loop again.
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
    }
    const int rest = wakeSources();
    // The end of a rest cuts the wait short: with 500 ms left and a source resting 12 ms more, the
    // timeout is 12, and the next pass polls that source again.
    if (rest >= 0 && (timeout < 0 || rest < timeout)) timeout = rest;
    epoll_event ready[16];
    const int count = ::epoll_wait(epollFd_.get(), ready, 16, timeout);
    polled = true;
    // An interrupted wait is not a failure: count is -1, the loop below does nothing, and the next
    // pass waits for the time that is left.
    if (count < 0 && errno != EINTR) {
      setLastErrorFromErrno(errno);
      return WAIT_FAILED;
    }
    for (int i = 0; i < count; ++i)
      if (ready[i].data.u64 != 0) drainSource(ready[i].data.u64);
  }
}

HANDLE CreateIoCompletionPort(HANDLE fileHandle, HANDLE existingPort, ULONG_PTR completionKey, DWORD) {
  if (fileHandle == INVALID_HANDLE_VALUE && existingPort) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<KernelObject> file;
  DirectoryHandle* directory = nullptr;
  if (fileHandle != INVALID_HANDLE_VALUE) {
    file = handleReference(fileHandle);
    if (!file) return nullptr;
    directory = dynamic_cast<DirectoryHandle*>(file.get());
    if (!directory) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  HANDLE port = existingPort;
  if (!port) {
    CompletionPort* created = CompletionPort::create();
    if (!created) {
      setLastErrorFromErrno(errno);
      return nullptr;
    }
    port = makeHandle(created);
  }
  if (!directory) return port;
  const auto object = std::dynamic_pointer_cast<CompletionPort>(handleReference(port));
  if (!object || !directory->associate(object, completionKey)) {
    // Only a port made by this call is closed again; the caller's own stays open. The last error
    // is set afterwards so that closing cannot overwrite it.
    if (!existingPort) CloseHandle(port);
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return port;
}

BOOL GetQueuedCompletionStatus(HANDLE port, DWORD* bytes, ULONG_PTR* key, OVERLAPPED** overlapped, DWORD ms) {
  if (!bytes || !key || !overlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *overlapped = nullptr;
  // The reference keeps the port object alive during the wait, even when another thread closes the
  // handle.
  const auto object = std::dynamic_pointer_cast<CompletionPort>(handleReference(port));
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  CompletionPort::Packet packet{};
  switch (object->dequeue(ms, packet)) {
    case WAIT_OBJECT_0:
      *bytes = packet.bytes;
      *key = packet.key;
      *overlapped = packet.overlapped;
      if (packet.error == 0) return TRUE;
      SetLastError(packet.error);
      return FALSE;
    case WAIT_TIMEOUT: SetLastError(WAIT_TIMEOUT); return FALSE;
    case WAIT_ABANDONED: SetLastError(ERROR_ABANDONED_WAIT_0); return FALSE;
    // dequeue has already set the last error for WAIT_FAILED.
    default: return FALSE;
  }
}

BOOL PostQueuedCompletionStatus(HANDLE port, DWORD bytes, ULONG_PTR key, OVERLAPPED* overlapped) {
  auto* object = handleObjectAs<CompletionPort>(port);
  if (!object) return FALSE;
  // The error is 0, so a packet posted here comes out of GetQueuedCompletionStatus as TRUE,
  // whatever its bytes and key.
  object->post(CompletionPort::Packet{bytes, key, overlapped, 0});
  return TRUE;
}
