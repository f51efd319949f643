// Step help: what to do for each task of a mission, in the mission's step order.
#include <algorithm>
#include <deque>
#include <unordered_set>

#include <fmt/format.h>

#include "model/names.h"
#include "model/tables.h"
#include "util/numbers.h"
#include "model/mission_graph.h"
#include "views/guide/guide_internal.h"
#include "views/station/station.h"

namespace quenlow::guide {

using data::as_int;
using json::field;

namespace {

// Tells the player what to do for each task of a mission, as one JSON array of lines per task.
// guide_steps walks the tasks, how_to reads the task's type, and lines_for picks the text by that
// number, handing the longer cases to hostile_search, building_step or resource_sources. A task
// with a missing or unhandled type still gives an empty array, so the results line up with the
// tasks by position. Missing attributes fall back to defaults or general wording instead of
// failing the step.
const Json& attributes_of(const Json& task) {
  static const Json none = Json::object();
  const Json& a = field(task, "attributes");
  return a.is_object() ? a : none;
}

// Treats 0 and negative ids like a missing one, so a target system of 0 means that the step names
// no system.
std::optional<int64_t> positive(const Json& v) {
  auto n = as_int(v);
  if (!n || *n <= 0) return std::nullopt;
  return n;
}

// Only null takes the fallback; a 0, for example, is still written out as a value.
std::string text_or(const Json& v, std::string_view fallback) {
  if (v.is_null()) return std::string(fallback);
  return data::value_text(v);
}

// An unknown system counts as level 0 and therefore sorts first in hostile_search.
int64_t system_level(const data::Catalog& cat, int64_t sid) {
  const Json* sys = cat.systems.find(sid);
  return sys ? as_int(field(*sys, "level")).value_or(0) : 0;
}

// A system that is unknown or lacks a boolean flag counts as ordinary space, so it can still be
// suggested.
bool deep_space(const data::Catalog& cat, int64_t sid) {
  const Json* sys = cat.systems.find(sid);
  if (!sys) return false;
  const Json& d = field(*sys, "is_deep_space");
  return d.is_boolean() && d.get<bool>();
}

// The easiest hostiles that count for a "defeat N hostiles of level L" task.
std::vector<std::string> hostile_search(const GuideContext& ctx, const Json& attrs, std::optional<int64_t> target) {
  const int64_t level = as_int(field(attrs, "level")).value_or(1);
  const Json& count_v = field(attrs, "count");
  const std::string count = count_v.is_number() ? data::value_text(count_v) : "1";
  std::vector<const Hostile*> found;
  for (const Hostile& h : ctx.tables->hostiles) {
    // The task's level is a minimum. Scouts, outposts and hostiles without a known system are
    // never suggested.
    if (h.level < level || h.scout || h.outpost || h.systems.empty()) continue;
    // When the step names a system, only hostiles found there are considered.
    if (target && std::find(h.systems.begin(), h.systems.end(), *target) == h.systems.end()) continue;
    found.push_back(&h);
  }
  // No match gives no line at all; the caller may still add its crew line.
  if (found.empty()) return {};
  // Lowest level first, then the weakest. The level decides which hostiles are used below, and the
  // strength decides whose systems are collected first.
  std::stable_sort(found.begin(), found.end(), [](const Hostile* a, const Hostile* b) {
    if (a->level != b->level) return a->level < b->level;
    return a->strength < b->strength;
  });
  const int64_t low = found.front()->level;
  std::vector<int64_t> systems;
  for (const Hostile* h : found) {
    if (h->level != low) continue;
    // Deep space is left out and each system is taken once. If that leaves none, the line goes
    // without a place to try.
    for (int64_t sid : h->systems)
      if (!deep_space(*ctx.cat, sid) && std::find(systems.begin(), systems.end(), sid) == systems.end())
        systems.push_back(sid);
  }
  // The lowest system levels come first, and equal ones keep the order of the weaker hostiles.
  // This has to happen before only three names are taken.
  std::stable_sort(systems.begin(), systems.end(), [&](int64_t a, int64_t b) {
    return system_level(*ctx.cat, a) < system_level(*ctx.cat, b);
  });
  std::string line = fmt::format("Easiest option: level {} hostiles", low);
  if (!systems.empty()) {
    std::vector<std::string> names;
    for (size_t i = 0; i < systems.size() && i < 3; ++i) names.push_back(ctx.sysname(systems[i]));
    line += " \u2014 try " + join(names, ", ");
  }
  // Gives the task's own minimum, not the level suggested. If the task asks for level 8 and the
  // lowest hostiles found are level 10, the line suggests 10 and says that 8 or higher counts.
  line += fmt::format(". Defeat {}. Any hostile of level {} or higher counts.", count, level);
  return {line};
}

// Compares the building's level with the one wanted and, when the station has a row for it, adds
// what stands in the way: Operations, other buildings and materials.
std::vector<std::string> building_step(const GuideContext& ctx, const Json& attrs) {
  const Json& module = field(attrs, "module_id");
  // building_id is read only when module_id is null.
  const auto bid = as_int(module.is_null() ? field(attrs, "building_id") : module);
  const int64_t wanted = as_int(field(attrs, "level")).value_or(1);
  // A building missing from the account's modules counts as level 0, so a step that wants level 1
  // is still open.
  int64_t current = 0;
  if (bid)
    if (auto it = ctx.modules.find(*bid); it != ctx.modules.end()) current = it->second;
  if (!bid) return {fmt::format("Upgrade the building this step names to level {} in your Station.", wanted)};
  const std::string name = data::building_name(*ctx.cat, *bid);
  // Returns before the station is loaded, as a finished step needs none of its detail.
  if (current >= wanted) return {fmt::format("Already done: your {} is level {}.", name, current)};

  std::vector<std::string> lines{
      fmt::format("Your {} is level {}; upgrade it to {} in your Station.", name, current, wanted)};
  const Json* row = nullptr;
  // Declared outside the try block because row points into the JSON it holds and is used until the
  // end of the function.
  std::shared_ptr<const Json> station;
  try {
    if (bid) station = data::station(ctx.snap);
  } catch (const std::exception&) {
    // Without the station's row the step keeps its plain lines.
  }
  if (station)
    for (const Json& r : (*station)["buildings"])
      if (as_int(r["id"]) == bid) row = &r;
  static const Json none;
  // Without a row this reads from a null value, so next is no object and the block is skipped. The
  // uses of *row inside rely on that.
  const Json& next = field(row ? *row : none, "next");
  if (next.is_object()) {
    const Json& state = field(*row, "state");
    if (state == "ops_capped" || state == "ops_locked")
      lines.push_back(fmt::format("Blocked: needs Operations {} first.", text_or(field(next, "needs_ops"), "?")));
    std::vector<std::string> first;
    // Lists unmet buildings only. One with id 0 is left out, while one without an id stays, since
    // an empty optional is not equal to 0.
    if (const Json& reqs = field(next, "requirements"); reqs.is_array())
      for (const Json& r : reqs)
        if (field(r, "kind") == "building" && field(r, "met") == false && as_int(field(r, "id")) != 0)
          first.push_back(fmt::format("{} to {}", text_or(field(r, "name"), "?"), text_or(field(r, "need"), "?")));
    if (!first.empty()) lines.push_back("First upgrade: " + join(first, ", ") + ".");
    std::vector<std::string> short_on;
    if (const Json& costs = field(next, "costs"); costs.is_array())
      for (const Json& c : costs) {
        // A missing have counts as 0, so the full need is shown as short. Need 900 with 250 held
        // reads as 650 more.
        const double need = number(c, "need").value_or(0), have = number(c, "have").value_or(0);
        if (have < need)
          short_on.push_back(
              fmt::format("{} ({} more)", text_or(field(c, "name"), "?"), numbers::display(need - have)));
      }
    if (!short_on.empty()) lines.push_back("Short on: " + join(short_on, ", ") + ".");
  }
  lines.push_back("The Station tab shows the full path.");
  return lines;
}

// The name in sys is empty when the step has no target system, so each case checks target before
// using it. An empty result means that there is no advice for the type.
std::vector<std::string> lines_for(const GuideContext& ctx, int64_t type, const Json& attrs) {
  const auto target = positive(field(attrs, "target_system"));
  const std::string sys = target ? ctx.sysname(*target) : std::string();
  switch (type) {
    case 2:
      if (target) return {fmt::format("Warp to {} and fly to the marked spot.", sys)};
      return {"Fly to the marker shown on the map."};
    case 3: {
      // "the planet Vesta Prime", or the marker when the catalog doesn't name the planet.
      std::string planet = "the marked planet";
      // An id that the catalog cannot name keeps the general wording, so no bare number reaches
      // the player.
      const std::string pid = data::id_text(field(attrs, "target_planet"));
      if (!pid.empty())
        if (auto it = ctx.cat->system_names.find(pid); it != ctx.cat->system_names.end())
          planet = "the planet " + it->second;
      std::string xy;
      const Json &x = field(attrs, "target_x"), &y = field(attrs, "target_y");
      // Coordinates are shown only when both are numbers; one alone would not mark a spot.
      if (x.is_number() && y.is_number())
        xy = fmt::format(" (X {}, Y {})", numbers::shortest(x.get<double>()), numbers::shortest(y.get<double>()));
      if (target) return {fmt::format("Go to {} and tap {}{}.", sys, planet, xy)};
      return {fmt::format("Tap {}{}.", planet, xy)};
    }
    case 5:
    case 27: {
      const Json& npc = field(attrs, "npc");
      const Json& stats = field(npc, "stats");
      std::string line = "Find the mission target";
      if (target) line += " in " + sys;
      line += " (it's marked on the map) and attack it";
      // A copy, because the target's own level may be replaced by the one in its stats. If neither
      // is a number, the level is left out.
      Json level = field(npc, "level");
      if (!level.is_number()) level = field(stats, "level");
      if (level.is_number()) line += "; it's level " + data::value_text(level);
      if (const Json& strength = field(stats, "strength"); strength.is_number())
        line += " with about " + numbers::display(strength) + " strength";
      line += ".";
      std::string advice = "Use your strongest fully repaired combat ship";
      if (const std::string crew = ctx.hostile_crew(); !crew.empty())
        advice += " with a hostile-fighting crew such as " + crew;
      return {line, advice + "."};
    }
    case 6: {
      // The search may come back empty, in which case the crew line can be the only one.
      std::vector<std::string> lines = hostile_search(ctx, attrs, target);
      if (const std::string crew = ctx.hostile_crew(); !crew.empty())
        lines.push_back(fmt::format("Hostile crew you own: {}.", crew));
      return lines;
    }
    case 8:
    case 16:
    case 19: {
      const auto rid = as_int(field(attrs, "resource_id"));
      if (!rid) return {};
      // Without a resource_amount the need is empty, and the held amount is then not compared with
      // anything.
      return resource_sources(ctx, *rid, number(attrs, "resource_amount"), 0);
    }
    case 4:
    case 28:
      return building_step(ctx, attrs);
    case 9:
      return {"Story step \u2014 it completes when you follow the prompt (return to station, talk, or tap continue)."};
    case 12:
      return {"Story choice \u2014 pick an option in the mission dialog. Choices can lead to different follow-up "
              "missions."};
    case 10:
      return {"Build the ship from the Shipyard once you have its blueprints (see the Ships tab for costs)."};
    case 17: {
      const Json& count_v = field(attrs, "mission_count");
      const std::string count = count_v.is_number() ? data::value_text(count_v) : "1";
      // "any Karvan mission", "any 3 Karvan missions".
      const std::string how_many = count == "1" ? "any" : "any " + count;
      const std::string missions = count == "1" ? "mission" : "missions";
      std::string_view faction;
      // An id that is missing or not in the faction table leaves the name empty, which selects the
      // general sentence.
      if (auto fid = as_int(field(attrs, "faction_id")))
        if (const auto* name = data::FACTIONS.find(*fid)) faction = *name;
      if (faction.empty())
        return {fmt::format("Complete {} {} for the faction this step names \u2014 the Missions tab's faction filter "
                            "lists the ones you can do.",
                            how_many, missions)};
      return {fmt::format("Complete {} {} {} \u2014 the Missions tab, filtered to {}, lists the ones you can do.",
                          how_many, faction, missions, faction)};
    }
    case 18: {
      const Json& tier = field(attrs, "ship_tier");
      return {fmt::format("Upgrade the ship at the Drydock to {} (Ships tab shows remaining parts).",
                          tier.is_null() ? "the tier this step names" : "Tier " + data::value_text(tier))};
    }
    case 20:
      return {"Use Officer XP or promote an officer from the Officers screen."};
    case 23:
      return {"Relocate your Station from the galaxy map (tap an empty spot, then 'Move Station')."};
    case 14:
      return {"Join or create an alliance from the Alliance screen."};
    case 29:
      return {"Contribute the shards to the building in the Haven."};
    default:
      return {};
  }
}

}  // namespace

Json how_to(const GuideContext& ctx, const Json& task) {
  Json out = Json::array();
  const auto type = as_int(field(task, "type"));
  if (!type) return out;
  for (std::string& line : lines_for(ctx, *type, attributes_of(task))) out.push_back(std::move(line));
  return out;
}

Json guide_steps(const data::Snapshot& snap, int64_t mission_id) { return guide_steps(GuideContext(snap), mission_id); }

Json guide_steps(const GuideContext& ctx, int64_t mission_id) {
  Json out = Json::array();
  // A mission without a detail record gives an empty array, not null.
  if (const Json* detail = ctx.cat->detail(mission_id))
    data::each_task(*detail, [&](const std::string&, const Json& task) { out.push_back(how_to(ctx, task)); });
  return out;
}

}  // namespace quenlow::guide
