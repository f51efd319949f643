// Artifacts figures at full scale: the view for a new account state (cold), from cache, and one artifact's
// full entry, with a few counts that show the sample's shape.
//
//   bench_artifacts [catalog folder]   (without one, a full-scale sample catalog is generated in a temp folder)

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
#include "views/artifacts/artifacts.h"
#include "views/research/research.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

// Times the artifacts view by giving it fifteen account states in turn. A simulated login is
// merged into an empty state once; each round then restamps that state, writes it to the state
// file, takes a snapshot and times one first call, 200 repeats, a detail call for each artifact
// and power_from. The timings gather across the rounds in four vectors, and the last view is kept
// to print the sample's shape. The catalog is loaded before the rounds, so the cold figures leave
// that cost out.
int main(int argc, char** argv) {
  auto bench = tools::full_scale_bench("artifacts", argc, argv);
  auto& folder = bench.folder;
  paths::Paths& paths = folder.paths;

  auto t = Clock::now();
  const auto cat = data::catalog();
  (void)data::_research_details(*cat);  // the warm-up reads these before the first page
  fmt::print("catalog and research files loaded in {:.0f} ms\n", ms_since(t));

  tools::ModSim sim(tools::ModSimOptions::for_catalog(bench.options));
  Json state = receiver::empty_state();
  receiver::merge(state, receiver::as_records(sim.login_dump(5000)));

  std::vector<double> cold, cached, detail, power;
  std::shared_ptr<const Json> last;
  for (int round = 0; round < 15; ++round) {
    state["updated_at"] = fmt::format("2026-01-01T00:00:{:02}+00:00", round);
    // Round r adds r spaces after the JSON, which parsers skip. The stamps are all equally long,
    // so without the padding the file would keep one size from round to round; with it, round 3 is
    // three bytes longer than round 0.
    files::write_atomic(paths.STATE_FILE, json::compact(state) + std::string(static_cast<size_t>(round), ' '));
    const data::Snapshot snap = data::take_snapshot();
    t = Clock::now();
    const auto view = data::artifacts(snap);
    cold.push_back(ms_since(t));
    for (int i = 0; i < 200; ++i) {
      t = Clock::now();
      const auto again = data::artifacts(snap);
      cached.push_back(ms_since(t));
      // Both are shared pointers, so this compares addresses: an equal but rebuilt view would
      // still count as a miss.
      if (again != view) fmt::print("cache miss!\n");
    }
    for (const Json& a : (*view)["artifacts"]) {
      t = Clock::now();
      (void)data::artifact_detail(snap, a["id"].get<int64_t>());
      detail.push_back(ms_since(t));
    }
    t = Clock::now();
    (void)data::power_from(*cat, *snap.state);
    power.push_back(ms_since(t));
    last = view;
  }
  fmt::print("artifacts view: cold median {:.1f} ms (max {:.1f}; target 15 ms); cached median {:.4f} ms (target 1 ms)\n",
             median(cold), *std::max_element(cold.begin(), cold.end()), median(cached));
  // A view without artifacts leaves no detail timings, and max_element would then return end(),
  // which must not be dereferenced.
  if (!detail.empty())
    fmt::print("one artifact: median {:.3f} ms (max {:.3f}; target 1 ms)\n", median(detail),
               *std::max_element(detail.begin(), detail.end()));
  fmt::print("power_from: median {:.2f} ms\n", median(power));

  const Json& view = *last;
  fmt::print("sample: {} artifacts, summary {}, gallery level {} of {}, {} currencies, {} mastery, {} best power, {} "
             "token entries\n",
             view["artifacts"].size(), json::compact(view["summary"]), json::compact(view["gallery"]["level"]),
             json::compact(view["gallery"]["max"]), view["currencies"].size(), view["mastery"]["artifacts"].size(),
             view["best_power"].size(), view["token_plan"].size());

  data::forget_catalog();
  std::error_code ec;
  fs::remove_all(folder.root, ec);
  return 0;
}
