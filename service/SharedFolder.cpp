#include "service/SharedFolder.h"

#include <ostream>
#include <string>

#include "disk/SharedMemory.h"
#include "framework/TextConversion.h"
#include "platform/base/SharedBlockLock.h"
#include "platform/drives/Environment.h"
#include "platform/drives/Paths.h"
#include "platform/shell/SpecialFolders.h"
#include "service/ServiceFolders.h"

bool createSharedFolder(std::ostream& out) {
  char common[MAX_PATH] = {};
  SHGetSpecialFolderPathA(nullptr, common, CSIDL_COMMON_APPDATA, TRUE);  // made with its parents
  // The service's folder walk: level by level, no link followed, each level trusted or refused.
  ServiceFolder folder;
  std::wstring why;
  if (folder.openSharedFolder(why)) return true;
  out << "Failed to create " << folder.hostPath() << ": " << folder.failure() << "\n";
  return false;
}

bool removeSharedMemory() {
  std::string host;
  return toHostPath(SharedMemory::backingFile("Brelvox.QEL"), host) && deleteUnmappedBlockFile(host);
}
