// The first page's views: the overview (Operations level and what the next one needs, key resources,
// running timers, counts), the faction warnings banner, the progress series for the history chart
// and the plain-text diagnostics report.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/catalog.h"
#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::data {

// `ops`, `xp`, `military_might`, `synced_at`, `counts`, `mission_counts`, `artifacts`, `next_ops`,
// `resources`, `jobs`, `catalog_version`. Not cached as a whole: each job's `remaining` is as of the
// snapshot's `now` (the mission list and the next level it uses keep their own caches).
Json overview(const Snapshot& snap);

// The Artifacts tile (`owned`, `total`, `ready`, `gallery`), or null when there is none to show.
Json _artifact_counts(const Snapshot& snap);

// The banner across every page: one entry per faction warning, `faction` followed by the warning's
// `level`, `kind` and `text`. Cached per snapshot key.
std::shared_ptr<const Json> alerts(const Snapshot& snap);

// The faction warnings the banner shows, in the factions view's order.
Json _faction_warnings(const Snapshot& snap);

// The history chart's series: `points` (each exactly `t`, `ops`, `mm`, `missions`, `research`,
// `officers`, `ships`, `art`, `art_levels`) for the snapshots of the last `days` days before the
// snapshot's `now` (any fraction; every snapshot when absent or 0), and `since` (the first point's `t`
// or null).
Json history_series(const Snapshot& snap, std::optional<double> days = std::nullopt);

// What the diagnostics report needs from outside the snapshot, gathered by its caller.
struct DiagnosticsFacts {
  bool packaged = false;
  std::string system;   // the OS and its version
  std::string runtime;  // the program's runtime, short name and version
  int receiver_port = 0;
  int dashboard_port = 0;
  std::optional<std::string> app_log;  // app.log's bytes; nothing when it can't be read
  // Texts that must never show in the report even when a log line quotes them (the sync token, the
  // user's home folder, the data folder); empty entries are ignored.
  std::vector<std::string> secrets;
};

// The report a player pastes into a bug report: versions and counts only, lines joined by "\n".
std::string diagnostics(const Snapshot& snap, const DiagnosticsFacts& facts);

// The lines of `log` that mention an error, for the report: each line holding "error" or "traceback"
// (any case), invalid UTF-8 replaced, cut to 200 characters; the last 10.
std::vector<std::string> _recent_errors(std::string_view log);

}  // namespace quenlow::data
