/*
 * Checks handles, events, critical sections, threads and sleeping through their Windows-style
 * calls, by return value, wait code and last error. Waits that should fail or time out use a zero
 * or short timeout so that they return; INFINITE is kept for waits that another thread is due to
 * end. Values written by a std::thread are read after its join, which orders the write before the
 * read.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/base/Sync.h"

TEST(Handles, CloseRefusesNullInvalidAndClosedHandles) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(CloseHandle(event));
  // The closed handle's old value is tried alongside the two special ones. Clearing the last error
  // on each pass keeps one pass's code from satisfying the next.
  for (HANDLE bad : {event, HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Handles, ObjectWithoutWaitFailsTheWait) {
  // A live handle to an object with nothing to wait on: the wait gives the same error as a bad
  // handle, yet it closes normally.
  HANDLE plain = makeHandle(new KernelObject);
  EXPECT_EQ(WaitForSingleObject(plain, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(plain));  // not an event
  EXPECT_TRUE(CloseHandle(plain));
}

TEST(Events, ManualResetStaysSignalledAutoResetReleasesOneWait) {
  HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE automatic = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_TIMEOUT);

  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(automatic));
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  // The successful wait above used up the signal, so this second one times out.
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
  CloseHandle(manual);
  CloseHandle(automatic);
}

TEST(Events, NamedEventsAreRefused) {
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, L"Global\\x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Events, WakesWaiterOnAnotherThread) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  DWORD result = WAIT_FAILED;
  std::thread waiter([&] { result = WaitForSingleObject(event, INFINITE); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // most likely waiting by now; a set before is taken too
  SetEvent(event);
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  CloseHandle(event);
}

TEST(CriticalSections, AreRecursiveAndExclusive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  BOOL otherGot = TRUE;
  // Tried from another thread, because the owner's own try would succeed. otherGot starts TRUE, so
  // the FALSE must come from the call.
  std::thread([&] { otherGot = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(otherGot);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  // Two enters needed two leaves before another thread could get in. The section is left on the
  // thread that entered it, before it is deleted.
  std::thread([&] {
    otherGot = TryEnterCriticalSection(&section);
    if (otherGot) LeaveCriticalSection(&section);
  }).join();
  EXPECT_TRUE(otherGot);
  DeleteCriticalSection(&section);
}

namespace {
// Goes through an integer as wide as a pointer before narrowing, so the 42 passed as the argument
// comes back as exit code 42.
unsigned returnArgument(void* arg) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(arg)); }
}  // namespace

TEST(Threads, SuspendedThreadRunsAfterResumeAndStaysWaitable) {
  unsigned id = 0;
  auto handle = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 64 * 1024, returnArgument, reinterpret_cast<void*>(42), CREATE_SUSPENDED, &id));
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_EQ(WaitForSingleObject(handle, 20), WAIT_TIMEOUT);
  ASSERT_TRUE(GetExitCodeThread(handle, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // The result is the suspend count from before the call: 1 for a thread created suspended, and 0
  // in the later call, when nothing is suspended.
  EXPECT_EQ(ResumeThread(handle), 1u);
  EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));  // time that must pass: the end lies back
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);  // ended long ago: still signalled
  ASSERT_TRUE(GetExitCodeThread(handle, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(ResumeThread(handle), 0u);
  EXPECT_TRUE(CloseHandle(handle));
}

namespace {
unsigned sleepBriefly(void*) {
  Sleep(30);  // the thread's work: it runs a while
  return 1;
}
}  // namespace

TEST(Threads, HandleClosedWhileTheThreadRuns) {
  auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, sleepBriefly, nullptr, 0, nullptr));
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(CloseHandle(handle));
  // 60 ms against the thread's 30, so it normally ends within this test.
  Sleep(60);  // the thread ends after its handle is gone, touching only what it shares
}

TEST(Threads, IdsAreStablePerThread) {
  DWORD mine = GetCurrentThreadId();
  EXPECT_EQ(GetCurrentThreadId(), mine);
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
}

TEST(Debugger, BreakWithoutDebuggerDoesNothing) {
  if (IsDebuggerPresent()) GTEST_SKIP() << "running under a debugger";
  DebugBreak();  // would end the test with SIGTRAP if it trapped
  SUCCEED();
}

TEST(SleepTest, SleepsAtLeastTheTime) {
  // A steady clock, so a change of the system time cannot distort the measured span.
  auto start = std::chrono::steady_clock::now();
  Sleep(15);  // the call under test
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
  Sleep(0);
}
