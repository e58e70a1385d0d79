#pragma once
// The game's one random generator: xoshiro128** (Blackman & Vigna), 32-bit output, state seeded
// from a 32-bit seed through splitmix32. Same seed, same sequence, on every machine.
#include <cstdint>

namespace eng {

class Random {
 public:
  explicit Random(uint32_t seed = 0) { setSeed(seed); }

  void setSeed(uint32_t seed);
  uint32_t nextU32();

  // Integer in a <= n < b; answers a when b <= a.
  int range(int a, int b);
  // Real between a and b, either bound included; works for a > b (then b <= x <= a).
  float range(float a, float b);
  // Real in [0, 1], both ends included.
  float value();

 private:
  uint32_t s_[4] = {};
};

// The current world's generator (see World::random()).
Random& random();

}  // namespace eng
