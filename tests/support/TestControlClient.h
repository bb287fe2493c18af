#pragma once
// The test's side of the GUI program's control seam (KESTRIX_TEST_CONTROL): one command
// handed over in `folder`/command, its reply read from `folder`/reply.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "FileText.h"

// Hands the seam one command and waits for its reply; "no reply" after a minute.
inline std::string controlCommand(const std::filesystem::path& folder, const std::string& line) {
  namespace fs = std::filesystem;
  const fs::path reply = folder / "reply";
  fs::remove(reply);
  {
    std::ofstream(folder / "command.tmp") << line << "\n";
  }
  fs::rename(folder / "command.tmp", folder / "command");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(reply)) {
    if (std::chrono::steady_clock::now() > end) return "no reply";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return readFileText(reply.string());
}

// Waits until the selected drive's update scan has run and ended and its end has been
// handled; false when it has not within `limit`.
inline bool waitForScanEnd(const std::filesystem::path& folder, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (controlCommand(folder, "status") != "scan 1 0\n") {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  controlCommand(folder, "status");  // the seam handles pending events before it answers
  return true;
}
