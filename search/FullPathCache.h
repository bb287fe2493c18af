#pragma once
// The folders' FullPath cache (readFullPath, cachedFullPath) lives with the disk-graph path
// helpers, so the lists below the searches share its lock.
#include "disk/DiskPaths.h"
