#pragma once
// The process-wide throttles of the start-up scans' reports to the loading dialog (the
// initial scan and the cache load's scans of new drives): at most one pulse and one path
// text per "ScanProgressTimeout", whichever scan thread reports. The scans themselves are
// members of DiskScans (initialScan, startRootScan, createDiskGraph, scanLevel,
// setFolderFromFindData).
#include "disk/ProgressThrottle.h"

ProgressThrottle& startupPulseThrottle();
ProgressThrottle& startupTextThrottle();
