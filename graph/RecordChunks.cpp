#include "graph/RecordChunks.h"

#include "platform/base/Processors.h"

namespace qk {

RecordChunking recordChunking;

unsigned recordChunkThreads() {
  return recordChunking.threads > 0 ? recordChunking.threads : usableProcessors();
}

}  // namespace qk
