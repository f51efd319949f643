// Completion figures at full scale: the first build (with the mission list and the per-catalog facts
// under it), a cold rebuild after a sync (the mission list rebuilt too, and alone), the cached
// answer, what's next on top of it, and the bucket sizes of the sample account.
//
//   bench_completion [catalog folder]   (without one, a full-scale sample catalog is generated in a temp folder)
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/paths.h"
#include "lib/bench_folder.h"
#include "lib/catalog_gen.h"
#include "model/catalog.h"
#include "util/files.h"
#include "util/json.h"
#include "views/missions/completion.h"
#include "views/missions/missions.h"
#include "views/missions/whats_next.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

namespace {

void print_range(const char* what, const std::vector<double>& v, const char* target) {
  fmt::print("{}: median {:.1f} ms (min {:.1f}, max {:.1f}){}\n", what, median(v), *std::min_element(v.begin(), v.end()),
             *std::max_element(v.begin(), v.end()), target);
}

}  // namespace

int main(int argc, char** argv) {
  auto bench = tools::full_scale_bench("completion", argc, argv);
  auto& folder = bench.folder;
  const fs::path tmp = folder.root;
  paths::Paths& paths = folder.paths;
  const tools::CatalogGenOptions& options = bench.options;
  const auto ids = tools::catalog_ids(options).missions;
  tools::write_mission_state(paths.STATE_FILE, ids, ids.size() * 2 / 5, 0);
  const auto cat = data::catalog();
  fmt::print("catalog: {} missions\n", cat->missions.size());

  auto t = Clock::now();
  auto result = data::completion(data::take_snapshot());
  fmt::print("first completion (with the mission list and per-catalog facts): {:.1f} ms, {} KB as JSON\n", ms_since(t),
             json::compact(*result).size() / 1024);
  std::string sizes;
  for (const auto& [bucket, n] : (*result)["counts"].items()) sizes += fmt::format(" {} {}", bucket, n.get<int64_t>());
  fmt::print("buckets:{}; achievable {}, {}%\n", sizes, (*result)["achievable"].get<int64_t>(),
             (*result)["pct"].get<double>());

  // Cold: every sync changes state.json, so the next call rebuilds, the mission list under it too.
  std::vector<double> cold, list_only, alone;
  for (int i = 1; i <= 15; ++i) {
    tools::write_mission_state(paths.STATE_FILE, ids, ids.size() * 2 / 5 + static_cast<size_t>(i), i);
    t = Clock::now();
    result = data::completion(data::take_snapshot());
    cold.push_back(ms_since(t));
  }
  for (int i = 1; i <= 15; ++i) {
    tools::write_mission_state(paths.STATE_FILE, ids, ids.size() / 3 + static_cast<size_t>(i), 20 + i);
    t = Clock::now();
    const data::Snapshot snap = data::take_snapshot();
    data::mission_list(snap);
    list_only.push_back(ms_since(t));
    t = Clock::now();
    const Json fresh = data::_completion(snap, data::completion_inputs(snap));
    alone.push_back(ms_since(t));
  }
  print_range("cold completion after a sync (with the mission list)", cold, " (target <= 100 ms)");
  print_range("  of which the mission list", list_only, "");
  print_range("  _completion over a cached list", alone, "");

  constexpr int kCached = 5000;
  data::completion(data::take_snapshot());
  t = Clock::now();
  for (int i = 0; i < kCached; ++i) result = data::completion(data::take_snapshot());
  fmt::print("snapshot + cached completion: {:.1f} us per call (target <= 1 ms)\n", ms_since(t) * 1000.0 / kCached);

  // What's next builds on completion for what each mission opens.
  std::vector<double> next_cold;
  for (int i = 1; i <= 10; ++i) {
    tools::write_mission_state(paths.STATE_FILE, ids, ids.size() * 2 / 5 + static_cast<size_t>(i), 40 + i);
    t = Clock::now();
    data::whats_next(data::take_snapshot());
    next_cold.push_back(ms_since(t));
  }
  print_range("cold whats_next after a sync (with completion)", next_cold, " (target <= 100 ms)");

  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
