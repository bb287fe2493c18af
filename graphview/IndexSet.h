#pragma once
// qk::IndexSet: a set of indices below a bound that lists its members in ascending order
// without comparing them: a byte per index and a byte per 64 indices, so that filling the
// set is plain stores and listing it skips the empty stretches 64 indices at a time (and
// runs of eight empty stretches at once). The cost of listing grows with the members, the
// stretches of 64 they fall into and the bound / 512.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qk {

class IndexSet {
 public:
  // An empty set for the indices below `bound`.
  void reset(std::size_t bound);
  // Writes memberships straight into the set: writer(index, member) makes the index a
  // member or not. Cheaper than a member function call per index, as the writer's pointers
  // stay in registers.
  class Writer {
   public:
    void operator()(std::uint32_t index, bool member) const {
      present_[index] = static_cast<std::uint8_t>(member);
      blocks_[index >> 6] = 1;
    }

   private:
    friend class IndexSet;
    Writer(std::uint8_t* present, std::uint8_t* blocks) : present_(present), blocks_(blocks) {}
    std::uint8_t* present_;
    std::uint8_t* blocks_;
  };
  Writer writer() { return Writer(present_.data(), blocks_.data()); }
  // Writes the members in ascending order to `out` and empties the set; answers how many.
  std::size_t drain(std::uint32_t* out);

 private:
  std::vector<std::uint8_t> present_;
  // Set for every block written to, member or not.
  std::vector<std::uint8_t> blocks_;
};

}  // namespace qk
