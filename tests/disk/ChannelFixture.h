#pragma once
// A temporary system root holding the service's folders (ProgramData\Brelvox\Shared and the
// service data folder), for the shared block and the change files.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "disk/SharedMemory.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

class ChannelRoot {
 public:
  ChannelRoot() {
    tree_.folder("sysroot/ProgramData/Brelvox/Shared");
    tree_.folder("sysroot/ProgramData/Brelvox/Kestrix/Service");
  }
  std::string blockFile() const { return tree_ / "sysroot/ProgramData/Brelvox/Shared/Brelvox.QEL"; }
  std::string dataFolder() const { return tree_ / "sysroot/ProgramData/Brelvox/Kestrix/Service"; }
  std::wstring dataFolderWide() const {
    const std::string host = dataFolder();
    return std::wstring(host.begin(), host.end());
  }
  std::uintmax_t blockSize() const { return std::filesystem::file_size(blockFile()); }

 private:
  TempTree tree_;
  ScopedEnv sysroot_{"KESTRIX_SYSROOT", (tree_ / "sysroot").c_str()};
};
