// The overview, the warnings banner, the history series and the diagnostics report.
#include "views/overview/overview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "views/artifacts/artifacts.h"
#include "views/factions/factions.h"
#include "model/names.h"
#include "model/tables.h"
#include "util/text.h"
#include "views/overview/jobs.h"
#include "views/missions/missions.h"
#include "views/station/station.h"
#include "views/view_cache.h"

namespace quenlow::data {

using json::field;

namespace {

Json number_or_null(const Json& value) { return value.is_number() ? value : Json(nullptr); }

const Json& records_of(const Json& state, const char* type) { return field(field(state, "records"), type); }

// Counts the members of the record object; a type that is absent or has another shape counts as 0.
int64_t record_count(const Json& state, const char* type) {
  const Json& records = records_of(state, type);
  return records.is_object() ? static_cast<int64_t>(records.size()) : 0;
}

// Works in two passes: the records are gathered by resource name, then KEY_RESOURCES is walked, so
// the output follows that table's order. A key resource without a record is left out rather than
// shown as 0.
Json key_resources(const Snapshot& snap) {
  // Name -> (amount as synced, resource id); a later record of the same name wins.
  std::unordered_map<std::string, std::pair<Json, int64_t>> by_name;
  const Json& records = records_of(*snap.state, "resource");
  if (records.is_object()) {
    for (const auto& [key, r] : records.items()) {
      if (!r.is_object()) continue;
      const auto rid = as_int(field(r, "rid"));
      if (!rid) continue;
      by_name[resource_name(snap.cat(), *rid)] = {field(r, "amount"), *rid};
    }
  }
  Json out = Json::array();
  for (std::string_view name : KEY_RESOURCES) {
    auto it = by_name.find(std::string(name));
    if (it == by_name.end()) continue;
    // The catalog may not know the id, in which case the resource is still listed, with a null
    // `art`.
    const Json* item = snap.cat().resources.find(it->second.second);
    Json art = item ? field(*item, "art_id") : Json(nullptr);
    out.push_back(Json{{"name", name}, {"amount", it->second.first}, {"art", std::move(art)}});
  }
  return out;
}

Json counts_of(const Snapshot& snap, const Json& mission_counts) {
  const Json& state = *snap.state;
  // A status that is missing or not a number becomes 0, so both mission tiles always hold a
  // number.
  auto mission_count = [&](const char* status) {
    const Json& n = field(mission_counts, status);
    return n.is_number() ? n : Json(0);
  };
  Json counts = Json::object();
  counts["officers"] = record_count(state, "officer");
  counts["ships"] = record_count(state, "ship");
  counts["buildings"] = record_count(state, "module");
  counts["research"] = record_count(state, "research");
  counts["missions_done"] = mission_count("completed");
  counts["missions_active"] = mission_count("active");
  return counts;
}

}  // namespace

Json _artifact_counts(const Snapshot& snap) {
  // A failing artifact view leaves the tile out; the rest of the overview stands.
  try {
    const auto view = artifacts(snap);
    const Json& summary = (*view)["summary"];
    // The summary is const, so [] can't add a missing key and must not be used on one; `contains`
    // has to come first.
    auto count = [&](const char* key) { return summary.contains(key) ? summary[key] : Json(0); };
    const Json& gallery = field((*view)["gallery"], "level");
    return Json{{"owned", count("owned")}, {"total", count("total")}, {"ready", count("ready")},
                {"gallery", gallery.is_number() ? gallery : Json(nullptr)}};
  } catch (const std::exception&) {
    return nullptr;
  }
}

Json overview(const Snapshot& snap) {
  const Json& state = *snap.state;
  const Json& profile = field(field(state, "other"), "profile");
  // Held by value on purpose: the handle from mission_list is a temporary that ends with this
  // statement, and a reference into it could outlive the data.
  const Json mission_counts = field(*mission_list(snap), "counts");

  Json out = Json::object();
  out["ops"] = snap.account->ops;
  out["xp"] = number_or_null(field(profile, "xp"));
  out["military_might"] = number_or_null(field(profile, "military_might"));
  const Json& updated = field(state, "updated_at");
  out["synced_at"] = updated.is_string() ? updated : Json(nullptr);
  out["counts"] = counts_of(snap, mission_counts);
  // Anything but an object becomes an empty object, so readers can look up a status without
  // testing the type first.
  out["mission_counts"] = mission_counts.is_object() ? mission_counts : Json::object();
  out["artifacts"] = _artifact_counts(snap);
  out["next_ops"] = next_ops(snap);
  out["resources"] = key_resources(snap);
  out["jobs"] = jobs(snap);
  out["catalog_version"] = snap.cat().version;
  return out;
}

// Flattens two levels: each warning becomes an entry of its own that repeats its faction's name,
// so a faction with three warnings gives three entries and one without warnings gives none.
Json _faction_warnings(const Snapshot& snap) {
  Json out = Json::array();
  for (const Json& row : factions(snap))
    for (const Json& w : row["warnings"])
      out.push_back(Json{{"faction", row["name"]}, {"level", w["level"]}, {"kind", w["kind"]}, {"text", w["text"]}});
  return out;
}

std::shared_ptr<const Json> alerts(const Snapshot& snap) {
  // Pages ask every 15 seconds; the warnings change only with a sync or a new progress snapshot.
  static ViewCache<Json> cache;
  // The history identity is part of the key so that a new progress snapshot isn't answered with
  // warnings built from the old history.
  return cache.get(memo_key(snap, "alerts", static_cast<int64_t>(snap.history_identity)),
                   [&] { return _faction_warnings(snap); });
}

Json history_series(const Snapshot& snap, std::optional<double> days) {
  // The list fixes the shape of a point: other members of a history snapshot are dropped, and each
  // name here is set on every point.
  static constexpr const char* MEMBERS[] = {"t", "ops", "mm", "missions", "research", "officers", "ships", "art", "art_levels"};
  // 0 days, like none, means the whole history.
  const bool limited = days && std::isfinite(*days) && *days != 0;
  // With `now` at 1000000 and 0.5 days, the series starts at 1000000 - 43200 = 956800.
  const double from = limited ? static_cast<double>(snap.now) - *days * 86400.0 : 0;
  Json points = Json::array();
  for (const Json& snapshot : *snap.history) {
    if (!snapshot.is_object()) continue;
    const Json& t = field(snapshot, "t");
    // With a limit, a snapshot without a numeric `t` can't be placed in time and is dropped;
    // without one it is kept. A snapshot exactly at `from` is included.
    if (limited && !(t.is_number() && t.get<double>() >= from)) continue;
    Json point = Json::object();
    for (const char* name : MEMBERS) point[name] = field(snapshot, name);
    points.push_back(std::move(point));
  }
  // Has to be copied before `points` is moved into the result. It is the first kept point in
  // history order; no search for the smallest `t` is made.
  Json since = points.empty() ? Json(nullptr) : points.front()["t"];
  return Json{{"points", std::move(points)}, {"since", std::move(since)}};
}

}  // namespace quenlow::data
