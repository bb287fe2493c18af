#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qk {

// Hands the C library's free heap pages back to the system after a large build (a load, a
// full scan) has freed its buffers and its threads' temporaries, which would otherwise stay
// resident beside the graph. Only whole free pages go back, so nothing in use moves.
inline void releaseFreeHeap() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace qk
