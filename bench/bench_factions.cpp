// The factions view at full scale with a month of progress history (a snapshot every half hour) and the
// mission list it reads already built.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "base/paths.h"
#include "lib/bench_folder.h"
#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "model/catalog.h"
#include "model/snapshot.h"
#include "receiver/merge.h"
#include "util/files.h"
#include "util/json.h"
#include "views/factions/factions.h"
#include "views/history/history.h"
#include "views/missions/missions.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

// Builds one simulated account, writes it as the current state, and derives from it a history file
// of near-identical snapshots that differ only in their time. Thirty rounds then take a snapshot,
// build the mission list off the clock and time the factions view alone. The history has to be on
// disk before the first round.
int main(int argc, char** argv) {
  auto bench = tools::full_scale_bench("factions", argc, argv);
  const paths::Paths& paths = bench.folder.paths;
  const auto cat = data::catalog();
  tools::ModSim sim(tools::ModSimOptions::for_catalog(bench.options));
  Json state = receiver::empty_state();
  receiver::merge(state, receiver::as_records(sim.login_dump(5000)));
  state["updated_at"] = "2026-01-01T00:00:00+00:00";
  files::write_atomic(paths.STATE_FILE, json::compact(state));

  const int64_t now = data::take_snapshot().now;
  {
    const Json base = data::progress_snapshot(*cat, state, now);
    // The enclosing block closes this stream, which flushes the last lines before the view reads
    // the file.
    std::ofstream out(paths.DATA / "history.jsonl", std::ios::binary);
    // Counts down so that the times rise through the file: i = 1488 is 31 days before now, and i =
    // 1 is half an hour before it.
    for (int i = 31 * 48; i > 0; --i) {
      Json s = base;
      s["t"] = now - i * 1800;
      out << json::compact(s) << "\n";
    }
  }
  std::vector<double> times;
  size_t rows = 0;
  for (int i = 0; i < 30; ++i) {
    const data::Snapshot snap = data::take_snapshot();
    (void)data::mission_list(snap);
    const auto t = Clock::now();
    rows = data::factions(snap).size();
    times.push_back(ms_since(t));
  }
  fmt::print("factions view with a month of history: median {:.2f} ms (target 15 ms), {} factions\n", median(times),
             rows);
  data::forget_catalog();
  std::error_code ec;
  fs::remove_all(bench.folder.root, ec);
  return 0;
}
