// The station view and the next Operations level.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/names.h"
#include "model/tables.h"
#include "util/text.h"
#include "views/guide/guide.h"
#include "views/station/station.h"
#include "views/station/station_internal.h"
#include "views/view_cache.h"

namespace quenlow::data {

using json::field;
using namespace station_detail;

std::set<int64_t> ops_path_buildings(const Snapshot& snap, const RequirementContext& ctx);

namespace {

// The rank is the first sort key of the station rows, lowest on top. A state not in the table gets
// 6 and lands below "maxed", so a new state needs an entry here.
int state_rank(std::string_view state) {
  static constexpr std::pair<std::string_view, int> ranks[] = {
      {"upgrading", -1}, {"ready", 0},      {"needs_resources", 1}, {"needs_buildings", 2},
      {"ops_capped", 3}, {"ops_locked", 4}, {"maxed", 5}};
  for (const auto& [name, rank] : ranks)
    if (name == state) return rank;
  return 6;
}

// Used to order rows of equal rank and closeness; sections without a place of their own share 9
// and come last.
int section_rank(std::string_view section) {
  if (section == "Station") return 0;
  if (section == "Drydocks & Defense") return 1;
  if (section == "Alliance Starbase") return 2;
  return 9;
}

// Seconds left on the running building upgrades (`job` records of type 1), by building id.
std::unordered_map<int64_t, int64_t> running_upgrades(const Json& state, int64_t now) {
  std::unordered_map<int64_t, int64_t> left;
  const Json& jobs = field(field(state, "records"), "job");
  if (!jobs.is_object()) return left;
  for (const auto& item : jobs.items()) {
    const Json& job = item.value();  // a plain reference: lambdas below capture it
    if (!job.is_object() || as_int(field(job, "job_type")) != 1) continue;
    // The building id is read from `bid` when the job has that key, otherwise from `rid`. A job
    // with neither readable is skipped.
    const auto building = as_int(job.contains("bid") ? job["bid"] : field(job, "rid"));
    if (!building) continue;
    auto value = [&](const char* name) { return json_number(field(job, name)).value_or(0); };
    // Missing times count as 0. Start 1000, duration 600, reduction 100 and now 1200 leave 300
    // seconds. The sum is done in doubles and bounded before the cast, since casting a double
    // outside the int64_t range is undefined.
    const double remaining = value("start_time") + value("duration") - value("reduction") - static_cast<double>(now);
    // Whole seconds toward zero, never negative; a huge value is held at the largest whole number.
    const int64_t secs = remaining >= 9.0e18 ? std::numeric_limits<int64_t>::max()
                         : remaining > 0     ? static_cast<int64_t>(remaining)
                                             : 0;
    // When two jobs name the same building, the longer remaining time is kept.
    auto [it, fresh] = left.try_emplace(*building, secs);
    if (!fresh) it->second = std::max(it->second, secs);
  }
  return left;
}

// The first line of the guide's help on a resource that isn't about what the account holds.
Json first_tip(const guide::GuideContext& gctx, int64_t rid, double need) {
  // `help` is a local copy, so the tip is returned by value. The prefix test looks only at the
  // start of the text; a tip with "You have" further in still qualifies. Null when no tip fits.
  const Json help = guide::resource_help(gctx, rid, need);
  const Json& tips = field(help, "tips");
  if (tips.is_array())
    for (const Json& tip : tips)
      if (tip.is_string() && tip.get<std::string>().rfind("You have", 0) != 0) return tip;
  return nullptr;
}

// The finished JSON of a building next to its sort keys, which stay out of the output. The
// defaults matter: `closeness` is 0 for every state but "needs_resources".
struct Row {
  Json json;
  int rank = 0;
  double closeness = 0;
  int section = 9;
  std::string name;
};

}  // namespace

// Builds one row per building from its level, its next level entry and the account's amounts,
// settles its state, then sorts the rows and counts them by state. It computes everything anew on
// each call; station() is the cached way in.
Json _station(const Snapshot& snap) {
  const RequirementContext ctx(snap);
  const Catalog& cat = snap.cat();
  const auto files = building_files(cat);
  const auto running = running_upgrades(*snap.state, snap.now);
  // Stays empty if the path can't be worked out, and then no building is marked.
  std::set<int64_t> on_path;
  try {
    on_path = ops_path_buildings(snap, ctx);
  } catch (const std::exception&) {
    // Only the path marks depend on it.
  }
  std::optional<guide::GuideContext> gctx;  // built for the first shortfall that gets help

  std::vector<Row> rows;
  rows.reserve(cat.buildings.size());
  for (const Json& item : cat.buildings) {
    const auto id = as_int(field(item, "id"));
    if (!id) continue;
    const auto section_id = as_int(field(item, "section"));
    if (section_id == 2) continue;  // the alliance starbase is built from the alliance's stock
    const std::string_view section = section_id ? SECTIONS.get(*section_id, "Other") : "Other";
    // A reference into `files`, which has to live as long as the loop.
    const Json& levels = _building_levels(*files, *id);
    const int64_t count = static_cast<int64_t>(levels.size());
    const int64_t cur = ctx.building_level(*id);
    const int64_t max_level = as_int(field(item, "max_level")).value_or(0);
    // The catalog's maximum is used when it is positive, otherwise the number of level entries.
    const int64_t max = max_level > 0 ? max_level : count;
    std::string about;
    if (auto it = cat.building_about.find(std::to_string(*id)); it != cat.building_about.end())
      about = std::string(text::trim(it->second));

    Row row;
    Json& r = row.json;
    r["id"] = *id;
    r["name"] = row.name = building_name(cat, *id);
    r["section"] = section;
    r["level"] = cur;
    r["max"] = max;
    r["unlock_ops"] = field(item, "unlock_level");
    r["about"] = about;
    // Operations itself, building 0, never carries the path mark.
    r["ops_path"] = *id != 0 && on_path.count(*id) != 0;
    r["buffs"] = Json::array();
    const auto job = running.find(*id);
    if (job != running.end()) r["upgrading_left"] = job->second;

    std::string_view state;
    // Both tests are needed: with a maximum of 40 but only 35 level entries, a building at 35 has
    // no entry to read, and the second test keeps the index below in range.
    if (cur >= max || cur >= count) {
      state = "maxed";
      r["next"] = nullptr;
    } else {
      // Entries count from 0, so the current level is the index of the next one: at level 4, entry
      // 4 describes level 5.
      const Json& entry = levels[static_cast<size_t>(cur)];
      Json reqs = Json::array();
      if (const Json& list = field(entry, "requirements"); list.is_array())
        for (const Json& q : list) reqs.push_back(ctx.req(q));
      Json costs = ctx.costs(entry);

      const Json* ops_block = nullptr;
      bool other_unmet = false;
      for (const Json& q : reqs) {
        // Rows of kind "other" have a null `met`, which is not equal to false, so they pass here
        // and don't block.
        if (q["met"] != false) continue;
        // An unmet Operations requirement is held apart from the others because it decides the
        // state first and supplies `needs_ops`.
        if (!ops_block && q["kind"] == "building" && as_int(q["id"]) == 0)
          ops_block = &q;
        else
          other_unmet = true;
      }
      bool short_any = false;
      double closest = std::numeric_limits<double>::infinity();
      for (const Json& c : costs) {
        const double need = c["need"].get<double>(), have = c["have"].get<double>();
        if (have < need) short_any = true;
        // The scarcest resource sets the closeness. Holding 50 of 200 and 90 of 100 gives 0.25; a
        // cost of 0 counts as fully covered.
        closest = std::min(closest, need == 0 ? 1.0 : have / need);
      }
      // Help is looked up only when resources are the sole obstacle, so blocked buildings don't
      // cause the guide context to be built.
      if (short_any && !ops_block && !other_unmet)
        for (Json& c : costs) {
          const double need = c["need"].get<double>();
          if (!(c["have"].get<double>() < need)) continue;
          try {
            if (!gctx) gctx.emplace(snap);
            c["how"] = first_tip(*gctx, c["id"].get<int64_t>(), need);
          } catch (const std::exception&) {
            // No help for this one: the row shows the shortfall without it.
          }
        }

      // The order sets which obstacle is named when there are several: Operations, then other
      // requirements, then resources. A building already started is "ops_capped", one at level 0
      // "ops_locked".
      if (ops_block)
        state = cur > 0 ? "ops_capped" : "ops_locked";
      else if (other_unmet)
        state = "needs_buildings";
      else if (short_any)
        state = "needs_resources";
      else
        state = "ready";
      // A running job overrides the state worked out above, and has to do so before the closeness
      // is set, which applies to "needs_resources" alone.
      if (job != running.end()) state = "upgrading";
      // Negated because the sort is ascending: 0.9 becomes -0.9 and comes before -0.25, so the
      // nearly affordable upgrade is listed first.
      if (state == "needs_resources") row.closeness = std::isfinite(closest) ? -closest : 0;

      // Copied out before `reqs` is moved into the row, as `ops_block` points inside it.
      Json needs_ops = ops_block ? (*ops_block)["need"] : Json(nullptr);
      Json next = Json::object();
      next["level"] = cur + 1;
      next["requirements"] = std::move(reqs);
      next["costs"] = std::move(costs);
      const Json& seconds = field(entry, "build_time_in_seconds");
      next["seconds"] = seconds.is_number() ? seconds : Json(nullptr);
      next["needs_ops"] = std::move(needs_ops);
      r["next"] = std::move(next);
    }
    r["state"] = state;
    row.rank = state_rank(state);
    row.section = section_rank(section);
    rows.push_back(std::move(row));
  }

  // Rows equal in all four keys keep the catalog's order.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.closeness != b.closeness) return a.closeness < b.closeness;
    if (a.section != b.section) return a.section < b.section;
    return a.name < b.name;
  });

  Json buildings = Json::array();
  Json counts = Json::object();
  for (Row& row : rows) {
    // Indexing creates a null entry for a state not met before, which the next line turns into 1.
    // States without a building have no key. The state must be read before the row's JSON is moved
    // away.
    Json& n = counts[row.json["state"].get<std::string>()];
    n = n.is_null() ? 1 : n.get<int64_t>() + 1;
    buildings.push_back(std::move(row.json));
  }
  Json out = Json::object();
  out["ops"] = ctx.ops;
  out["buildings"] = std::move(buildings);
  out["counts"] = std::move(counts);
  return out;
}

// The builder runs only when the cache needs a value for this key; the shared result is const
// because several callers may hold it.
std::shared_ptr<const Json> station(const Snapshot& snap) {
  static ViewCache<Json> cache;
  return cache.get(memo_key(snap, "station"), [&] { return _station(snap); });
}

// Operations is building 0, and its level is also the index of the next entry: at Operations 5,
// entry 5 describes level 6. Null when the file is missing or has no such entry.
Json next_ops(const Snapshot& snap) {
  const RequirementContext ctx(snap);
  const auto files = building_files(snap.cat());
  const Json& levels = _building_levels(*files, 0);
  if (levels.empty() || ctx.ops >= static_cast<int64_t>(levels.size())) return nullptr;
  const Json& entry = levels[static_cast<size_t>(ctx.ops)];

  Json reqs = Json::array();
  if (const Json& list = field(entry, "requirements"); list.is_array())
    for (const Json& q : list) reqs.push_back(ctx.req(q));
  std::optional<guide::GuideContext> gctx;
  Json costs = ctx.costs(entry);
  // Unlike the station rows, each short cost gets help even while requirements are unmet, and it
  // gets the whole help object, not one line.
  for (Json& c : costs) {
    const double need = c["need"].get<double>();
    if (!(c["have"].get<double>() < need)) continue;
    try {
      if (!gctx) gctx.emplace(snap);
      c["help"] = guide::resource_help(*gctx, c["id"].get<int64_t>(), need);
    } catch (const std::exception&) {
      // Shown without help.
    }
  }
  Json out = Json::object();
  out["level"] = ctx.ops + 1;
  out["requirements"] = std::move(reqs);
  out["costs"] = std::move(costs);
  const Json& seconds = field(entry, "build_time_in_seconds");
  out["build_seconds"] = seconds.is_number() ? seconds : Json(nullptr);
  return out;
}

}  // namespace quenlow::data
