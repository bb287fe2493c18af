#pragma once
// SHFileOperationW: deleting, recycling and moving files and folders as the Windows shell
// does for the program, and the hook through which the shell's questions reach the user.
//
// Every source and the move's destination are reached from their drive's root without
// following links or crossing mounts. Refused with ERROR_ACCESS_DENIED, nothing touched: an
// empty or relative path, a drive's root, a mount point or another drive's root, and a source
// with such a folder anywhere below it. A source or destination under a link or a mount gives
// ERROR_PATH_NOT_FOUND. Nothing at a source: ERROR_FILE_NOT_FOUND. There is no progress window.
#include <functional>
#include <string>

#include "platform/base/Types.h"

using FILEOP_FLAGS = WORD;

constexpr UINT FO_MOVE = 0x1;
constexpr UINT FO_COPY = 0x2;
constexpr UINT FO_DELETE = 0x3;
constexpr UINT FO_RENAME = 0x4;

constexpr FILEOP_FLAGS FOF_SILENT = 0x4;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x10;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x40;

struct SHFILEOPSTRUCTW {
  void* hwnd;
  UINT wFunc;
  LPCWSTR pFrom;  // one or more paths, each ended by a zero, the list by a second zero
  LPCWSTR pTo;    // the destination folder of a move (zero-terminated)
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;  // set when the user answered No (or nobody could be asked)
  LPVOID hNameMappings;
  LPCWSTR lpszProgressTitle;
};

// Asks a Yes/No question (text, caption); true for Yes. permanentDelete is set when Yes deletes
// for good (not to the trash), so that the box can make No its default answer.
using ShellConfirmHook =
    std::function<bool(const std::wstring& text, const std::wstring& caption, bool permanentDelete)>;

// Installs the hook that asks the shell's questions (an empty one removes it). Without a hook
// every question counts as answered No.
void setShellConfirmHook(ShellConfirmHook hook);

// Asks through the installed hook; false when there is none.
bool askShellConfirmation(const std::wstring& text, const std::wstring& caption, bool permanentDelete);

// FO_DELETE: each source is removed (a link itself, never its target; a folder depth first,
// never entering another volume), or with FOF_ALLOWUNDO moved to the desktop trash, where the
// file manager restores it; an item no trash takes fails with its error and is not deleted.
// Without FOF_NOCONFIRMATION the hook is asked first for each item.
// FO_MOVE: each source is renamed into the folder pTo under its own name, never replacing:
// ERROR_ALREADY_EXISTS when the name is taken there (the source's own place included),
// ERROR_NOT_SAME_DEVICE across file systems, a non-zero error for a destination inside the
// source. FOF_SILENT is accepted (nothing is shown anyway).
// Returns 0 when done, 0 with fAnyOperationsAborted set when a question was answered No,
// else the Windows error of the first failure (what was done before stays done). Other
// operations fail with ERROR_INVALID_PARAMETER.
int SHFileOperationW(SHFILEOPSTRUCTW* operation);
