#pragma once
// The test's side of the GUI program's control seam (KESTRIX_TEST_CONTROL): one command
// handed over in `folder`/command, its reply read from `folder`/reply.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "FileText.h"
#include "WaitFor.h"

// Hands the seam one command and waits for its reply; "no reply" after a minute, or as soon as
// `running` (when given) says the program has ended.
inline std::string controlCommand(const std::filesystem::path& folder, const std::string& line,
                                  const std::function<bool()>& running = nullptr) {
  namespace fs = std::filesystem;
  const fs::path reply = folder / "reply";
  fs::remove(reply);
  {
    std::ofstream(folder / "command.tmp") << line << "\n";
  }
  fs::rename(folder / "command.tmp", folder / "command");
  if (!waitFor([&] { return fs::exists(reply) || (running && !running()); }, std::chrono::seconds(60)) ||
      !fs::exists(reply))
    return "no reply";
  return readFileText(reply.string());
}

// Waits until the selected drive's update scan has run and ended and its end has been
// handled (the seam answers "scan 1 0" only then); false when it has not within `limit`.
inline bool waitForScanEnd(const std::filesystem::path& folder, std::chrono::seconds limit) {
  return waitFor([&] { return controlCommand(folder, "status") == "scan 1 0\n"; }, limit,
                 std::chrono::milliseconds(100));
}
