// Ships figures at full scale: the warp range of one ship once the tier lists are loaded, the ships view
// for a new account state (cold) and from cache, with a few counts that show the sample's shape.
//
//   bench_ships [catalog folder]   (without one, a full-scale sample catalog is generated in a temp folder)

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "base/paths.h"
#include "lib/bench_folder.h"
#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "model/account.h"
#include "model/catalog.h"
#include "receiver/merge.h"
#include "util/files.h"
#include "util/json.h"
#include "views/missions/whats_next.h"
#include "views/ships/ships.h"
#include "views/ships/warp.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

int main(int argc, char** argv) {
  auto bench = tools::full_scale_bench("ships", argc, argv);
  auto& folder = bench.folder;
  paths::Paths& paths = folder.paths;

  auto t = Clock::now();
  const auto cat = data::catalog();
  fmt::print("catalog built in {:.0f} ms: {} ships\n", ms_since(t), cat->ships.size());
  t = Clock::now();
  const auto details = data::ship_details(*cat);
  fmt::print("ship files: {} read in {:.0f} ms\n", details->size(), ms_since(t));

  tools::ModSim sim(tools::ModSimOptions::for_catalog(bench.options));
  Json state = receiver::empty_state();
  receiver::merge(state, receiver::as_records(sim.login_dump(5000)));

  std::vector<double> cold, cached, upstream, per_ship;
  std::shared_ptr<const Json> last;
  for (int round = 0; round < 15; ++round) {
    state["updated_at"] = fmt::format("2026-01-01T00:00:{:02}+00:00", round);
    files::write_atomic(paths.STATE_FILE, json::compact(state) + std::string(static_cast<size_t>(round), ' '));
    const data::Snapshot snap = data::take_snapshot();
    // What's next, which the view counts out-of-range missions from, is shared with the Missions tab.
    t = Clock::now();
    (void)data::whats_next(snap);
    upstream.push_back(ms_since(t));

    std::vector<const Json*> records;
    data::each_record(*snap.state, "ship", [&](const Json& r) { records.push_back(&r); });
    for (const Json* r : records) (void)warp::ship_warp(snap, *r);  // tier lists and research levels loaded
    t = Clock::now();
    for (const Json* r : records) (void)warp::ship_warp(snap, *r);
    if (!records.empty()) per_ship.push_back(ms_since(t) / static_cast<double>(records.size()));

    t = Clock::now();
    const auto view = data::ships(snap);
    cold.push_back(ms_since(t));
    for (int i = 0; i < 200; ++i) {
      t = Clock::now();
      const auto again = data::ships(snap);
      cached.push_back(ms_since(t));
      if (again != view) fmt::print("cache miss!\n");
    }
    last = view;
  }
  fmt::print("what's next it reads: median {:.1f} ms\n", median(upstream));
  fmt::print("ship_warp: median {:.3f} ms per ship (target 0.2 ms)\n", median(per_ship));
  fmt::print("ships view: cold median {:.1f} ms (max {:.1f}; target 15 ms); cached median {:.4f} ms (max {:.3f})\n",
             median(cold), *std::max_element(cold.begin(), cold.end()), median(cached),
             *std::max_element(cached.begin(), cached.end()));

  const Json& view = *last;
  size_t with_range = 0, research_rows = 0;
  for (const Json& r : view["owned"])
    if (r["warp"].is_object()) {
      with_range += r["warp"]["total"] != 0;
      research_rows += r["warp"]["research"].size();
    }
  fmt::print("sample: {} owned ({} with a range, {} warp research rows), {} unowned, counts {}, tier ready {}, "
             "maxed {}, best {}, out of range {}\n",
             view["owned"].size(), with_range, research_rows, view["unowned"].size(), json::compact(view["counts"]),
             json::compact(view["tier_ready"]), json::compact(view["maxed"]), json::compact(view["best_warp"]),
             json::compact(view["out_of_range"]));

  data::forget_catalog();
  std::error_code ec;
  fs::remove_all(folder.root, ec);
  return 0;
}
