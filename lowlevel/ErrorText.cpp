/*
 * Maps an error code to a fixed English sentence through one switch, with no state and no failure
 * path. The numbers are the library's own: filehandle throws 1, 2 and 3 and _event throws 63 as
 * plain literals, so a number changed here must change at its throw sites too. They are not
 * Windows error codes: 5 means access denied there and a file record here.
 */
#include "lowlevel/ErrorText.h"

namespace pfz {
namespace low {

// The result is a string literal: it stays valid for the life of the process and must not be freed
// or written to.
const char* errorText(int code) {
  switch (code) {
    case 0: return "Operation completed successfully.";
    case 1: return "Failed to open the file.";
    case 2: return "Failed to close the file.";
    case 3: return "Invalid file size.";
    case 4: return "Failed to read the file header.";
    case 5: return "Failed to read the file record.";
    case 6: return "Failed to read the file.";
    case 7: return "Failed to create a file mapping object for the specified file.";
    case 8: return "Failed to close the file mapping object.";
    // A closed file has two codes, 9 for mapping and -998 for an operation on a closed wrapper, so
    // a test by number has to consider both.
    case 9: return "Cannot map closed file.";
    case 10: return "Cannot map empty file.";
    case 11: return "Failed to map the view.";
    case 12: return "Failed to unmap the view.";
    case 13: return "Failed to copy the file.";
    case 14: return "Failed to move the file.";
    case 15: return "Failed to remove file.";
    case 16: return "Failed to replace file.";
    case 17: return "Failed to create the directory.";
    case 18: return "Failed to remove the directory.";
    case 19: return "Failed to set file attributes.";
    // filewrite does not raise 20 or 22: its setValidDataLength and setEndOfFile throw -999
    // instead.
    case 20: return "Failed to set valid data length.";
    // Thrown by filewrite::write when WriteFile fails; a closed file is caught before the call and
    // gives -998. flush does the same with 23.
    case 21: return "Error writing file.";
    case 22: return "Failed to set the physical file size for the specified file to the current position of the file pointer.";
    case 23: return "Failed to flush the buffers of the specified file.";
    case 24: return "Failed to create a heap.";
    case 25: return "Failed to get process heap.";
    case 26: return "Failed to destroy the heap.";
    case 27: return "Failed to coalesce the heap.";
    case 28: return "Failed to allocate memory block.";
    case 29: return "Failed to free the block.";
    case 30: return "Attempt to free NULL.";
    case 31: return "Failed to get the size of the block.";
    case 32: return "Failed to get file time.";
    case 33: return "Failed to set file time.";
    case 34: return "Failed to find the file.";
    case 35: return "Failed to close search handle.";
    case 36: return "Unknown process ID.";
    case 37: return "Failed to create a process.";
    case 38: return "Failed to open the process.";
    case 39: return "Failed to close the process.";
    // Failure, timeout and abandonment of a wait are separate codes: a caller that retries after a
    // timeout has to test for 41 alone.
    case 40: return "Wait failed.";
    case 41: return "Wait timeout.";
    case 42: return "Wait abandoned.";
    case 43: return "Failed to retrieve the priority class for the specified process.";
    case 44: return "Failed to set the priority class for the specified process.";
    case 45: return "Failed to retrieve the current value of the high-resolution performance counter.";
    case 46: return "Failed to retrieve the frequency of the high-resolution performance counter.";
    case 47: return "Failed to set system time.";
    case 48: return "Failed to create a thread.";
    case 49: return "Failed to close thread handle.";
    case 50: return "Failed to get thread priority.";
    case 51: return "Failed to set thread priority.";
    // Shares the return below, so only the number tells 52 from 53.
    case 52:
    case 53: return "Failed to get thread priority boost.";
    case 54: return "Failed to get thread time.";
    case 55: return "Failed to suspend the thread.";
    case 56: return "Failed to resume the thread.";
    case 57: return "Failed to create a semaphore.";
    case 58: return "Failed to open the semaphore.";
    case 59: return "Failed to close the semaphore.";
    case 60: return "Failed to release the semaphore.";
    case 61: return "Failed to create an event.";
    case 62: return "Failed to open the event.";
    // Comes from _event::close, and so also from attach, which closes the held event first.
    case 63: return "Failed to close the event.";
    case 64: return "Failed to reset the event.";
    case 65: return "Failed to set the event.";
    case 66: return "Failed to pulse the event.";
    case 67: return "Failed to create a mutex.";
    case 68: return "Failed to open the mutex.";
    case 69: return "Failed to close the mutex.";
    case 70: return "Failed to release the mutex.";
    case 71: return "Failed to create a fiber.";
    case 72: return "Cannot switch to current fiber.";
    case 73: return "Failed to close the fiber.";
    case 74: return "Failed to shutdown the socket.";
    case 75: return "Failed to close the socket.";
    case 76: return "Failed to create a socket.";
    case 77: return "Invalid internet address.";
    case 78: return "Invalid port number.";
    // Sending and receiving appear again among the negative codes in the reverse order: 79 is send
    // and 80 receive, while -2 is receive and -3 send.
    case 79: return "Failed to send data.";
    case 80: return "Failed to receive data.";
    case 81: return "Failed to cleanup WinSock2.";
    case 82: return "Cannot initiate WinSock DLL.";
    case 83: return "Requested version is not supperted by WinSock DLL.";
    case 84: return "Failed to bind the socket.";
    case 85: return "Failed to accept the socket.";
    case 86: return "Failed to free environment strings.";
    case 87: return "Failed to find the specified environment variable.";
    case 88: return "Buffer is too small.";
    case 89: return "Failed to set the contents of the specified environment variable for the current process.";
    case 90: return "Failed to retrieve the shutdown parameters for the calling process.";
    case 91: return "Failed to set the shutdown parameters for the calling process.";
    case 92: return "Failed to create a snapshot.";
    case 93: return "Failed to close the snapshot.";
    case 94: return "Failed to get process entry.";
    case 95: return "Failed to get module entry.";
    case 96: return "Failed to lock the file.";
    case 97: return "Failed to unlock the file.";
    case 98: return "Failed to create or open a job.";
    case 99: return "Failed to open the job.";
    case 100: return "Failed to close the job.";
    case 101: return "Failed to terminate the job.";
    case 102: return "Failed to assign the process to the job.";
    case 103: return "Failed to load the executable module.";
    case 104: return "Failed to free the executable module.";
    case 105: return "Failed to get the module filename.";
    case 106: return "Failed to create the directory change notification.";
    case 107: return "Failed to close the directory change notification.";
    case 108: return "Directory change notification request failed.";
    // One word longer than the sentence of 35, so a match on the text of one misses the other.
    case 109: return "Failed to close the search handle.";
    // The negative codes stand apart from the unbroken run 0 to 109.
    case -1: return "Failed to retrieve file system attributes for the specified file/directory.";
    case -2: return "Failed to receive.";
    case -3: return "Failed to send.";
    // This and the next are errClosedObject and errUnsupported of the header, repeated as
    // literals: a change to either constant must be made here as well.
    case -998: return "Invalid operation on closed object.";
    case -999: return "Unsupported.";
    // Takes the unlisted numbers, such as 110 or -4, so the result can be printed without a null
    // check. A new code left out of the switch ends up here too.
    default: return "Unknown error.";
  }
}

}  // namespace low
}  // namespace pfz
