#pragma once
// The processors this process may use: the processors of its affinity mask (taskset, a
// cpuset), fewer when its cgroup (v2) limits its processor time. Every thread count of the
// programs comes from here, through the emulated NUMBER_OF_PROCESSORS or directly.
#include <string>

// The usable processor count, at least 1.
unsigned usableProcessors();

// The cgroup's limit as a processor count: the "cpu.max" quota over its period, rounded up
// and at least 1, of the process's own cgroup (its "0::" line of /proc/self/cgroup) or of the
// nearest limiting parent, the smallest where several limit; 0 when none does ("max", no
// file, no cgroup v2). The files are read below `root` ("" for the host).
unsigned cgroupProcessorLimit(const std::string& root);
