#pragma once
// Heap blocks taken through operator new by this process so far (the bench executable replaces
// the global allocator to count them), and the dynamic_casts done at run time (it stands in for
// the runtime's cast function to count them; casts the compiler resolves itself are not seen).
#include <cstdint>

namespace bench {

uint64_t heapAllocations();
uint64_t dynamicCasts();

}  // namespace bench
