/*
 * Steps a 64-bit state by a fixed amount and scrambles it; whole numbers and fractions are both
 * drawn from that one stream.
 */
#include "lib/seeded_random.h"

namespace quenlow::tools {

uint64_t SeededRandom::next() {
  // splitmix64
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int64_t SeededRandom::range(int64_t lo, int64_t hi) {
  // An empty or single-value range returns lo without drawing, so the stream doesn't advance.
  if (hi <= lo) return lo;
  const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
  return lo + static_cast<int64_t>(next() % span);
}

double SeededRandom::unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

}  // namespace quenlow::tools
