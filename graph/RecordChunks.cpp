#include "graph/RecordChunks.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace qk {

RecordChunking recordChunking;

unsigned recordChunkThreads() {
  if (recordChunking.threads > 0) return recordChunking.threads;
  unsigned processors = 0;
#if defined(__linux__)
  // The processors this process may run on (taskset narrows them), not all the machine's.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) processors = static_cast<unsigned>(CPU_COUNT(&set));
#endif
  if (processors == 0) processors = std::thread::hardware_concurrency();
  return std::max(processors, 1u);
}

}  // namespace qk
