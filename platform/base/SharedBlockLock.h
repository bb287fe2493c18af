#pragma once
// The cross-process lock of the shared block file, and access to the file's bytes by offset.
//
// The lock is the 32-bit word at offset 0 (0 free, 1 held). Taking it: a process-wide mutex
// (threads of one process), then an open-file-description write lock on bytes 0-3 of the
// file, then the word set to 1. The kernel drops the record lock of a holder that dies, so a
// word found at 1 while the record lock is held was left by a dead holder and is taken over.
// Releasing goes in reverse. Bytes are read and written with pread/pwrite, never through a
// mapping, so a file that another user shrank cannot raise SIGBUS: reads past its end give
// zeros, writes extend it.
//
// Every mapper holds a shared record lock on byte 4 while it has the file mapped; the file
// may be deleted only by one who gets an exclusive lock on that byte.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// How long a taker waits: without a deadline and without a stop flag, until the lock is free;
// otherwise until the deadline passes or the flag is set, whichever comes first.
struct BlockLockWait {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  const std::atomic<bool>* stop = nullptr;

  static BlockLockWait forever() { return {}; }
  static BlockLockWait until(std::chrono::steady_clock::time_point when) { return {when, nullptr}; }
  static BlockLockWait whileRunning(const std::atomic<bool>& stopFlag) { return {std::nullopt, &stopFlag}; }
};

enum class BlockLockResult {
  taken,      // the lock was free
  takenOver,  // the word was left at 1 by a holder that died
  timedOut,   // the deadline passed
  stopped,    // the stop flag was set
  failed      // a system call failed (the last error says why)
};

// True for taken and takenOver.
bool blockLockHeld(BlockLockResult result);

// Takes the lock of the block file open on fd (read and write).
BlockLockResult lockBlockFile(int fd, const BlockLockWait& wait);
// Sets the word to 0 and releases the record lock and the process-wide mutex. Only after a
// held result of lockBlockFile on the same descriptor.
void unlockBlockFile(int fd);

enum class BlockFileOpen {
  existing,        // the file must be there
  create,          // made when missing
  createReplacing  // made when missing; anything else under the name (a link, a FIFO, a file
                   // of another user or with other links) is removed first. Only in a folder
                   // no one else may write.
};

// Opens the block file name in the folder open on folderFd for reading and writing, without
// following a link and without blocking. A file it makes gets mode 0666 whatever the umask.
// Only a regular file with one link owned by root, by this process's user or by the folder's
// owner is used; anything else is refused with ERROR_ACCESS_DENIED. The descriptor, or -1 with the last error set.
int openBlockFile(int folderFd, const std::string& name, BlockFileOpen how);

// Takes the mappers' shared lock on byte 4 (kept until the descriptor is closed). False with
// the last error set when it cannot be taken (an exclusive holder is deleting the file).
bool markBlockFileMapped(int fd);

// Deletes the block file at hostPath (not through a link) when nobody maps it: the exclusive
// lock on byte 4 must be granted at once. False with the last error set when the file is
// missing or not a regular file, still mapped (ERROR_SHARING_VIOLATION) or cannot be deleted.
bool deleteUnmappedBlockFile(const std::string& hostPath);

// Under the lock: when the file is shorter than size (another account cut it), extends it
// with zeros to size and returns true; false when it was whole or cannot be extended.
bool restoreBlockFileSize(int fd, std::size_t size);

// Reads size bytes at offset; bytes beyond the end of the file read as 0. False with the last
// error set on a read error.
bool readBlockBytes(int fd, std::size_t offset, void* out, std::size_t size);
// Writes size bytes at offset. False with the last error set when not all got through.
bool writeBlockBytes(int fd, std::size_t offset, const void* data, std::size_t size);
