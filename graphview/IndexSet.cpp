#include "graphview/IndexSet.h"

#include <cstring>

namespace qk {

namespace {

// Eight bytes from `bytes`, the first one lowest.
std::uint64_t loadWord(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// Eight bytes of 0 or 1, the first one lowest, as eight bits: the product gathers byte k's
// bit at bit 56 + k with no carries between the partial products.
unsigned packBits(std::uint64_t word) { return static_cast<unsigned>((word * 0x0102040810204080ULL) >> 56); }

}  // namespace

void IndexSet::reset(std::size_t bound) {
  const std::size_t blocks = (bound + 63) / 64;
  present_.assign(blocks * 64, 0);
  // Room for reading the block bytes eight at a time.
  blocks_.assign((blocks + 7) / 8 * 8, 0);
  low_ = UINT32_MAX;
  high_ = 0;
}

void IndexSet::insert(const std::uint32_t* indices, std::size_t count) {
  std::uint8_t* const present = present_.data();
  std::uint8_t* const blocks = blocks_.data();
  std::uint32_t low = low_, high = high_;
  for (std::size_t c = 0; c < count; ++c) {
    const std::uint32_t index = indices[c];
    present[index] = 1;
    blocks[index >> 6] = 1;
    low = index < low ? index : low;
    high = index > high ? index : high;
  }
  low_ = low;
  high_ = high;
}

std::size_t IndexSet::drain(std::uint32_t* out) {
  std::size_t count = 0;
  if (low_ > high_) return 0;
  const std::size_t last = high_ >> 6;
  for (std::size_t block = low_ >> 6; block <= last; ++block) {
    if ((block & 7) == 0 && loadWord(&blocks_[block]) == 0) {
      block += 7;
      continue;
    }
    if (blocks_[block] == 0) continue;
    blocks_[block] = 0;
    std::uint8_t* const bytes = &present_[block * 64];
    std::uint64_t members = 0;
    for (unsigned part = 0; part < 8; ++part) {
      const std::uint64_t word = loadWord(bytes + part * 8);
      if (word == 0) continue;
      members |= static_cast<std::uint64_t>(packBits(word)) << (part * 8);
      std::memset(bytes + part * 8, 0, 8);
    }
    const std::uint32_t base = static_cast<std::uint32_t>(block * 64);
    for (; members != 0; members &= members - 1)
      out[count++] = base + static_cast<std::uint32_t>(__builtin_ctzll(members));
  }
  low_ = UINT32_MAX;
  high_ = 0;
  return count;
}

}  // namespace qk
