// The progress history at full scale: filling it from full-size sync logs (three rotated logs of about 20 MiB
// and the live one), reading back 20,000 snapshots for the chart, and a recorder pass with nothing to record.

#include <algorithm>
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
#include "model/history_file.h"
#include "model/snapshot.h"
#include "receiver/merge.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/json.h"
#include "views/history/history.h"
#include "views/overview/overview.h"
#include "watcher/history.h"

namespace fs = std::filesystem;
using namespace quenlow;
using Clock = std::chrono::steady_clock;
using tools::median;
using tools::ms_since;

namespace {

// Feeds the progress history from two sources and times each stage. Generated sync logs go through
// backfill first; the history that makes is then replaced with 20,000 copies of one snapshot at
// half-hour steps, which the chart reads are timed on. Last come 200 recorder passes with a state
// whose sync stamp matches the one the snapshots were made from, so none should record. The
// simulator and the log clock run on across the files, which makes the order of writing matter.
std::string iso(int64_t t) { return clock::iso_utc(clock::SystemTime(std::chrono::seconds(t))); }

}  // namespace

int main(int argc, char** argv) {
  auto bench = tools::full_scale_bench("history", argc, argv);
  auto& folder = bench.folder;
  const paths::Paths& paths = folder.paths;
  const auto cat = data::catalog();

  // The logs: a login, then small batches every few minutes, until each file holds about 20 MiB.
  tools::ModSim sim(tools::ModSimOptions::for_catalog(bench.options));
  int64_t t = 1'780'000'000;
  size_t lines = 0;
  uintmax_t total = 0;
  // Writes the oldest log first: files 3, 2 and 1, then the live one at n = 0. The time t is never
  // reset, so each file carries on four minutes after the last line of the one before.
  for (int n = 3; n >= 0; --n) {
    const fs::path file = n ? paths.DATA / fmt::format("sync_log.{}.jsonl", n) : paths.SYNC_LOG;
    std::ofstream out(file, std::ios::binary);
    uintmax_t size = 0;
    bool first = n == 3;
    while (size < 20u * 1024 * 1024) {
      // Just the first line of the oldest log is a full login; the rest, in the later files too,
      // are batches that build on it.
      const Json payload = first ? sim.login_dump(5000) : sim.incremental(200);
      first = false;
      const std::string line =
          json::compact(Json{{"received_at", iso(t)}, {"path", "/"}, {"prime", nullptr}, {"payload", payload}}) + "\n";
      out << line;
      size += line.size();
      t += 240;
      ++lines;
    }
    total += size;
  }
  auto start = Clock::now();
  const size_t written = history::backfill(*cat);
  fmt::print("backfill: {} lines, {:.0f} MiB of logs, {} snapshots in {:.0f} ms (target 3000 ms)\n", lines,
             static_cast<double>(total) / (1024 * 1024), written, ms_since(start));

  // 20,000 snapshots, then the chart's read of them.
  const fs::path history = paths.DATA / "history.jsonl";
  fs::remove(history);
  {
    Json state = receiver::empty_state();
    receiver::merge(state, receiver::as_records(sim.login_dump(5000)));
    state["updated_at"] = "2026-01-01T00:00:00+00:00";
    const Json snap = data::progress_snapshot(*cat, state, 0);
    std::ofstream out(history, std::ios::binary);
    for (int i = 0; i < 20000; ++i) {
      Json s = snap;
      // This sum is done in int before it is stored. The last one is 1,700,000,000 + 19,999 *
      // 1,800 = 1,735,998,200, which fits; from about 248,600 snapshots on it would overflow.
      s["t"] = 1'700'000'000 + i * 1800;
      out << json::compact(s) << "\n";
    }
  }
  start = Clock::now();
  const auto list = data::history_snapshots();
  const double read_ms = ms_since(start);
  // Taken between the two timed spans, so the cold figure is the file read plus the series,
  // without the snapshot.
  data::Snapshot snap = data::take_snapshot();
  start = Clock::now();
  const Json series = data::history_series(snap);
  fmt::print("history_series over {} snapshots: cold {:.1f} ms (file {:.1f} ms + series {:.1f} ms; target 20 ms)\n",
             list->size(), read_ms + ms_since(start), read_ms, ms_since(start));
  std::vector<double> warm;
  for (int i = 0; i < 20; ++i) {
    start = Clock::now();
    (void)data::history_series(data::take_snapshot(), 7);
    warm.push_back(ms_since(start));
  }
  fmt::print("history_series for 7 days, warm: median {:.2f} ms\n", median(warm));

  // A pass with nothing to record: the state's sync is the last snapshot's.
  history::forget();
  Json state = receiver::empty_state();
  state["updated_at"] = "2026-01-01T00:00:00+00:00";
  std::vector<double> idle;
  for (int i = 0; i < 200; ++i) {
    start = Clock::now();
    // The local path named history doesn't hide the namespace here, because a name before :: is
    // looked up only among namespaces and types.
    if (history::maybe_record(*cat, state, 1'800'000'000)) fmt::print("recorded!\n");
    idle.push_back(ms_since(start));
  }
  fmt::print("maybe_record with nothing to record: median {:.3f} ms (first {:.3f}; target 1 ms)\n", median(idle), idle[0]);

  data::forget_catalog();
  std::error_code ec;
  fs::remove_all(folder.root, ec);
  return 0;
}
