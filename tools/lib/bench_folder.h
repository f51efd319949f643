// The temporary folders a benchmark runs in: its own data folder (state, settings, and the catalog
// unless one is given) and an empty app folder, made the process's paths.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/paths.h"
#include "lib/catalog_gen.h"

namespace quenlow::tools {

struct BenchFolder {
  std::filesystem::path root;  // remove it at the end
  paths::Paths paths;       // already in use
};

// `catalog`: an existing catalog folder to read, or empty for root/data/catalog.
BenchFolder use_bench_folder(const std::string& name, const std::filesystem::path& catalog = {});

// The full-scale sample catalog the benchmarks measure: the catalog folder given as the program's
// first argument, or one generated into a new bench folder (and the time that took printed).
struct FullScaleBench {
  BenchFolder folder;
  CatalogGenOptions options{CatalogScale::full, 1, "1"};
};
FullScaleBench full_scale_bench(const std::string& name, int argc, char** argv);

using BenchClock = std::chrono::steady_clock;
inline double ms_since(BenchClock::time_point t) {
  return std::chrono::duration<double, std::milli>(BenchClock::now() - t).count();
}
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// An account at Ops 30 that finished the first `done` of `ids` and has the next five in its log,
// written to `file`; `salt` changes its time and size so every write is a new state.
void write_mission_state(const std::filesystem::path& file, const std::vector<int64_t>& ids, size_t done, int salt);

}  // namespace quenlow::tools
