#include "graph/RecordChunks.h"

#include "platform/Processors.h"

namespace qk {

RecordChunking recordChunking;

unsigned recordChunkThreads() {
  return recordChunking.threads > 0 ? recordChunking.threads : usableProcessors();
}

}  // namespace qk
