#pragma once
// Runs a check in a forked child that, when this process is root, first becomes the ordinary
// account "nobody" (uid and gid 65534), so checks of refused access run as root too: root reads
// every file, another account does not. As a normal user the child keeps the user's account,
// which is refused the same way. The child runs no test macros: the check returns a code the
// parent compares, and the child ends with _exit so nothing of the parent's is torn down twice.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace otheraccount {

constexpr uid_t nobody = 65534;

// The check's return value (0 to 255), or -1 when the child did not end normally; 254 when the
// child could not give up root.
inline int run(const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
      ::_exit(254);
    }
    ::_exit(check() & 0xff);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Lets every account enter `folder` and the folders above it up to `top` (a test's temporary
// folder, made 0700 by mkdtemp), so the other account reaches the item the check is about.
inline void openToOthers(const std::string& top, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec, ignored);
    if (p == fs::path(top) || p == p.parent_path()) break;
  }
}

}  // namespace otheraccount
