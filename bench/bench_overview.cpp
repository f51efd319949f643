// Overview figures at full scale: the overview for a new account state (what a sync costs; the
// mission list it counts is computed then too) and again for the same state (what each page poll
// and each watcher pass costs), the diagnostics report over a full-size app.log, and the backup of a
// data folder with a full account.
//
//   bench_overview [catalog folder]   (without one, a full-scale sample catalog is generated in a temp folder)

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "base/backup.h"
#include "lib/bench_folder.h"
#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "model/catalog.h"
#include "model/snapshot.h"
#include "receiver/merge.h"
#include "util/files.h"
#include "util/json.h"
#include "views/overview/overview.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

int main(int argc, char** argv) {
  auto bench = tools::full_scale_bench("overview", argc, argv);
  const fs::path tmp = bench.folder.root;
  const auto cat = data::catalog();

  tools::ModSim sim(tools::ModSimOptions::for_catalog(bench.options));
  Json base = receiver::empty_state();
  receiver::merge(base, receiver::as_records(sim.login_dump(5000)));
  const auto state = std::make_shared<const Json>(base);
  fmt::print("account: {} jobs, {} resources\n", base["records"]["job"].size(), base["records"]["resource"].size());

  auto t = Clock::now();
  Json view = data::overview(data::snapshot_for(state));
  fmt::print("overview first (building files, guide tables): {:.1f} ms\n", ms_since(t));

  std::vector<double> cold, warm;
  for (int i = 0; i < 20; ++i) {
    const data::Snapshot snap = data::snapshot_for(state);  // a new state identity: every cache misses
    t = Clock::now();
    view = data::overview(snap);
    cold.push_back(ms_since(t));
  }
  const data::Snapshot snap = data::snapshot_for(state);
  (void)data::overview(snap);
  for (int i = 0; i < 200; ++i) {
    t = Clock::now();
    view = data::overview(snap);
    warm.push_back(ms_since(t));
  }
  fmt::print("overview after a sync: median {:.2f} ms; same state (poll, watcher): median {:.3f} ms\n", median(cold),
             median(warm));

  // A log near the size at which it is rotated, one line in fifty an error.
  std::string log;
  for (int i = 0; log.size() < 5u * 1024 * 1024; ++i)
    log += fmt::format("2026-01-01 10:00:00,000 {} line {} of the log with some words in it\n",
                       i % 50 == 0 ? "Sync error" : "Dashboard", i);
  data::DiagnosticsFacts facts;
  facts.app_log = log;
  std::vector<double> diag;
  for (int i = 0; i < 10; ++i) {
    t = Clock::now();
    (void)data::diagnostics(snap, facts);
    diag.push_back(ms_since(t));
  }
  fmt::print("diagnostics over a {:.1f} MiB log: median {:.1f} ms\n", log.size() / 1048576.0, median(diag));

  const fs::path data_dir = tmp / "backup-data";
  fs::create_directories(data_dir);
  files::write_atomic(data_dir / "state.json", json::compact(base));
  files::write_atomic(data_dir / "sync_log.jsonl", std::string(4u * 1024 * 1024, 'x'));
  std::vector<double> zip_ms;
  size_t zip_size = 0;
  for (int i = 0; i < 5; ++i) {
    t = Clock::now();
    zip_size = backup::export_zip(data_dir).size();
    zip_ms.push_back(ms_since(t));
  }
  fmt::print("backup of {:.1f} MiB of files: {:.1f} MiB zip, median {:.1f} ms\n",
             (fs::file_size(data_dir / "state.json") + fs::file_size(data_dir / "sync_log.jsonl")) / 1048576.0,
             zip_size / 1048576.0, median(zip_ms));

  data::forget_catalog();
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
