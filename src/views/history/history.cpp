/*
 * Condenses an account state into one flat progress record, and works out which resources belong
 * to which faction. The faction names come first, from the translations and a fixed list; the
 * resource table is then derived by matching resource names against them, and the snapshot uses
 * that table to pick out reputation. Both tables are memoized per catalog, while the snapshot is
 * computed anew from the state it is given. Parts of the state that are absent become 0, null or
 * an empty object, so a partial state still gives a record.
 */
#include "views/history/history.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <set>

#include "model/account.h"
#include "model/catalog_files.h"
#include "model/catalog_memo.h"
#include "model/names.h"
#include "model/tables.h"
#include "views/artifacts/artifacts.h"

namespace quenlow::data {

using json::field;

namespace {

std::vector<std::string> load_names(const Catalog& cat) {
  std::set<std::string> names;
  try {
    if (const auto table = read_catalog_json(cat, "translations/factions.json"))
      for (const auto& [id, name] : translation_lookup(*table, "faction_name")) names.insert(name);
  } catch (const std::exception&) {
    // An unreadable translation file contributes nothing.
  }
  // Added whether or not the translations could be read, so the main factions are present in
  // either case. The set drops names found in both sources and keeps the result sorted.
  for (std::string_view name : FACTION_ORDER) names.insert(std::string(name));
  names.erase("Alliance");
  return {names.begin(), names.end()};
}

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

FactionResources load_resources(const Catalog& cat) {
  const auto names = faction_names(cat);
  const std::set<std::string> known(names->begin(), names->end());
  FactionResources out;
  // No suffix here is the ending of another, so a name matches at most one and the loop can stop
  // at the first hit.
  static constexpr std::pair<std::string_view, const char*> kinds[] = {
      {" Points", "rep"}, {" Reputation", "rep"}, {" Credits", "credits"}, {" Recruit Token", "tokens"}};
  for (const Json& r : cat.resources) {
    const auto id = as_int(field(r, "id"));
    if (!id) continue;
    const std::string name = resource_name(cat, *id);
    for (const auto& [suffix, kind] : kinds) {
      if (!ends_with(name, suffix)) continue;
      std::string faction = name.substr(0, name.size() - suffix.size());
      std::string k = kind;
      // "Elite X Recruit Token" first leaves "Elite X"; dropping the 6 characters of "Elite "
      // gives the faction X and the kind "elite".
      if (k == "tokens" && faction.rfind("Elite ", 0) == 0) {
        faction = faction.substr(6);
        k = "elite";
      }
      // The suffix alone proves nothing, since other resources may end the same way; only names
      // whose remainder is a known faction are kept.
      if (known.count(faction)) out.emplace(*id, std::make_pair(faction, k));
      break;
    }
  }
  return out;
}

// Rounds to the nearest whole number; a missing or non-numeric amount counts as 0.
Json whole(const Json& value) {
  if (!value.is_number()) return 0;
  return static_cast<int64_t>(std::llround(value.get<double>()));
}

}  // namespace

std::shared_ptr<const std::vector<std::string>> faction_names(const Catalog& cat) {
  static CatalogMemo<std::vector<std::string>> memo(load_names);
  return memo.get(cat);
}

std::shared_ptr<const FactionResources> faction_resources(const Catalog& cat) {
  static CatalogMemo<FactionResources> memo(load_resources);
  return memo.get(cat);
}

Json progress_snapshot(const Catalog& cat, const Json& state, int64_t t) {
  int64_t missions = 0, research = 0, officers = 0, ships = 0;
  if (const Json& recs = field(field(state, "records"), "mission"); recs.is_object())
    for (const auto& [key, r] : recs.items()) {
      int64_t id = 0;
      const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
      // Counts a record only if its whole key is a number and the catalog has that mission, so a
      // key like "12x" is left out.
      if (ec == std::errc() && end == key.data() + key.size() && cat.missions.contains(id)) ++missions;
    }
  // Adds up the levels, not the projects: two projects at levels 3 and 5 count as 8.
  each_record(state, "research", [&](const Json& r) { research += as_int(field(r, "level")).value_or(0); });
  if (const Json& recs = field(field(state, "records"), "officer"); recs.is_object()) officers = static_cast<int64_t>(recs.size());
  if (const Json& recs = field(field(state, "records"), "ship"); recs.is_object()) ships = static_cast<int64_t>(recs.size());

  Json art = nullptr, art_levels = nullptr;
  // Both artifact fields start as null and stay null if the calculation throws.
  try {
    const auto [power, levels] = power_from(cat, state);
    art = static_cast<int64_t>(std::llround(power));
    art_levels = levels;
  } catch (const std::exception&) {
    // Without artifact figures the snapshot is still worth keeping.
  }

  Json rep = Json::object(), res = Json::object();
  const auto factions = faction_resources(cat);
  each_record(state, "resource", [&](const Json& r) {
    const auto rid = as_int(field(r, "rid"));
    if (!rid) return;
    // Only the reputation kind goes into `rep`; credits and tokens share the table but are ignored
    // here.
    if (auto f = factions->find(*rid); f != factions->end() && f->second.second == "rep")
      rep[f->second.first] = whole(field(r, "amount"));
    const std::string name = resource_name(cat, *rid);
    // Main resources are matched by their catalog name, so one the state has no record of is
    // absent from `res` instead of 0.
    for (const char* main : MAIN_RESOURCES)
      if (name == main) res[name] = whole(field(r, "amount"));
  });

  const Json& profile = field(field(state, "other"), "profile");
  const Json& mm = field(profile, "military_might");
  const Json& updated = field(state, "updated_at");
  Json out = Json::object();
  out["t"] = t;
  out["synced_at"] = updated.is_string() ? updated : Json(nullptr);
  out["ops"] = ops_level(state);
  out["mm"] = mm.is_number() ? mm : Json(nullptr);
  out["missions"] = missions;
  out["research"] = research;
  out["officers"] = officers;
  out["ships"] = ships;
  out["art"] = std::move(art);
  out["art_levels"] = std::move(art_levels);
  out["rep"] = std::move(rep);
  out["res"] = std::move(res);
  return out;
}

}  // namespace quenlow::data
