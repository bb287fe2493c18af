#pragma once
// Sets how sections are cut into chunks (qk::recordChunking) for the life of the scope.
#include "graph/RecordChunks.h"

namespace qk::test {

class ChunkingScope {
 public:
  explicit ChunkingScope(const RecordChunking& settings) : kept_(recordChunking) { recordChunking = settings; }
  ~ChunkingScope() { recordChunking = kept_; }
  ChunkingScope(const ChunkingScope&) = delete;
  ChunkingScope& operator=(const ChunkingScope&) = delete;

 private:
  RecordChunking kept_;
};

}  // namespace qk::test
