#pragma once
// qk::IndexSet: a set of indices below a bound that lists its members in ascending order
// without comparing them: a byte per index and a byte per 64 indices, so that filling the
// set is plain stores and listing it skips the empty stretches 64 indices at a time. The
// cost of listing grows with the members and with the stretches of 64 they fall into.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qk {

class IndexSet {
 public:
  // An empty set for the indices below `bound`.
  void reset(std::size_t bound);
  // Adds `count` indices (below the bound).
  void insert(const std::uint32_t* indices, std::size_t count);
  // Writes the members in ascending order to `out` and empties the set; answers how many.
  std::size_t drain(std::uint32_t* out);

 private:
  std::vector<std::uint8_t> present_;
  std::vector<std::uint8_t> blocks_;
  std::uint32_t low_ = UINT32_MAX, high_ = 0;
};

}  // namespace qk
