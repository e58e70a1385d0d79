#pragma once
// One fuzz target per reader of text the game did not write. A target file defines its entry with
//
//   SCHOOL_FUZZ_TARGET(name, maxBytes) { ... data, size ... return 0; }
//
// Built as a fuzzer (SCHOOL_FUZZ_MAIN, tests/fuzz/CMakeLists.txt) the entry is libFuzzer's; in the
// ordinary test build it is listed under `name`, and the corpus replay test runs every file of
// tests/fuzz/corpus/<name>/ through it. Inputs longer than maxBytes are refused before they reach
// the reader (libFuzzer keeps them out of the corpus), so no run times out on sheer size.
//
// check(ok, what) is the target's own invariant: in a fuzzer it prints `what` and aborts, so
// libFuzzer keeps the input as a crash; in the replay test it throws, and the test names the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

// The targets linked into this executable, by name (the replay build only).
inline std::map<std::string, Entry>& targets() {
  static std::map<std::string, Entry> all;
  return all;
}

struct Listed {
  Listed(const char* name, Entry entry) { targets()[name] = entry; }
};

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline void check(bool ok, const char* what) {
  if (ok) return;
#ifdef SCHOOL_FUZZ_MAIN
  std::fprintf(stderr, "fuzz: invariant broken: %s\n", what);
  std::abort();
#else
  throw Failure(what);
#endif
}

inline std::string_view text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz

#ifdef SCHOOL_FUZZ_MAIN
#define SCHOOL_FUZZ_TARGET(name, maxBytes)                                    \
  static int name##FuzzOne(const uint8_t* data, size_t size);                 \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {   \
    return size > (maxBytes) ? -1 : name##FuzzOne(data, size);                \
  }                                                                           \
  static int name##FuzzOne(const uint8_t* data, size_t size)
#else
#define SCHOOL_FUZZ_TARGET(name, maxBytes)                                    \
  static int name##FuzzOne(const uint8_t* data, size_t size);                 \
  static int name##FuzzBounded(const uint8_t* data, size_t size) {            \
    return size > (maxBytes) ? -1 : name##FuzzOne(data, size);                \
  }                                                                           \
  static const ::fuzz::Listed name##FuzzListed(#name, &name##FuzzBounded);    \
  static int name##FuzzOne(const uint8_t* data, size_t size)
#endif
