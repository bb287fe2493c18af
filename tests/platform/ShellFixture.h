#pragma once
// A drive "C:" on a temporary folder for the shell operations' tests, the confirmation hook
// recorded, and a tmpfs mounted on a folder when this process may mount.
#include <sys/mount.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/drives/Paths.h"
#include "platform/shell/ShellFileOperations.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

enum class Answer { none, yes, no };

class ShellFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    setShellConfirmHook(nullptr);
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    env_.reset();
    resetDriveMapForTests();
  }
  // Maps C: to tree/drive, plus `more` entries ("D=/host/folder").
  void mapDrives(const std::string& more = std::string()) {
    env_.reset();
    const std::string value = "C=" + (tree_ / "drive") + (more.empty() ? "" : ";" + more);
    env_ = std::make_unique<ScopedEnv>("KESTRIX_DRIVES", value.c_str());
    resetDriveMapForTests();
  }
  // Mounts a tmpfs on tree/relative (created); false when mounting is not permitted.
  bool mountAt(const std::string& relative) {
    tree_.folder(relative);
    if (::mount("none", (tree_ / relative).c_str(), "tmpfs", 0, nullptr) != 0) return false;
    mounts_.push_back(tree_ / relative);
    return true;
  }
  void answer(Answer a) {
    questions_.clear();
    if (a == Answer::none) {
      setShellConfirmHook(nullptr);
      return;
    }
    permanent_.clear();
    setShellConfirmHook([this, a](const std::wstring& text, const std::wstring& caption, bool permanentDelete) {
      questions_.push_back(caption + L": " + text);
      permanent_.push_back(permanentDelete);
      return a == Answer::yes;
    });
  }
  bool exists(const std::string& relative) const {
    struct stat st;
    return ::lstat((tree_ / relative).c_str(), &st) == 0;
  }
  static std::wstring doubleZero(const std::wstring& path) { return path + L'\0'; }

  TempTree tree_;
  std::unique_ptr<ScopedEnv> env_;
  std::vector<std::string> mounts_;
  std::vector<std::wstring> questions_;
  std::vector<bool> permanent_;  // per question: whether Yes deletes for good
};
