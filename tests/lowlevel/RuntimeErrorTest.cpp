/*
 * Checks the exception that joins a fixed sentence for a code with the system's message for the
 * thread's last error. The sentences are compared with a table first, then the joined text, then
 * what the object keeps when it is copied or thrown. The last error is the hidden input of these
 * tests: it has to be set directly before the exception is constructed, since a call in between
 * may change it.
 */
#include <string>

#include <gtest/gtest.h>

#include "lowlevel/ErrorText.h"
#include "lowlevel/RuntimeError.h"
#include "platform/base/LastError.h"

namespace {

// One code and the exact sentence expected for it, compared character by character.
struct TextCase {
  int code;
  const char* text;
};

// Codes 0 to 109 run without gaps and make 110 rows; -1, -2, -3, -998 and -999 add five, which
// gives the 115 asserted below. A new code needs its row here and a higher count there.
const TextCase textTable[] = {
    {0, "Operation completed successfully."},
    {1, "Failed to open the file."},
    {2, "Failed to close the file."},
    {3, "Invalid file size."},
    {4, "Failed to read the file header."},
    {5, "Failed to read the file record."},
    {6, "Failed to read the file."},
    {7, "Failed to create a file mapping object for the specified file."},
    {8, "Failed to close the file mapping object."},
    {9, "Cannot map closed file."},
    {10, "Cannot map empty file."},
    {11, "Failed to map the view."},
    {12, "Failed to unmap the view."},
    {13, "Failed to copy the file."},
    {14, "Failed to move the file."},
    {15, "Failed to remove file."},
    {16, "Failed to replace file."},
    {17, "Failed to create the directory."},
    {18, "Failed to remove the directory."},
    {19, "Failed to set file attributes."},
    {20, "Failed to set valid data length."},
    {21, "Error writing file."},
    {22, "Failed to set the physical file size for the specified file to the current position of the file pointer."},
    {23, "Failed to flush the buffers of the specified file."},
    {24, "Failed to create a heap."},
    {25, "Failed to get process heap."},
    {26, "Failed to destroy the heap."},
    {27, "Failed to coalesce the heap."},
    {28, "Failed to allocate memory block."},
    {29, "Failed to free the block."},
    {30, "Attempt to free NULL."},
    {31, "Failed to get the size of the block."},
    {32, "Failed to get file time."},
    {33, "Failed to set file time."},
    {34, "Failed to find the file."},
    {35, "Failed to close search handle."},
    {36, "Unknown process ID."},
    {37, "Failed to create a process."},
    {38, "Failed to open the process."},
    {39, "Failed to close the process."},
    {40, "Wait failed."},
    {41, "Wait timeout."},
    {42, "Wait abandoned."},
    {43, "Failed to retrieve the priority class for the specified process."},
    {44, "Failed to set the priority class for the specified process."},
    {45, "Failed to retrieve the current value of the high-resolution performance counter."},
    {46, "Failed to retrieve the frequency of the high-resolution performance counter."},
    {47, "Failed to set system time."},
    {48, "Failed to create a thread."},
    {49, "Failed to close thread handle."},
    {50, "Failed to get thread priority."},
    {51, "Failed to set thread priority."},
    {52, "Failed to get thread priority boost."},
    {53, "Failed to get thread priority boost."},
    {54, "Failed to get thread time."},
    {55, "Failed to suspend the thread."},
    {56, "Failed to resume the thread."},
    {57, "Failed to create a semaphore."},
    {58, "Failed to open the semaphore."},
    {59, "Failed to close the semaphore."},
    {60, "Failed to release the semaphore."},
    {61, "Failed to create an event."},
    {62, "Failed to open the event."},
    {63, "Failed to close the event."},
    {64, "Failed to reset the event."},
    {65, "Failed to set the event."},
    {66, "Failed to pulse the event."},
    {67, "Failed to create a mutex."},
    {68, "Failed to open the mutex."},
    {69, "Failed to close the mutex."},
    {70, "Failed to release the mutex."},
    {71, "Failed to create a fiber."},
    {72, "Cannot switch to current fiber."},
    {73, "Failed to close the fiber."},
    {74, "Failed to shutdown the socket."},
    {75, "Failed to close the socket."},
    {76, "Failed to create a socket."},
    {77, "Invalid internet address."},
    {78, "Invalid port number."},
    {79, "Failed to send data."},
    {80, "Failed to receive data."},
    {81, "Failed to cleanup WinSock2."},
    {82, "Cannot initiate WinSock DLL."},
    {83, "Requested version is not supperted by WinSock DLL."},
    {84, "Failed to bind the socket."},
    {85, "Failed to accept the socket."},
    {86, "Failed to free environment strings."},
    {87, "Failed to find the specified environment variable."},
    {88, "Buffer is too small."},
    {89, "Failed to set the contents of the specified environment variable for the current process."},
    {90, "Failed to retrieve the shutdown parameters for the calling process."},
    {91, "Failed to set the shutdown parameters for the calling process."},
    {92, "Failed to create a snapshot."},
    {93, "Failed to close the snapshot."},
    {94, "Failed to get process entry."},
    {95, "Failed to get module entry."},
    {96, "Failed to lock the file."},
    {97, "Failed to unlock the file."},
    {98, "Failed to create or open a job."},
    {99, "Failed to open the job."},
    {100, "Failed to close the job."},
    {101, "Failed to terminate the job."},
    {102, "Failed to assign the process to the job."},
    {103, "Failed to load the executable module."},
    {104, "Failed to free the executable module."},
    {105, "Failed to get the module filename."},
    {106, "Failed to create the directory change notification."},
    {107, "Failed to close the directory change notification."},
    {108, "Directory change notification request failed."},
    {109, "Failed to close the search handle."},
    {-1, "Failed to retrieve file system attributes for the specified file/directory."},
    {-2, "Failed to receive."},
    {-3, "Failed to send."},
    {-998, "Invalid operation on closed object."},
    {-999, "Unsupported."},
};

// Takes the message from the platform layer, so the expected texts follow its wording instead of
// being spelled out in the tests.
std::string systemMessage(DWORD error) {
  std::string text;
  win32ErrorMessage(error, text);
  return text;
}

}  // namespace

TEST(ErrorText, EveryCodeHasItsSentence) {
  // Catches a row dropped or added by accident, which the loop over the table would not notice.
  ASSERT_EQ(sizeof(textTable) / sizeof(textTable[0]), 115u);
  for (const TextCase& c : textTable) EXPECT_STREQ(pfz::low::errorText(c.code), c.text) << c.code;
  // These values sit just outside the known codes: 110 follows 109, -4 follows -3, and -997 and
  // -1000 enclose -998 and -999. The last one is simply far away.
  for (int code : {110, -4, -997, -1000, 1000000}) EXPECT_STREQ(pfz::low::errorText(code), "Unknown error.") << code;
}

// Code 0 has a sentence in the table, yet the exception leaves out both that sentence and the
// newline.
TEST(RuntimeErrorTest, CodeZeroIsTheSystemMessageAlone) {
  SetLastError(ERROR_ACCESS_DENIED);
  pfz::low::runtime_error e(0);
  EXPECT_EQ(std::string(e.what()), systemMessage(ERROR_ACCESS_DENIED));
  EXPECT_EQ(e.code(), 0);
  EXPECT_EQ(e.systemError(), ERROR_ACCESS_DENIED);
}

// A code, the last error in force when the exception is made, and the first line expected of its
// text.
struct JoinCase {
  int code;
  DWORD error;
  const char* sentence;
};

class RuntimeErrorJoin : public ::testing::TestWithParam<JoinCase> {};

// Rebuilds the expected text from its parts. Code 1 with ERROR_ACCESS_DENIED gives "Failed to open
// the file.", a newline, then the system's text for that error.
TEST_P(RuntimeErrorJoin, SentenceNewlineMessage) {
  SetLastError(GetParam().error);
  pfz::low::runtime_error e(GetParam().code);
  EXPECT_EQ(std::string(e.what()), std::string(GetParam().sentence) + "\n" + systemMessage(GetParam().error));
}

// Codes 110 and -4 have no sentence and fall back to "Unknown error.", but the system message
// still follows. ERROR_SUCCESS is treated like the other errors: its message is appended too, not
// dropped because the number is zero.
INSTANTIATE_TEST_SUITE_P(Table, RuntimeErrorJoin,
                         ::testing::Values(JoinCase{1, ERROR_ACCESS_DENIED, "Failed to open the file."},
                                           JoinCase{53, ERROR_SUCCESS, "Failed to get thread priority boost."},
                                           JoinCase{110, ERROR_FILE_NOT_FOUND, "Unknown error."},
                                           JoinCase{-4, ERROR_INVALID_HANDLE, "Unknown error."},
                                           JoinCase{-998, ERROR_INVALID_HANDLE,
                                                    "Invalid operation on closed object."}));

// No system message exists for this error number, so a fallback text takes its place: alone for
// code 0, after the sentence and the newline for code 1.
TEST(RuntimeErrorTest, WithoutSystemMessageSaysUnknownException) {
  SetLastError(0xDEADu);
  pfz::low::runtime_error zero(0);
  EXPECT_STREQ(zero.what(), "Unknown exception");
  // Set again because making the first exception leaves the error of its failed lookup behind. The
  // second one would capture that error instead, and it may well have a message.
  SetLastError(0xDEADu);
  pfz::low::runtime_error one(1);
  EXPECT_STREQ(one.what(), "Failed to open the file.\nUnknown exception");
  EXPECT_FALSE(one.hasSystemMessage());
}

// what() is never called here, so the changed last error also shows that the message lookup does
// not wait for it.
TEST(RuntimeErrorTest, CapturesTheLastErrorBeforeItsOwnLookupChangesIt) {
  SetLastError(0xDEADu);
  pfz::low::runtime_error e(21);
  // Reading the last error after the lookup instead of before it would give ERROR_MR_MID_NOT_FOUND
  // here.
  EXPECT_EQ(e.systemError(), 0xDEADu);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);  // the failed message lookup changed it
}

TEST(RuntimeErrorTest, TextIsBuiltOnceAndCopiesKeepIt) {
  SetLastError(ERROR_DISK_FULL);
  pfz::low::runtime_error e(21);
  // The pointer stays usable while e lives and is unchanged, so the copies further down can be
  // compared with it.
  const char* first = e.what();
  EXPECT_EQ(e.what(), first);  // the same cached buffer
  pfz::low::runtime_error copy(e);
  // Compares the text and not the address, since a copy may hold a buffer of its own.
  EXPECT_STREQ(copy.what(), first);
  EXPECT_EQ(copy.systemError(), ERROR_DISK_FULL);
  try {
    // throw makes one more copy. Catching it by reference to std::exception avoids slicing, so
    // what() still answers with the full text.
    throw copy;
  } catch (const std::exception& caught) {
    EXPECT_STREQ(caught.what(), first);
  }
}
