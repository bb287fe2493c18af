#pragma once
// Helpers shared by the XML records of vertices, edges and graphs.
#include <cstdint>

namespace qk {

// A number as the XML forms write it: the low 32 bits as a signed number
// (2147483648 becomes -2147483648).
inline int xmlInt(std::uint64_t id) { return static_cast<int>(static_cast<std::uint32_t>(id)); }

}  // namespace qk
