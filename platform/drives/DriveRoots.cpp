#include "platform/drives/DriveRoots.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/drives/Paths.h"

namespace {

struct Cache {
  std::mutex mutex;
  std::vector<std::string> hostRoots;  // the map the identities were taken from
  std::shared_ptr<const std::vector<std::pair<dev_t, ino_t>>> roots;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

bool sameRoots(const std::vector<DriveMapEntry>& map, const std::vector<std::string>& hostRoots) {
  return map.size() == hostRoots.size() &&
         std::equal(map.begin(), map.end(), hostRoots.begin(),
                    [](const DriveMapEntry& entry, const std::string& root) { return entry.hostRoot == root; });
}

}  // namespace

bool DriveRoots::isDriveRoot(dev_t device, ino_t inode) const {
  if (!roots_) return false;
  for (const auto& root : *roots_)
    if (root.first == device && root.second == inode) return true;
  return false;
}

DriveRoots currentDriveRoots() {
  // Each thread keeps its own copy for the map it last saw: a scan asks on every worker once
  // per folder, and the shared copy's lock and use count would be met by all of them.
  struct Kept {
    std::uint64_t generation = 0;
    DriveRoots roots;
  };
  thread_local Kept kept;
  const std::uint64_t generation = driveMapGeneration();
  if (kept.generation == generation) return kept.roots;
  const std::vector<DriveMapEntry>& map = driveMap();
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.roots || !sameRoots(map, c.hostRoots)) {
    auto roots = std::make_shared<std::vector<std::pair<dev_t, ino_t>>>();
    c.hostRoots.clear();
    for (const DriveMapEntry& entry : map) {
      c.hostRoots.push_back(entry.hostRoot);
      struct stat info;
      if (::stat(entry.hostRoot.c_str(), &info) == 0) roots->emplace_back(info.st_dev, info.st_ino);
    }
    c.roots = std::move(roots);
  }
  kept.roots.roots_ = std::make_shared<const std::vector<std::pair<dev_t, ino_t>>>(*c.roots);
  kept.generation = generation;
  return kept.roots;
}
