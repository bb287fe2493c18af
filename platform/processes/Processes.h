#pragma once
// Processes: the Toolhelp process snapshot (read from /proc) and CreateProcessW for the one
// command the program runs, "explorer " + a folder, which opens the folder with the desktop's
// opener (xdg-open) started directly, never through a shell.
#include <string>

#include "platform/base/Types.h"

constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;

// One process of a snapshot. szExeFile is the executable's base name with ".exe" appended.
struct PROCESSENTRY32W {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  std::uintptr_t th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  WCHAR szExeFile[MAX_PATH];
  // Not in Windows' structure: when the process started, in clock ticks after boot, so that
  // of two processes the earlier one can be told (Windows asks GetProcessTimes for it).
  ULONGLONG startTime;
};

// A snapshot of all processes (flags must hold TH32CS_SNAPPROCESS; processId is ignored).
// INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for other flags.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// The first and the next process of a snapshot. entry->dwSize must be at least
// sizeof(PROCESSENTRY32W) (else ERROR_BAD_LENGTH); FALSE with ERROR_NO_MORE_FILES at the end.
BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry);
BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry);

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

struct SECURITY_ATTRIBUTES;

// The start-up information of this process: all zero but its size.
void GetStartupInfoW(STARTUPINFOW* startupInfo);

// Runs commandLine when it is "explorer " (or "explorer.exe ") followed by a folder: the whole
// text after the first blank is the folder, unquoted; its host path becomes the single
// argument of the opener program, started with posix_spawnp. The process handle waits for the
// opener's end; the thread handle stands for the same process. Any other command (and an
// application name) fails with ERROR_FILE_NOT_FOUND, as does a missing opener program.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                    SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation);

// Starts the opener program with one argument; false with errno set when it cannot be started.
// The child is reaped whenever it ends; processHandle (optional) receives a waitable handle.
bool startOpener(const std::string& argument, HANDLE* processHandle = nullptr, DWORD* processId = nullptr);

// Starts the opener program with one argument and waits up to waitMs for it to end. exitCode
// receives its exit code (128 + the signal when a signal ended it), or -1 when it still runs
// after the wait (it is reaped whenever it ends). False with errno set when it cannot be started.
bool runOpener(const std::string& argument, DWORD waitMs, int& exitCode);

// The program that opens folders and files: "xdg-open" unless tests name another (empty
// restores it).
std::string openerProgram();
void setOpenerProgramForTests(const std::string& program);
