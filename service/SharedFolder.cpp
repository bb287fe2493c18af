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
  const bool found = SHGetSpecialFolderPathA(nullptr, common, CSIDL_COMMON_APPDATA, TRUE) != FALSE;
  // The service's folder walk: level by level, no link followed, each level trusted or refused.
  ServiceFolder folder;
  std::wstring why;
  if (found && folder.openSharedFolder(why)) return true;
  // Without the common folder (it could not be made) its name still says where.
  const std::string base = found ? std::string(common) : wideToUtf8(commonAppDataFolder());
  out << "Failed to create " << base << "\\Brelvox\\Shared\n";
  return false;
}

bool removeSharedMemory() {
  std::string host;
  return toHostPath(SharedMemory::backingFile("Brelvox.QEL"), host) && deleteUnmappedBlockFile(host);
}
