// The bench executable's dynamic_cast counter: every cast the compiler leaves to the runtime goes
// through __dynamic_cast, defined here to count and hand on to the C++ runtime's own.
#include "bench/alloc_count.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {

using CastFn = void* (*)(const void*, const abi::__class_type_info*, const abi::__class_type_info*, std::ptrdiff_t);

std::atomic<uint64_t> gDynamicCasts{0};

CastFn runtimeCast() {
  static const CastFn fn = [] {
    auto* f = reinterpret_cast<CastFn>(dlsym(RTLD_NEXT, "__dynamic_cast"));
    if (!f) {
      std::fputs("school_bench: the C++ runtime's __dynamic_cast was not found\n", stderr);
      std::abort();
    }
    return f;
  }();
  return fn;
}

}  // namespace

namespace bench {
uint64_t dynamicCasts() { return gDynamicCasts.load(std::memory_order_relaxed); }
}  // namespace bench

namespace __cxxabiv1 {
extern "C" void* __dynamic_cast(const void* src, const __class_type_info* srcType, const __class_type_info* dstType,
                                std::ptrdiff_t srcToDst) {
  gDynamicCasts.fetch_add(1, std::memory_order_relaxed);
  return runtimeCast()(src, srcType, dstType, srcToDst);
}
}  // namespace __cxxabiv1
