/*
 * Gives a folder handle at most one change watch, made when it is bound to a port and shut down on
 * close. The mutex guards only the pointer and is released before shutdown runs.
 */
#include "platform/changes/DirectoryHandle.h"

#include "platform/changes/DirectoryWatch.h"

bool DirectoryHandle::associate(std::shared_ptr<CompletionPort> port, ULONG_PTR key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (watch_) return false;
  watch_ = std::make_shared<DirectoryWatch>(std::move(port), key);
  return true;
}

std::shared_ptr<DirectoryWatch> DirectoryHandle::watch() {
  std::lock_guard<std::mutex> lock(mutex_);
  return watch_;
}

void DirectoryHandle::closed() {
  if (const std::shared_ptr<DirectoryWatch> current = watch()) current->shutdown();
}
