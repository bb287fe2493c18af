#include "service/SharedFolder.h"

#include <ostream>
#include <string>

#include "disk/SharedMemory.h"
#include "framework/TextConversion.h"
#include "platform/Environment.h"
#include "platform/Paths.h"
#include "platform/SharedBlockLock.h"
#include "platform/SpecialFolders.h"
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
