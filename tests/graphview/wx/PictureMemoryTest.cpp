// The pictures' memory: blocks of every size, over many chunks, freed and taken again in a
// random order, never overlap, and each keeps what was written into it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "graphview/wx/PictureMemory.h"

namespace qk::test {
namespace {

// Byte i of a block marked m holds (m + i) % 256: the bytes from `pattern` at offset m.
const std::vector<unsigned char> pattern = [] {
  std::vector<unsigned char> bytes(PictureMemory::maxPooledSize + 4256);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  return bytes;
}();

struct Block {
  unsigned char* at;
  std::size_t bytes;
  unsigned char mark;
  bool intact() const { return std::memcmp(at, pattern.data() + mark, bytes) == 0; }
};

TEST(PictureMemory, BlocksNeverOverlapAndKeepTheirBytes) {
  std::mt19937 random(3);
  // Mostly label-sized blocks, some beyond the pooled sizes; about 40 MB live at most, so
  // the chunks' rests go to the free lists many times.
  std::uniform_int_distribution<std::size_t> small(1, 3000), any(1, PictureMemory::maxPooledSize + 4000);
  std::vector<Block> live;
  for (int round = 0; round < 40000; ++round) {
    if (!live.empty() && random() % 3 == 0) {
      const std::size_t k = random() % live.size();
      ASSERT_TRUE(live[k].intact()) << "block of " << live[k].bytes << " bytes changed";
      PictureMemory::deallocate(live[k].at, live[k].bytes);
      live[k] = live.back();
      live.pop_back();
      continue;
    }
    const std::size_t bytes = round % 10 == 0 ? any(random) : small(random);
    Block block{static_cast<unsigned char*>(PictureMemory::allocate(bytes)), bytes,
                static_cast<unsigned char>(random())};
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block.at) % alignof(std::max_align_t), 0u);
    std::memcpy(block.at, pattern.data() + block.mark, bytes);
    live.push_back(block);
  }
  for (const Block& block : live) {
    EXPECT_TRUE(block.intact()) << "block of " << block.bytes << " bytes changed";
    PictureMemory::deallocate(block.at, block.bytes);
  }
}

}  // namespace
}  // namespace qk::test
