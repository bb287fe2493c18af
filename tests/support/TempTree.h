#pragma once
// A temporary folder (TempDir) with helpers that build fixture trees in it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/TempDir.h"

class TempTree {
 public:
  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& relative) const { return path() + "/" + relative; }

  // Creates a folder or a file below the root, with the folders above it.
  void folder(const std::string& relative) const { std::filesystem::create_directories(*this / relative); }
  void file(const std::string& relative, const std::string& content = std::string()) const {
    const std::filesystem::path file(*this / relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  void link(const std::string& relative, const std::string& target) const {
    if (::symlink(target.c_str(), (*this / relative).c_str()) != 0) throw std::runtime_error("symlink failed");
  }

 private:
  TempDir dir_;
};
