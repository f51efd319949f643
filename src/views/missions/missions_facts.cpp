/*
 * Turns the raw catalog summary and detail files into one record per mission, plus the lookups by
 * id, by chain and by sort order that the mission views use. All of it is built in a single pass
 * over the summary followed by a sort, and depends on the catalog alone. The views get it through
 * a memo, so they share one read-only result.
 */
#include "views/missions/missions_facts.h"

#include <algorithm>

#include "model/mission_graph.h"
#include "model/names.h"
#include "model/tables.h"
#include "model/catalog_memo.h"

namespace quenlow::data {

namespace {

using json::field;

}  // namespace

std::string faction_word(const Json& faction, std::string_view other) {
  const auto id = as_int(faction);
  if (!id) return std::string(other);
  // -1 is handled before the table lookup, so it gives "Neutral" whatever `other` is.
  if (*id == -1) return "Neutral";
  if (const auto* name = FACTIONS.find(*id)) return std::string(*name);
  return std::string(other);
}

MissionCatalogFacts build_mission_facts(const Catalog& cat) {
  MissionCatalogFacts out;
  out.missions.reserve(cat.missions.size());
  for (const Json& item : cat.missions) {
    const auto id = as_int(field(item, "id"));
    // Items without a numeric id are skipped, and for a repeated id the first item wins.
    if (!id || out.index.count(*id)) continue;
    MissionFacts f;
    f.id = *id;
    f.name = mission_name(cat, f.id);
    f.level = mission_level(cat, f.id);
    f.faction = faction_word(field(item, "faction"), "Other");
    f.detail_faction = faction_word(field(item, "faction"), "Neutral");
    if (const Json* detail = cat.detail(f.id)) {
      f.has_detail = true;
      f.chain = as_int(field(*detail, "chain")).value_or(-1);
    }
    const Json& pickups = field(item, "pickup_systems");
    if (pickups.is_array()) {
      // Set from the raw array, so it can be true while `pickup` stays empty because no system has
      // a label.
      f.has_pickup_systems = !pickups.empty();
      for (const Json& sid : pickups) {
        Json label = system_label(cat, sid);
        if (label.is_object()) f.pickup.push_back(label["name"]);
      }
    }
    if (auto w = as_int(field(item, "warp"))) f.warp = *w;
    const auto& parents = cat.parents_of(f.id);
    f.parents.assign(parents.begin(), parents.end());
    if (f.has_detail) {
      ++out.chain_files[f.chain];
      if (f.chain != -1) out.chain_groups[f.chain].push_back(f.id);
    }
    // The size before the push_back is the position the mission is about to take, so this line
    // must come first.
    out.index.emplace(f.id, out.missions.size());
    out.missions.push_back(std::move(f));
  }
  // Level 1 or less last (placeholder levels), then level, then name; ties keep catalog order.
  out.sorted.resize(out.missions.size());
  for (size_t i = 0; i < out.sorted.size(); ++i) out.sorted[i] = i;
  std::stable_sort(out.sorted.begin(), out.sorted.end(), [&](size_t a, size_t b) {
    const MissionFacts& x = out.missions[a];
    const MissionFacts& y = out.missions[b];
    // Levels 12, 1 and 5 come out as 5, 12, 1.
    const bool xl = x.level <= 1, yl = y.level <= 1;
    if (xl != yl) return !xl;
    if (x.level != y.level) return x.level < y.level;
    return x.name < y.name;
  });
  return out;
}

std::shared_ptr<const MissionCatalogFacts> mission_facts(const Catalog& cat) {
  static CatalogMemo<MissionCatalogFacts> memo([](const Catalog& c) { return build_mission_facts(c); });
  return memo.get(cat);
}

}  // namespace quenlow::data
