// Mission guide figures at full scale: help lines for every mission's steps and resource help for
// every resource, for a simulated account; the first call (which builds the catalog-derived tables)
// against later ones.
//
//   bench_guide [catalog folder]   (without one, a full-scale sample catalog is generated in a temp folder)

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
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
#include "views/guide/guide.h"
#include "views/guide/guide_internal.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

namespace {

// Times the mission guide in three parts against one snapshot of a simulated account: steps for
// each mission, help for each resource, and research paths. The derived tables are first built on
// their own for a separate figure, and that copy later supplies a resource id by name. The mission
// and resource parts run twice, so the second pass shows the cost once caches are filled. Catalog,
// account file and snapshot must come in that order, since each later step reads what the earlier
// ones set up.
std::vector<int64_t> ids_of(const data::ItemTable& table) {
  std::vector<int64_t> out;
  // The result of as_int is dereferenced unchecked, so each item in the table must have an integer
  // id.
  for (const Json& item : table) out.push_back(*data::as_int(item["id"]));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  auto bench = tools::full_scale_bench("guide", argc, argv);
  auto& folder = bench.folder;
  const fs::path tmp = folder.root;
  paths::Paths& paths = folder.paths;
  const tools::CatalogGenOptions& options = bench.options;

  auto t = Clock::now();
  const auto cat = data::catalog();
  fmt::print("catalog: {} missions ({} with detail), {} resources, {} systems, built in {:.0f} ms\n",
             cat->missions.size(), cat->mission_detail.size(), cat->resources.size(), cat->systems.size(), ms_since(t));

  // A simulated account that matches the catalog.
  tools::ModSim sim(tools::ModSimOptions::for_catalog(options));
  Json state = receiver::empty_state();
  receiver::merge(state, receiver::as_records(sim.login_dump(5000)));
  files::write_atomic(paths.STATE_FILE, json::compact(state));
  // The empty object is the fallback for a category the login didn't bring, so its count prints as
  // 0.
  fmt::print("account: {} resource records, {} ship records, Ops {}\n", state["records"].value("resource", Json::object()).size(),
             state["records"].value("ship", Json::object()).size(), data::ops_level(state));

  t = Clock::now();
  // A copy for this bench alone. The tables that guide_steps reads are fetched through
  // guide::tables, so this build doesn't replace the first-call figure below.
  const guide::GuideTables standalone = guide::build_tables(*cat);
  fmt::print("derived tables alone: {:.1f} ms ({} hostiles, {} mined resources, {} rewarded resources)\n", ms_since(t),
             standalone.hostiles.size(), standalone.mines.size(), standalone.rewards.size());

  const std::vector<int64_t> missions = ids_of(cat->missions);
  const std::vector<int64_t> resources = ids_of(cat->resources);

  // guide_steps: the first call builds the process's tables; the rest only read them.
  t = Clock::now();
  // Taken inside the timed span, so the first-call figure includes reading the account state. The
  // later passes reuse this snapshot and don't pay for it again.
  const data::Snapshot snap = data::take_snapshot();
  Json first = guide::guide_steps(snap, missions.front());
  const double first_ms = ms_since(t);
  // Held until the passes are over, then compared with a fresh call: the same object means that no
  // guide_steps call caused a rebuild.
  const auto tables = guide::tables(*cat);
  size_t lines = 0, steps = 0;
  for (int pass = 1; pass <= 2; ++pass) {
    // Both totals restart with each pass; otherwise the second would report the sum of the two.
    lines = steps = 0;
    t = Clock::now();
    for (int64_t mid : missions) {
      const Json help = guide::guide_steps(snap, mid);
      steps += help.size();
      for (const Json& s : help) lines += s.size();
    }
    const double total = ms_since(t);
    fmt::print("guide_steps pass {}: {} missions, {} steps, {} lines in {:.0f} ms, {:.3f} ms per mission\n", pass,
               missions.size(), steps, lines, total, total / static_cast<double>(missions.size()));
  }
  fmt::print("guide_steps first call (tables built): {:.1f} ms; tables object unchanged after all calls: {}\n",
             first_ms, guide::tables(*cat) == tables ? "yes" : "no");

  // resource_help: node sizes are read from system files on first ask and kept for 64 resources.
  for (int pass = 1; pass <= 2; ++pass) {
    size_t tips = 0;
    double slowest = 0;
    t = Clock::now();
    for (int64_t rid : resources) {
      const auto one = Clock::now();
      const Json help = guide::resource_help(snap, rid, 1e6);
      slowest = std::max(slowest, ms_since(one));
      tips += help["tips"].size();
    }
    const double total = ms_since(t);
    fmt::print("resource_help pass {}: {} resources, {} tips in {:.0f} ms, {:.3f} ms per call (slowest {:.2f} ms)\n",
               pass, resources.size(), tips, total, total / static_cast<double>(resources.size()), slowest);
  }
  // The same resource asked again: its node sizes are cached.
  const int64_t parsteel = standalone.resource_ids.count("Parsteel") ? standalone.resource_ids.at("Parsteel") : 0;
  // An id of 0 means the catalog has no resource of that name, and the part is skipped.
  if (parsteel) {
    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
      t = Clock::now();
      (void)guide::resource_help(snap, parsteel, 1e9);
      times.push_back(ms_since(t));
    }
    std::sort(times.begin(), times.end());
    fmt::print("resource_help(Parsteel) repeated: first {:.2f} ms of the 50, median {:.3f} ms\n", times.back(), times[25]);
  }

  t = Clock::now();
  const Json path = guide::research_path(snap, "Rapid Ascension", true);
  // A result that isn't an object has no steps to count, so it prints as 0.
  fmt::print("research_path(Rapid Ascension, with help): {:.2f} ms, {} steps\n", ms_since(t),
             path.is_object() ? path["steps"].size() : 0);
  std::vector<double> paths_ms;
  for (int64_t rid : ids_of(cat->research)) {
    t = Clock::now();
    (void)guide::research_path(snap, rid, true);
    paths_ms.push_back(ms_since(t));
  }
  // Sorting puts the median at the middle index and the slowest at the back. Both reads need at
  // least one research in the catalog.
  std::sort(paths_ms.begin(), paths_ms.end());
  fmt::print("research_path for all {} research: median {:.3f} ms, max {:.2f} ms\n", paths_ms.size(),
             paths_ms[paths_ms.size() / 2], paths_ms.back());

  data::forget_catalog();
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
