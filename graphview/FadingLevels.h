#pragma once
// The fading-levels value that switches automatic fading off, and its one test.
#include <cstdint>

namespace qk {

// Levels of 0xFFFFFFFF or more, -1 included, mean "no automatic fading".
constexpr std::uint64_t fadingOff = 0xFFFFFFFFu;

constexpr bool isFadingOff(std::uint64_t levels) { return levels >= fadingOff; }

}  // namespace qk
