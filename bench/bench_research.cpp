// Research figures at full scale: reading the research files (the warm-up's step), building the
// view for a new account state (cold) and answering it from cache, and one project in full.
//
//   bench_research [catalog folder]   (without one, a full-scale sample catalog is generated in a temp folder)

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
#include "views/research/research.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

// Times the research code in stages that share one catalog, one scratch folder and one clock
// variable, restarted before each measured call. The catalog, research files and texts are loaded
// first, so their cost is reported apart from the view's. A simulated login is then merged into an
// account state, which each round writes to the state file and reads back as a snapshot. The last
// stages reuse the final round's state to time encoding and single projects.
int main(int argc, char** argv) {
  auto bench = tools::full_scale_bench("research", argc, argv);
  auto& folder = bench.folder;
  paths::Paths& paths = folder.paths;
  const tools::CatalogGenOptions& options = bench.options;
  auto t = Clock::now();
  const auto cat = data::catalog();
  fmt::print("catalog built in {:.0f} ms: {} research projects\n", ms_since(t), cat->research.size());

  t = Clock::now();
  const auto details = data::_research_details(*cat);
  // Kept in a variable because the clock restarts for the texts before both figures are printed
  // together.
  const double load_ms = ms_since(t);
  t = Clock::now();
  (void)data::_tree_names(*cat);
  fmt::print("warm-up: {} research files read in {:.0f} ms; texts in {:.1f} ms\n", details->size(), load_ms, ms_since(t));

  tools::ModSim sim(tools::ModSimOptions::for_catalog(options));
  Json state = receiver::empty_state();
  receiver::merge(state, receiver::as_records(sim.login_dump(5000)));
  // Taken once, so repeated calls differ in neither snapshot nor time.
  const double now = static_cast<double>(sim.now());

  // Cold: each round is a new account state (as after a sync), so the view is built again.
  std::vector<double> cold, cached;
  size_t nodes = 0, suggested = 0;
  for (int round = 0; round < 15; ++round) {
    state["updated_at"] = fmt::format("2026-01-01T00:00:{:02}+00:00", round);
    // The two-digit round keeps the JSON the same length, so the trailing spaces, which JSON
    // ignores, make each round's file one byte longer: round 3 adds three.
    files::write_atomic(paths.STATE_FILE, json::compact(state) + std::string(static_cast<size_t>(round), ' '));
    const data::Snapshot snap = data::take_snapshot();
    // Started after the snapshot is taken, so writing and reading the state stay out of the cold
    // figure.
    t = Clock::now();
    const auto view = data::research(snap, now);
    cold.push_back(ms_since(t));
    nodes = (*view)["nodes"].size();
    suggested = (*view)["recommended"].size();
    for (int i = 0; i < 200; ++i) {
      t = Clock::now();
      const auto again = data::research(snap, now);
      cached.push_back(ms_since(t));
      // Compares the returned pointers, not the JSON, so an equal view that was built again still
      // counts as a miss.
      if (again != view) fmt::print("cache miss!\n");
    }
  }
  fmt::print("research view: {} nodes, {} suggested; cold median {:.1f} ms (max {:.1f}); cached median {:.4f} ms (max {:.3f})\n",
             nodes, suggested, median(cold), *std::max_element(cold.begin(), cold.end()), median(cached),
             *std::max_element(cached.begin(), cached.end()));

  const data::Snapshot snap = data::take_snapshot();
  // Copied out before the clock starts, leaving only the encoding in the figure.
  const Json encoded_view = *data::research(snap, now);
  t = Clock::now();
  const std::string body = json::compact(encoded_view);
  fmt::print("encoding the view: {:.1f} ms, {:.0f} KB\n", ms_since(t), static_cast<double>(body.size()) / 1024);

  std::vector<double> project;
  for (const Json& item : cat->research) {
    t = Clock::now();
    (void)data::research_project(snap, item["id"].get<int64_t>(), now);
    project.push_back(ms_since(t));
    // Caps the run at the catalog's first 300 projects.
    if (project.size() >= 300) break;
  }
  fmt::print("one project in full: median {:.2f} ms, max {:.2f} ms (first call indexes what each project opens)\n",
             median(project), *std::max_element(project.begin(), project.end()));

  data::forget_catalog();
  std::error_code ec;
  // With an error code passed, a failed delete doesn't throw and the run still ends with 0.
  fs::remove_all(folder.root, ec);
  return 0;
}
