#include "engine/core/random.h"

namespace eng {
namespace {

uint32_t splitmix32(uint32_t& x) {
  uint32_t z = (x += 0x9E3779B9u);
  z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
  z = (z ^ (z >> 13)) * 0xC2B2AE35u;
  return z ^ (z >> 16);
}

uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void Random::setSeed(uint32_t seed) {
  uint32_t x = seed;
  for (auto& word : s_) word = splitmix32(x);
}

uint32_t Random::nextU32() {
  const uint32_t result = rotl(s_[1] * 5, 7) * 9;
  const uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 11);
  return result;
}

int Random::range(int a, int b) {
  if (b <= a) return a;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  // Lemire's multiply-and-reject: unbiased without a division in the common case.
  uint64_t m = static_cast<uint64_t>(nextU32()) * span;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < span) {
    const uint32_t threshold = static_cast<uint32_t>((0x100000000ull - span) % span);
    while (low < threshold) {
      m = static_cast<uint64_t>(nextU32()) * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(a + static_cast<int64_t>(m >> 32));
}

float Random::value() {
  // 24 random bits over 2^24 - 1 steps, so both 0 and 1 can come.
  return static_cast<float>(nextU32() >> 8) * (1.0f / 16777215.0f);
}

float Random::range(float a, float b) {
  const float x = a + (b - a) * value();
  // Rounding in the multiply can step just past the far bound; keep it inside.
  const float lo = a < b ? a : b, hi = a < b ? b : a;
  return x < lo ? lo : (x > hi ? hi : x);
}

}  // namespace eng
