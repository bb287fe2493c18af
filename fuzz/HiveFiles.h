#pragma once
// Hive files of the fuzz targets that read settings: a temporary home, configuration folder
// and system root of this process (in /dev/shm when it exists, removed at exit), and the
// input written as a hive file, replaced each time so the registry reads it anew.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry/Registry.h"

class HiveFiles {
 public:
  HiveFiles() {
    std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/kestrix-fuzz-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    setenv("HOME", folder_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    setenv("KESTRIX_SYSROOT", (folder_ + "/root").c_str(), 1);
    std::filesystem::create_directories(folder_ + "/config/Brelvox");
    std::filesystem::create_directories(folder_ + "/root");
  }
  ~HiveFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Replaces the hive file of `root` by the bytes (a new file: the registry's cache sees it).
  void write(RegistryRoot root, const std::string& bytes) const {
    const std::string path = registryHivePath(root);
    const std::string temporary = path + ".new";
    std::ofstream(temporary, std::ios::binary | std::ios::trunc) << bytes;
    std::rename(temporary.c_str(), path.c_str());
  }
  void remove(RegistryRoot root) const {
    std::error_code ignored;
    std::filesystem::remove(registryHivePath(root), ignored);
    std::filesystem::remove(registryHivePath(root) + ".damaged", ignored);
  }

 private:
  std::string folder_;
};
