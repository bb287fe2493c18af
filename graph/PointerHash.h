#pragma once
// qk::PointerHash: the hash of the sets and maps keyed by element address. Elements are at
// least 16-byte aligned, so the four low bits carry nothing; the rest is mixed with Thomas
// Wang's 32-bit integer mix, computed in 64-bit arithmetic.
#include <cstddef>
#include <cstdint>

namespace qk {

struct PointerHash {
  std::size_t operator()(const void* address) const noexcept {
    std::uint64_t k = reinterpret_cast<std::uintptr_t>(address) >> 4;
    std::uint64_t h = (k << 15) + ~k;
    h ^= h >> 12;
    h *= 5;
    h ^= h >> 4;
    h *= 2057;
    h ^= h >> 16;
    return static_cast<std::size_t>(h);
  }
};

}  // namespace qk
