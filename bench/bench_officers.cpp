// Officers figures at full scale: reading the officer files (the warm-up's step), building the view for a
// new account state (cold) and answering it from cache, with a few counts that show the sample's shape.
//
//   bench_officers [catalog folder]   (without one, a full-scale sample catalog is generated in a temp folder)

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "base/paths.h"
#include "lib/bench_folder.h"
#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "model/catalog.h"
#include "receiver/merge.h"
#include "util/files.h"
#include "util/json.h"
#include "views/missions/missions.h"
#include "views/officers/officers.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

int main(int argc, char** argv) {
  // The shipped shard sources, so the credit plan's steps carry them as in the app.
  const fs::path shipped = paths::compute(paths::process_inputs()).APP_DIR / "dashboard" / "shard_sources.json";
  auto bench = tools::full_scale_bench("officers", argc, argv);
  auto& folder = bench.folder;
  paths::Paths& paths = folder.paths;
  std::error_code ec;
  fs::copy_file(shipped, paths.APP_DIR / "dashboard" / "shard_sources.json", ec);

  auto t = Clock::now();
  const auto cat = data::catalog();
  fmt::print("catalog built in {:.0f} ms: {} officers\n", ms_since(t), cat->officers.size());

  t = Clock::now();
  const auto details = data::_officer_details(*cat);
  const double load_ms = ms_since(t);
  t = Clock::now();
  const auto texts = data::_officer_ability_text(*cat);
  fmt::print("warm-up: {} officer files read in {:.0f} ms (target 300 ms); {} ability texts in {:.1f} ms\n",
             details->size(), load_ms, texts->size(), ms_since(t));

  tools::ModSim sim(tools::ModSimOptions::for_catalog(bench.options));
  Json state = receiver::empty_state();
  receiver::merge(state, receiver::as_records(sim.login_dump(5000)));

  // Cold: each round is a new account state (as after a sync), so the view is built again.
  std::vector<double> cold, cached, missions;
  std::shared_ptr<const Json> last;
  for (int round = 0; round < 15; ++round) {
    state["updated_at"] = fmt::format("2026-01-01T00:00:{:02}+00:00", round);
    files::write_atomic(paths.STATE_FILE, json::compact(state) + std::string(static_cast<size_t>(round), ' '));
    const data::Snapshot snap = data::take_snapshot();
    // The mission list it reads is shared with the other views and timed on its own.
    t = Clock::now();
    (void)data::mission_list(snap);
    missions.push_back(ms_since(t));
    t = Clock::now();
    const auto view = data::officers(snap);
    cold.push_back(ms_since(t));
    for (int i = 0; i < 200; ++i) {
      t = Clock::now();
      const auto again = data::officers(snap);
      cached.push_back(ms_since(t));
      if (again != view) fmt::print("cache miss!\n");
    }
    last = view;
  }
  fmt::print("mission list it reads: median {:.1f} ms\n", median(missions));
  fmt::print("officers view: cold median {:.1f} ms (max {:.1f}; target 25 ms); cached median {:.4f} ms (max {:.3f})\n",
             median(cold), *std::max_element(cold.begin(), cold.end()), median(cached),
             *std::max_element(cached.begin(), cached.end()));

  const Json& view = *last;
  t = Clock::now();
  const std::string body = json::compact(view);
  fmt::print("encoding the view: {:.1f} ms, {:.0f} KB\n", ms_since(t), static_cast<double>(body.size()) / 1024);

  size_t nicknames = 0, without_file = 0, shard_rows = 0, steps = 0;
  for (const Json& r : view["officers"]) {
    nicknames += r["aka"].is_string();
    without_file += !details->count(r["id"].get<int64_t>());
    shard_rows += !r["shard_missions"].empty() || r["shard_missions_done"] != 0;
  }
  for (const Json& c : view["credits"]) steps += c["steps"].size();
  size_t crew_members = 0;
  for (const Json& c : view["crews"])
    for (const Json& m : c["members"]) crew_members += m["found"].get<bool>();
  fmt::print("sample: counts {}; {} nicknames, {} officers without a file, {} with shard missions, {} of 12 crew "
             "officers found, {} credit plans with {} steps\n",
             json::compact(view["counts"]), nicknames, without_file, shard_rows, crew_members, view["credits"].size(),
             steps);

  data::forget_catalog();
  fs::remove_all(folder.root, ec);
  return 0;
}
