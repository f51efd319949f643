// Station figures at full scale: the station view and the Ops path to the highest Operations level,
// for a simulated account. "First" includes loading the building files (and the guide's tables the
// shortfall help reads); "cold" is a view computed for a new account state with those loaded, which
// is what every sync costs.
//
//   bench_station [catalog folder]   (without one, a full-scale sample catalog is generated in a temp folder)

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "base/paths.h"
#include "lib/bench_folder.h"
#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "model/account.h"
#include "model/catalog.h"
#include "model/snapshot.h"
#include "receiver/merge.h"
#include "util/json.h"
#include "views/station/station.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

namespace {

struct Figures {
  double median = 0, max = 0;
};

Figures figures(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

}  // namespace

int main(int argc, char** argv) {
  auto bench = tools::full_scale_bench("station", argc, argv);
  auto& folder = bench.folder;
  const fs::path tmp = folder.root;
  const tools::CatalogGenOptions& options = bench.options;
  auto t = Clock::now();
  const auto cat = data::catalog();
  fmt::print("catalog: {} buildings, built in {:.0f} ms\n", cat->buildings.size(), ms_since(t));

  tools::ModSim sim(tools::ModSimOptions::for_catalog(options));
  Json base = receiver::empty_state();
  receiver::merge(base, receiver::as_records(sim.login_dump(5000)));
  // The account as synced for the station (some upgrades short of resources, so the guide's help is
  // asked); the same at Ops 10 for the path, so the path to the top is as long as it gets.
  const auto state = std::make_shared<const Json>(base);
  Json at_ten = base;
  at_ten["other"]["profile"] = Json{{"level", 10}};
  for (auto& [key, record] : at_ten["records"]["module"].items())
    record["level"] = std::min<int64_t>(record.value("level", 0), 10);
  const auto low = std::make_shared<const Json>(std::move(at_ten));
  fmt::print("account: {} building records, Ops {}\n", base["records"]["module"].size(), data::ops_level(base));

  t = Clock::now();
  const auto files = data::building_files(*cat);
  fmt::print("building files: {} loaded in {:.1f} ms\n", files->size(), ms_since(t));

  // Each run gets a snapshot of its own (a new state identity), so the station cache misses.
  t = Clock::now();
  auto view = data::station(data::snapshot_for(state));
  fmt::print("station first (guide tables built): {:.1f} ms, {} rows, {}\n", ms_since(t), (*view)["buildings"].size(),
             json::compact((*view)["counts"]));
  std::vector<double> cold;
  for (int i = 0; i < 30; ++i) {
    const data::Snapshot snap = data::snapshot_for(state);
    t = Clock::now();
    auto fresh = data::station(snap);
    cold.push_back(ms_since(t));
    view = std::move(fresh);
  }
  const Figures station = figures(cold);
  fmt::print("station cold: median {:.2f} ms, max {:.2f} ms (target 20 ms)\n", station.median, station.max);
  const data::Snapshot snap = data::snapshot_for(state);
  (void)data::station(snap);
  t = Clock::now();
  for (int i = 0; i < 1000; ++i) (void)data::station(snap);
  fmt::print("station cached: {:.4f} ms per call\n", ms_since(t) / 1000);

  std::vector<double> path_ms;
  Json path;
  for (int i = 0; i < 30; ++i) {
    const data::Snapshot s = data::snapshot_for(low);
    Json old = std::move(path);  // freed outside the timed part
    t = Clock::now();
    path = data::ops_path(s, 200);
    path_ms.push_back(ms_since(t));
  }
  const Figures ops = figures(path_ms);
  fmt::print("ops_path to the highest level ({}, from Ops {}): {} steps, {} resources; median {:.2f} ms, max {:.2f} ms "
             "(target 50 ms)\n",
             path["target"].get<int64_t>(), path["ops"].get<int64_t>(), path["steps"].size(), path["total_costs"].size(),
             ops.median, ops.max);

  data::forget_catalog();
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
