/*
 * Builds the small object the HUD shows by picking from lists that other views compute: jobs,
 * alliance events, alerts and mission facts. Each list is cut to a fixed size, so the result stays
 * small however busy the account is. Warnings and missions are optional extras: if either throws,
 * its list is empty and the rest is still returned.
 */
#include "views/hud/hud.h"

#include <algorithm>

#include "model/account.h"
#include "views/missions/missions_facts.h"
#include "views/overview/jobs.h"
#include "views/overview/overview.h"

namespace quenlow::hud {

using json::field;

namespace {

// The label the timers give away-team jobs.
constexpr std::string_view kAwayTeam = "Away team";

Json missions_of(const data::Snapshot& snap) {
  std::vector<const data::MissionFacts*> rows;
  const auto facts = data::mission_facts(snap.cat());
  // An active mission without facts in the catalog is left out.
  for (int64_t id : snap.account->active)
    if (const data::MissionFacts* f = facts->find(id)) rows.push_back(f);
  // The id settles ties on level and name, so the order is fixed. Sorting before the cut below
  // means the lowest levels are the ones kept.
  std::sort(rows.begin(), rows.end(), [](const data::MissionFacts* a, const data::MissionFacts* b) {
    if (a->level != b->level) return a->level < b->level;
    if (a->name != b->name) return a->name < b->name;
    return a->id < b->id;
  });
  Json out = Json::array();
  for (const data::MissionFacts* f : rows) {
    if (out.size() == MAX_MISSIONS) break;
    out.push_back(Json{{"id", f->id}, {"name", f->name}, {"level", f->level}});
  }
  return out;
}

Json warnings_of(const data::Snapshot& snap) {
  Json out = Json::array();
  // Takes the alerts in the order they come, so the ones past the limit are the last.
  for (const Json& w : *data::alerts(snap)) {
    if (out.size() == MAX_WARNINGS) break;
    const Json& text = field(w, "text");
    out.push_back(Json{{"faction", field(w, "faction")}, {"level", field(w, "level")},
                       {"text", text.is_string() ? text : Json("")}});
  }
  return out;
}

}  // namespace

Json summary(const data::Snapshot& snap, int64_t now, const data::LocalTime& local, const Json& events) {
  // The overview's timers, level and sync time, taken from the functions the overview reads them from.
  const Json jobs = data::jobs(snap);
  const Json& updated = field(*snap.state, "updated_at");

  Json timers = Json::array();
  int64_t out_count = 0;
  Json next_left = nullptr;
  for (const Json& job : jobs) {
    const int64_t ends = job["ends_at"].get<int64_t>();
    // Jobs that have already ended, or end exactly now, are neither listed nor counted as out.
    if (ends <= now) continue;
    if (job["what"] == kAwayTeam) {
      // The jobs come sorted by end time, so the first away team met is the next one back. With
      // now at 1000 and teams ending at 1300 and 1900, `out` is 2 and `next_left` 300.
      if (out_count++ == 0) next_left = ends - now;
      continue;
    }
    // A full list doesn't end the loop, because away teams further on must still be counted.
    if (timers.size() < MAX_TIMERS) timers.push_back(Json{{"what", job["what"]}, {"ends_at", ends}, {"left", ends - now}});
  }

  Json alliance = Json::array();
  for (const Json& e : data::next_events(events, local)) {
    if (alliance.size() == MAX_EVENTS) break;
    alliance.push_back(Json{{"name", e["name"]}, {"when", e["when"]}, {"left", e["in_seconds"]}});
  }

  Json warnings = Json::array(), missions = Json::array();
  // Caught separately from the missions below, so a failure in one doesn't empty the other.
  try {
    warnings = warnings_of(snap);
  } catch (const std::exception&) {
  }
  try {
    missions = missions_of(snap);
  } catch (const std::exception&) {
  }

  Json out = Json::object();
  out["ops"] = snap.account->ops;
  out["synced_at"] = updated.is_string() ? updated : Json(nullptr);
  out["now"] = now;
  out["timers"] = std::move(timers);
  // Collecting away teams and running boosts come from the crew and boosts views once they are synced and
  // shown; until then none are waiting and none are listed.
  out["away"] = Json{{"out", out_count}, {"next_left", next_left}, {"ready", 0}};
  out["boosts"] = Json::array();
  out["alliance"] = std::move(alliance);
  out["warnings"] = std::move(warnings);
  out["missions"] = std::move(missions);
  return out;
}

}  // namespace quenlow::hud
