#pragma once
// Events, waits, critical sections, threads, sleeps and the debugger.
#include <pthread.h>

#include <cstdint>

#include "platform/base/Types.h"

struct SECURITY_ATTRIBUTES;

// An event; name must be null (named events do not exist here: ERROR_NOT_SUPPORTED).
// Returns null with the last error set on failure.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// WAIT_OBJECT_0 when signalled (an auto-reset event is reset by the wait), WAIT_TIMEOUT,
// WAIT_ABANDONED, or WAIT_FAILED with the last error set (ERROR_INVALID_HANDLE for a bad handle).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// A recursive lock, as the system's critical section.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

constexpr DWORD CREATE_SUSPENDED = 0x00000004u;
constexpr DWORD STILL_ACTIVE = 259;

// Starts fn(arg) on a new thread as the C run time does: stackSize 0 takes the default,
// initFlag CREATE_SUSPENDED holds it until ResumeThread. The handle is waitable and stays
// valid after the thread ended, until CloseHandle. Returns 0 with the last error set on failure.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*fn)(void*), void* arg,
                              unsigned initFlag, unsigned* threadId);
// The previous suspend count, or 0xFFFFFFFF with the last error set.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then its result.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// A number that names the calling thread for the life of the process (never 0).
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Sleeps ms milliseconds (INFINITE: for ever; 0 yields).
void Sleep(DWORD milliseconds);

// True when a debugger is attached to the process (a tracer in /proc/self/status).
BOOL IsDebuggerPresent();
// Breaks into the debugger when one is attached; otherwise does nothing.
void DebugBreak();
