// A small deterministic random source for fixture generators: the same seed gives the same data
// on every platform (std::uniform_int_distribution is not portable across standard libraries).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quenlow::tools {

class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}

  uint64_t next();
  // A whole number in [lo, hi].
  int64_t range(int64_t lo, int64_t hi);
  // A number in [0, 1).
  double unit();
  bool chance(double p) { return unit() < p; }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(range(0, static_cast<int64_t>(items.size()) - 1))];
  }

 private:
  uint64_t state_;
};

}  // namespace quenlow::tools
