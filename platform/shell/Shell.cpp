#include "platform/shell/Shell.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/base/LastError.h"
#include "platform/base/Names.h"
#include "platform/drives/Paths.h"
#include "platform/processes/Processes.h"

namespace {

// How long "open" waits for the opener to tell whether it found an application; an opener
// still running then has started one.
constexpr DWORD openerWaitMs = 2000;

// The result for the opener's exit code: xdg-open exits 2 for a missing file, 3 when no
// application handles the file and 4 when the application failed. Any other failure is
// reported as "no application" too, so the caller says something rather than nothing.
int openerResult(int exitCode) {
  if (exitCode == 0 || exitCode == -1) return 42;
  return exitCode == 2 ? SE_ERR_FNF : SE_ERR_NOASSOC;
}

HINSTANCE result(int code) { return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code)); }

bool isAddress(std::wstring_view file) {
  return file.find(L"://") != std::wstring_view::npos || file.compare(0, 7, L"mailto:") == 0;
}

}  // namespace

HINSTANCE ShellExecuteW(void*, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR, int) {
  const std::wstring_view action = verb ? verb : L"open";
  if (action == L"runas") return result(SE_ERR_ACCESSDENIED);
  if ((action != L"open" && !action.empty()) || (parameters && *parameters)) return result(SE_ERR_NOASSOC);
  if (!file || !*file) return result(SE_ERR_FNF);
  std::string target;
  if (isAddress(file)) {
    target = wideNameToHost(file);
  } else {
    if (!toHostPath(file, target)) return result(SE_ERR_PNF);
    struct stat info;
    if (::stat(target.c_str(), &info) != 0) {
      setLastErrorForPath(errno, target);
      const DWORD error = GetLastError();
      return result(error == ERROR_FILE_NOT_FOUND ? SE_ERR_FNF
                                                  : (error == ERROR_PATH_NOT_FOUND ? SE_ERR_PNF : SE_ERR_ACCESSDENIED));
    }
  }
  int exitCode = 0;
  if (!runOpener(target, openerWaitMs, exitCode)) return result(SE_ERR_NOASSOC);
  return result(openerResult(exitCode));
}
