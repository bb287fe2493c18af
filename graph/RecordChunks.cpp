#include "graph/RecordChunks.h"

#include <algorithm>
#include <cstring>

#include "platform/base/Processors.h"

namespace qk {

RecordChunking recordChunking;

unsigned recordChunkThreads() {
  return recordChunking.threads > 0 ? recordChunking.threads : usableProcessors();
}

std::size_t countLineEnds(const char* begin, const char* end) {
  using Block = unsigned char __attribute__((vector_size(16)));
  std::size_t lines = 0;
  const char* next = begin;
  // Each lane counts its line ends in a byte, added up every 255 blocks, before one can wrap.
  while (end - next >= 16) {
    const std::size_t blocks = std::min<std::size_t>(static_cast<std::size_t>(end - next) / 16, 255);
    const char* const stop = next + blocks * 16;
    Block sum = {};
    for (; next < stop; next += 16) {
      Block block;
      std::memcpy(&block, next, sizeof block);
      sum -= reinterpret_cast<Block>(block == '\n');
    }
    for (int lane = 0; lane < 16; ++lane) lines += sum[lane];
  }
  for (; next < end; ++next) lines += *next == '\n';
  return lines;
}

}  // namespace qk
