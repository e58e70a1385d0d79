#pragma once
// Heap blocks taken through operator new by this process so far (the bench executable replaces
// the global allocator to count them).
#include <cstdint>

namespace bench {

uint64_t heapAllocations();

}  // namespace bench
