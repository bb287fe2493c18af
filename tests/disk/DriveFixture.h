#pragma once
// Fixture drives: a temporary tree whose folders are mapped as drives through KESTRIX_DRIVES
// for the lifetime of the fixture.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/drives/Paths.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

class DriveFixture : public TempTree {
 public:
  DriveFixture() = default;
  ~DriveFixture() {
    env_.reset();
    resetDriveMapForTests();
  }

  // The host path of a tree-relative path ("" is the tree's root).
  std::string host(const std::string& relative) const { return relative.empty() ? path() : *this / relative; }

  // Maps each letter to a tree-relative folder (created when missing).
  void mapDrives(const std::vector<std::pair<char, std::string>>& drives) {
    std::string value;
    for (const auto& [letter, relative] : drives) {
      folder(relative);
      if (!value.empty()) value += ';';
      value += std::string(1, letter) + "=" + host(relative);
    }
    env_.reset();
    env_ = std::make_unique<ScopedEnv>("KESTRIX_DRIVES", value.c_str());
    resetDriveMapForTests();
  }

 private:
  std::unique_ptr<ScopedEnv> env_;
};
