#include "graphview/IndexSet.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
}

std::size_t IndexSet::drain(std::uint32_t* out) {
  std::size_t count = 0;
  // Eight block marks at a time, and in a block eight index bytes at a time.
  for (std::size_t group = 0; group < blocks_.size(); group += 8) {
    const std::uint64_t marks = loadWord(&blocks_[group]);
    if (marks == 0) continue;
    std::memset(&blocks_[group], 0, 8);
    for (unsigned marked = packBits(marks); marked != 0; marked &= marked - 1) {
      const std::size_t block = group + static_cast<std::size_t>(__builtin_ctz(marked));
      std::uint8_t* const bytes = &present_[block * 64];
      std::uint64_t members = 0;
#if defined(__SSE2__)
      const __m128i zero = _mm_setzero_si128();
      for (unsigned part = 0; part < 4; ++part) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + part * 16));
        const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(sixteen, zero)));
        members |= static_cast<std::uint64_t>(bits) << (part * 16);
      }
      std::memset(bytes, 0, 64);
#else
      for (unsigned part = 0; part < 8; ++part) {
        const std::uint64_t word = loadWord(bytes + part * 8);
        if (word == 0) continue;
        members |= static_cast<std::uint64_t>(packBits(word)) << (part * 8);
        std::memset(bytes + part * 8, 0, 8);
      }
#endif
      const std::uint32_t base = static_cast<std::uint32_t>(block * 64);
      for (; members != 0; members &= members - 1)
        out[count++] = base + static_cast<std::uint32_t>(__builtin_ctzll(members));
    }
  }
  return count;
}

}  // namespace qk
