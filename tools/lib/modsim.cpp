/*
 * Produces sync batches, as JSON arrays of typed records, from a seeded random source. The
 * constructor ties the id ranges to the given catalog ids and plans a fleet, artifacts and
 * factions; after that login_dump() emits a whole account scaled to a record count, and
 * incremental() a short batch of weighted changes. Both share the clock, timers, buffs, active
 * missions and mission cursor, so a change can refer to something sent earlier. The record
 * builders draw from one generator, rng_, so adding, dropping or reordering a draw changes the
 * records after it.
 */
#include "lib/modsim.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace quenlow::tools {

// Takes over the catalog's seed and ids, so records name things the catalog holds. Max levels and
// rows belong to research_ids by position, and ship shapes to hull_ids, so these lists must keep
// their order.
ModSimOptions ModSimOptions::for_catalog(const CatalogGenOptions& catalog) {
  const CatalogIds ids = catalog_ids(catalog);
  ModSimOptions o;
  o.seed = catalog.seed;
  o.mission_ids = ids.missions;
  o.resource_ids = ids.resources;
  o.officer_ids = ids.officers;
  o.research_ids = ids.research;
  o.building_ids = ids.buildings;
  o.hull_ids = ids.ships;
  o.log_only_mission_ids = ids.log_only_missions;
  o.research_max_levels = ids.research_max_levels;
  o.research_rows = ids.research_rows;
  o.research_lab_id = ids.research_lab_id;
  o.ship_shapes = ids.ship_shapes;
  o.warp_research_ids = ids.warp_research;
  o.featured_hulls = ids.warp_hulls;
  o.artifacts = ids.artifacts;
  o.faction_resources = ids.faction_resources;
  return o;
}

namespace {

// Share of each kind in a login dump, per 5,000 records.
struct Share {
  const char* kind;
  int per_5000;
};
// The order matters: missions move the cursor that active missions start from, and repeats copy
// records already in the batch. The shares add up to 4,928; login_dump() fills what is missing
// with inventory records.
constexpr Share kLoginShares[] = {
    {"resource", 320}, {"alliance_resource", 20}, {"officer", 420}, {"trait", 620},   {"ship", 60},
    {"research", 1250}, {"module", 60},          {"ft", 40},       {"inventory", 560}, {"job", 8},
    {"mission", 1420}, {"active_mission", 12},   {"buff", 30},     {"slot", 40},       {"away_assignment", 20},
    {"battlelog", 5},  {"unknown", 12},          {"collected_away_assignment", 6},     {"keyless", 5},
    {"repeat", 20},
};

// Weights of the changes in an incremental batch.
struct Weight {
  const char* kind;
  int weight;
};
// Relative weights, which incremental() adds up itself, so they needn't reach a round total. They
// make 106 now, which gives a resource change 30 chances in 106.
constexpr Weight kChangeWeights[] = {
    {"resource", 30}, {"alliance_resource", 2}, {"officer", 8},  {"trait", 3},      {"research", 5},
    {"module", 3},    {"inventory", 10},        {"job", 6},      {"completed_job", 5}, {"buff", 3},
    {"expired_buff", 3}, {"active_mission", 3}, {"mission", 3},  {"battlelog", 2},  {"unknown", 2},
    {"collected_away_assignment", 2}, {"profile", 3}, {"emerald_chain", 1}, {"repeat", 5}, {"keyless", 1},
    {"ship", 3},      {"slot", 1},              {"away_assignment", 1}, {"ft", 1},
};

}  // namespace

// The Ops level is the first draw from rng_, so rng_ has to be initialized before ops_level_. The
// planning at the end reads that level and the ranges set up here.
ModSim::ModSim(ModSimOptions options)
    : options_(std::move(options)), rng_(options_.seed), now_(options_.start_time), ops_level_(rng_.range(18, 42)) {
  // An empty list leaves the range's default in place. A filled one is referred to by address, so
  // the vector inside options_ must stay where it is and keep its length.
  auto use = [](IdRange& range, const std::vector<int64_t>& ids) {
    if (!ids.empty()) range = IdRange{0, static_cast<int64_t>(ids.size()), &ids};
  };
  use(missions_, options_.mission_ids);
  use(resources_, options_.resource_ids);
  use(officers_, options_.officer_ids);
  use(research_, options_.research_ids);
  use(modules_, options_.building_ids);
  use(hulls_, options_.hull_ids);
  // Used only when all three lists have the same length; otherwise research() keeps its plain draw
  // from 0 to 30.
  if (options_.research_max_levels.size() == options_.research_ids.size() &&
      options_.research_rows.size() == options_.research_ids.size())
    for (size_t i = 0; i < options_.research_ids.size(); ++i)
      research_shape_[options_.research_ids[i]] = {options_.research_max_levels[i], options_.research_rows[i]};
  // The position in the list matters: research() uses its remainder by 3 to pick maxed, untouched
  // or half done.
  for (size_t i = 0; i < options_.warp_research_ids.size(); ++i) warp_plan_[options_.warp_research_ids[i]] = i;
  // A shape's index is used as its hull's index too, so the fleet is planned only when both lists
  // have the same length.
  if (!options_.ship_shapes.empty() && options_.ship_shapes.size() == options_.hull_ids.size()) plan_fleet();
  plan_artifacts();
  plan_factions();
}

// Fixes each ship's hull, tier, level and parts once, so ship() can send the same ship on every
// sync. It also records per blueprint whether the account has the hull, which blueprint_amount()
// turns into a number.
void ModSim::plan_fleet() {
  const auto& shapes = options_.ship_shapes;
  // A stream of its own, so the batches draw what they always drew.
  SeededRandom r(options_.seed * 0x9E3779B97F4A7C15ull + 0x5EED);
  // The hulls a warp research names come first; then, shuffled, those the Shipyard builds at this
  // Ops level (it asks six levels a grade).
  std::vector<size_t> order, rest;
  // Featured hulls are taken without regard to the grade cap below, and in the order they are
  // listed.
  for (int64_t hull : options_.featured_hulls)
    for (size_t i = 0; i < options_.hull_ids.size(); ++i)
      if (options_.hull_ids[i] == hull) order.push_back(i);
  // Whole division: level 29 gives grade 4 and level 30 gives grade 5.
  const int64_t grade_cap = std::max<int64_t>(1, ops_level_ / 6);
  for (size_t i = 0; i < shapes.size(); ++i)
    if (shapes[i].grade <= grade_cap && !shapes[i].tiers.empty() && std::find(order.begin(), order.end(), i) == order.end())
      rest.push_back(i);
  // A Fisher-Yates shuffle from the end, drawn from the fleet's own generator `r`.
  for (size_t i = rest.size(); i > 1; --i) std::swap(rest[i - 1], rest[static_cast<size_t>(r.range(0, static_cast<int64_t>(i) - 1))]);
  order.insert(order.end(), rest.begin(), rest.end());
  // With no hull to choose from, fleet_ and blueprints_ stay empty; ship() then sends random ships
  // and resource() doesn't look for blueprint amounts.
  if (order.empty()) return;

  const int64_t tier_cap = 1 + ops_level_ / 5;
  for (int64_t k = 0; k < SHIP_IDS.count; ++k) {
    PlannedShip p;
    // Wraps around when there are more ships than hulls: with 10 hulls, ship 10 is of the same
    // hull as ship 0.
    p.shape = order[static_cast<size_t>(k) % order.size()];
    const ShipShape& s = shapes[p.shape];
    const auto tiers = static_cast<int64_t>(s.tiers.size());
    // The lowest of three limits. At Ops 30 the cap is 7, so a hull with max_tier 10 but parts for
    // 5 tiers gets 5.
    const int64_t top = std::clamp<int64_t>(std::min<int64_t>(s.max_tier, tier_cap), 1, tiers);
    // Most ships low, a few near the top: the lower of two draws. Levels near the tier's cap.
    p.tier = 1 + std::min(r.range(0, top - 1), r.range(0, top - 1));
    // Tier 3 gives 15 less 0 to 4, so level 11 to 15, then held within the hull's own maximum.
    p.level = std::clamp<int64_t>(p.tier * 5 - r.range(0, 4), 1, std::max(1, s.max_level));

    // Every part of the tiers below; all but one or two of its own tier, now and then the engine.
    Json parts = Json::array();
    // Tiers count from 1 and the lists from 0, so a tier 3 ship gets all of lists 0 and 1 here.
    for (int64_t t = 1; t < p.tier; ++t)
      for (int64_t id : s.tiers[static_cast<size_t>(t - 1)]) parts.push_back(id);
    std::vector<int64_t> fitted = s.tiers[static_cast<size_t>(p.tier - 1)];
    const int64_t engine = s.engines[static_cast<size_t>(p.tier - 1)];
    const int64_t missing = 1 + (r.chance(0.35) ? 1 : 0);
    // An engine id of 0 means the tier has none. Otherwise it must be among the tier's own parts,
    // since the found position is erased directly.
    if (engine && r.chance(0.2)) fitted.erase(std::find(fitted.begin(), fitted.end(), engine));
    // A removed engine counts towards `missing`. With 6 parts, `missing` 2 and the engine gone,
    // one more part goes and 4 stay. The first part left is not picked here, so the ship keeps at
    // least one part of its tier.
    while (static_cast<int64_t>(s.tiers[static_cast<size_t>(p.tier - 1)].size() - fitted.size()) < missing && fitted.size() > 1)
      fitted.erase(fitted.begin() + r.range(1, static_cast<int64_t>(fitted.size()) - 1));
    // One in nine of each hull's first ship can pay for its next tier (blueprints belong to the hull, so
    // the hull's other ships can too). Parts already built for the next tier: a few, or all on some.
    if (p.tier < tiers) {
      // With 20 hulls, ships 4 and 13 are ready; ship 22 would fit the pattern but is past the
      // first round of hulls.
      p.ready = k % 9 == 4 && k < static_cast<int64_t>(order.size());
      // Index p.tier is the tier above the ship's own, because the lists start at 0. The check
      // above makes sure it exists.
      const auto& next = s.tiers[static_cast<size_t>(p.tier)];
      const auto built = static_cast<size_t>(p.ready && r.chance(0.3) ? static_cast<int64_t>(next.size()) : r.range(0, 3));
      for (size_t i = 0; i < built && i < next.size(); ++i) fitted.push_back(next[i]);
    }
    for (int64_t id : fitted) parts.push_back(id);
    if (r.chance(0.15)) parts.insert(parts.begin() + r.range(0, static_cast<int64_t>(parts.size())), 0);  // an empty slot
    p.components = std::move(parts);

    // 0 means no ship of the hull, 1 a ship, 2 a ship ready for its next tier. Taking the larger
    // keeps a later ship of the same hull from undoing a 2.
    int& state = blueprints_[s.blueprint];
    state = std::max(state, p.ready ? 2 : 1);
    fleet_.push_back(std::move(p));
  }
  // emplace() leaves existing entries alone, so only hulls without a ship get the 0.
  for (const auto& s : shapes) blueprints_.emplace(s.blueprint, 0);
}

// Blueprints of a hull: plenty where a ship of it is ready to tier up, less than one part's worth where
// the account has it otherwise, a few hundred toward building it where it doesn't.
int64_t ModSim::blueprint_amount(int64_t rid) const {
  // Seeded from the blueprint's id, so the amount is the same on every call and rng_ isn't
  // touched.
  SeededRandom r(options_.seed ^ (static_cast<uint64_t>(rid) * 0xC2B2AE3D27D4EB4Full));
  const int64_t drawn = r.range(0, 1000000);
  // at() throws for an id that isn't a planned blueprint, so callers must check or take the id
  // from the fleet.
  switch (blueprints_.at(rid)) {
    // One draw serves all three cases: 123456 gives 356 here, 0 in the next and 256 in the last.
    case 2: return 300 + drawn % 200;
    case 1: return drawn % 6;
    default: return drawn % 400;
  }
}

// Shapes two 64-bit draws as a version 4 UUID: the third group starts with 4, and the 0x8000 bit
// over 14 random bits makes the fourth start with 8, 9, a or b.
std::string ModSim::uuid() {
  const uint64_t a = rng_.next(), b = rng_.next();
  return fmt::format("{:08x}-{:04x}-4{:03x}-{:04x}-{:012x}", a >> 32, (a >> 16) & 0xFFFF, a & 0xFFF,
                     0x8000 | ((b >> 48) & 0x3FFF), b & 0xFFFFFFFFFFFFull);
}

Json ModSim::resource(int64_t rid, bool alliance) {
  // Drawn even when a planned amount replaces it, so the records after this one don't depend on
  // which ids are planned. If several plans name the id, factions win over artifacts and artifacts
  // over blueprints.
  int64_t amount = rng_.range(0, 90000000);
  if (!alliance && blueprints_.count(rid)) amount = blueprint_amount(rid);
  if (auto a = artifact_amounts_.find(rid); !alliance && a != artifact_amounts_.end()) amount = a->second;
  if (auto f = faction_amounts_.find(rid); !alliance && f != faction_amounts_.end()) amount = f->second;
  return {{"type", alliance ? "alliance_resource" : "resource"}, {"rid", rid}, {"amount", amount}};
}

Json ModSim::officer(int64_t oid) {
  // The same four draws as always, so the records after this one stay as they were.
  const int64_t drawn_level = rng_.range(1, 60), drawn_rank = rng_.range(1, 5), drawn_shards = rng_.range(0, 400),
                xp = rng_.range(0, 2000000);
  // The officer's id picks its standing: one in ten not recruited yet (half of those collecting shards),
  // one in twenty ready to promote (at its rank's level cap, every shard there), the rest at a level
  // below their rank's cap. The sample catalog caps rank r at level 10 r and asks at most 20 r x rarity
  // shards for rank r.
  const int64_t kind = ((oid % 20) + 20) % 20;
  // Lands 1 to 9 levels below the rank's cap: rank 3 with a drawn level of 25 gives 30 - 1 - 7 =
  // 22.
  int64_t rank = drawn_rank, level = rank * 10 - 1 - drawn_level % 9, shards = drawn_shards / 4;
  if (kind <= 1) {
    // Rank 0 stands for not recruited. Kind 0 has no shards, kind 1 has 1 to 60.
    rank = 0;
    level = 0;
    shards = kind == 0 ? 0 : 1 + drawn_shards % 60;
  } else if (kind == 2) {
    // Held to 4 so that there is a higher rank left to promote to.
    rank = std::min<int64_t>(drawn_rank, 4);
    level = rank * 10;
    // Covers the next rank's cost whatever was drawn: at rank 2 it is 20 * 3 * 4 = 240 shards, and
    // the draw only adds to that.
    shards = 20 * (rank + 1) * 4 + drawn_shards;
  }
  return {{"type", "officer"}, {"oid", oid}, {"level", level}, {"rank", rank}, {"shard_count", shards}, {"xp", xp}};
}

Json ModSim::trait(int64_t oid, int64_t tid) {
  return {{"type", "trait"}, {"oid", oid}, {"tid", tid}, {"level", rng_.range(1, 5)}};
}

Json ModSim::ship(int64_t psid) {
  // Parts, level and tier are drawn even for a planned ship that ignores most of them, which keeps
  // the number of draws the same for both kinds.
  Json components = Json::array();
  for (int i = 0; i < 6; ++i) components.push_back(rng_.range(100000, 999999));
  const int64_t level = rng_.range(1, 60), tier = rng_.range(1, 10);
  const int64_t k = psid - SHIP_IDS.first;
  // Without a planned ship for this id, the record is made from the draws above.
  if (k < 0 || k >= static_cast<int64_t>(fleet_.size()))
    return {{"type", "ship"}, {"psid", psid}, {"hull_id", hulls_.at(psid)}, {"level", level}, {"tier", tier},
            {"components", components}};
  // A fleet ship is the same on every sync but for its progress into the next level.
  const PlannedShip& p = fleet_[static_cast<size_t>(k)];
  // Reuses the first drawn part instead of drawing again: 123456 gives 0.56, and the result stays
  // below 1.
  const double progress = static_cast<double>(components[0].get<int64_t>() % 100) / 100.0;
  return {{"type", "ship"}, {"psid", psid}, {"hull_id", options_.hull_ids[p.shape]}, {"level", p.level},
          {"tier", p.tier}, {"level_percentage", progress}, {"components", p.components}};
}

Json ModSim::research(int64_t rid) {
  // Drawn first in all cases; the steps below rescale or replace it, and the last one that applies
  // wins: row, then warp research, then artifacts.
  int64_t level = rng_.range(0, 30);
  if (auto shape = research_shape_.find(rid); shape != research_shape_.end()) {
    // A player at Ops N has worked through about N / 5 rows of a tree: the rows above that are a
    // third done to maxed, the next two rows under half done, deeper ones untouched.
    const auto [max, row] = shape->second;
    // At Ops 30 this is 6: rows up to 4 use the first formula, rows 5 and 6 the second, and deeper
    // ones get 0. With a maximum of 30 and a draw of 15, those give levels 20 and 7.
    const int64_t depth = ops_level_ / 5;
    if (row < depth - 1)
      level = max * (15 + level) / 45;
    else if (row <= depth)
      level = max * level / 60;
    else
      level = 0;
    level = std::clamp<int64_t>(level, 0, max);
  }
  if (auto plan = warp_plan_.find(rid); plan != warp_plan_.end()) {
    // Warp research: in turn maxed, untouched and half done.
    const auto shape = research_shape_.find(rid);
    // Without a known shape, 10 stands in as the maximum, so a half done one is at level 5.
    const int64_t max = shape != research_shape_.end() ? shape->second.first : 10;
    level = plan->second % 3 == 0 ? max : plan->second % 3 == 1 ? 0 : max / 2;
  }
  if (auto a = artifact_levels_.find(rid); a != artifact_levels_.end()) level = a->second;
  return {{"type", "research"}, {"rid", rid}, {"level", level}};
}

Json ModSim::module(int64_t bid) {
  // Building 0 carries the Ops level itself and takes no draw. The others stay at or below it.
  int64_t level = bid == 0 ? ops_level_ : std::min(ops_level_, rng_.range(1, ops_level_));
  // Keeps the lab at most two levels behind: at Ops 30 it has at least level 28.
  if (bid == options_.research_lab_id) level = std::max(level, ops_level_ - 2);
  // A negative gallery level means none is planned, and the drawn level stands.
  if (bid == options_.artifacts.gallery && gallery_level_ >= 0) level = gallery_level_;
  return {{"type", "module"}, {"bid", bid}, {"level", level}};
}

Json ModSim::ft(int64_t fid) {
  // A braced list is evaluated left to right, so level is drawn before tier. Swapping fields that
  // draw would change the sample.
  return {{"type", "ft"}, {"fid", fid}, {"level", rng_.range(1, 40)}, {"tier", rng_.range(1, 5)}};
}

Json ModSim::inventory(int64_t item_type, int64_t refid) {
  return {{"type", "inventory"}, {"item_type", item_type}, {"refid", refid}, {"count", rng_.range(0, 5000)}};
}

// Builds a timer and remembers its uuid in jobs_, so that a later completed_job record can name
// one that was really sent.
Json ModSim::new_job() {
  Json job = {{"type", "job"},
              {"uuid", uuid()},
              {"job_type", JOB_TYPE_IDS.at(rng_.range(0, JOB_TYPE_IDS.count - 1))},
              {"start_time", now_ - rng_.range(0, 7200)},
              {"duration", rng_.range(60, 86400 * 3)},
              {"reduction", rng_.range(0, 3600)}};
  // Picks the id the record carries. Case 2 adds none, which is how the checks below recognize a
  // ship under construction.
  switch (rng_.range(0, 3)) {
    case 0: job["bid"] = modules_.at(rng_.range(0, modules_.count - 1)); job["level"] = ops_level_; break;
    case 1: job["rid"] = research_.at(rng_.range(0, research_.count - 1)); job["level"] = rng_.range(1, 30); break;
    case 2: job["level"] = rng_.range(1, 60); break;
    default: job["aid"] = AWAY_IDS.at(rng_.range(0, AWAY_IDS.count - 1)); break;
  }
  // Each timer is of the kind its record names, as the game sends them: a building upgrade, research,
  // an away team, and otherwise a ship under construction.
  if (job.contains("bid")) job["job_type"] = 1;
  else if (job.contains("rid")) job["job_type"] = 3;
  else if (job.contains("aid")) job["job_type"] = 13;
  else job["job_type"] = 2;
  jobs_.push_back(job["uuid"].get<std::string>());
  return job;
}

Json ModSim::mission(int64_t mid) { return {{"type", "mission"}, {"mid", mid}, {"completed_at", now_}}; }

Json ModSim::active_mission(int64_t mid) {
  return {{"type", "active_mission"}, {"mid", mid}, {"step", rng_.range(0, 4)}, {"progress", rng_.range(0, 100)}};
}

Json ModSim::buff(int64_t bid) {
  return {{"type", "buff"}, {"bid", bid}, {"expiry_time", now_ + rng_.range(600, 86400)}, {"ranks", Json::array({rng_.range(1, 5)})}};
}

Json ModSim::slot(int64_t sid) { return {{"type", "slot"}, {"sid", sid}, {"slot_type", rng_.range(1, 4)}, {"psid", SHIP_IDS.at(sid)}}; }

Json ModSim::away_assignment(int64_t aid) {
  // The crew follows from the assignment's id alone, so sending the same one again names the same
  // officers.
  return {{"type", "away_assignment"}, {"aid", aid}, {"end_time", now_ + rng_.range(600, 28800)},
          {"officers", Json::array({officers_.at(aid), officers_.at(aid + 7)})}};
}

Json ModSim::profile() {
  // Military might follows the Operations level without drawing from the random source, so the rest of
  // the sample stays as it was.
  const int64_t might = ops_level_ * ops_level_ * ops_level_ * 900 + ops_level_ * 12345;
  // At Ops 30 the might is 27,000 * 900 + 30 * 12,345 = 24,670,350.
  return {{"type", "profile"},     {"level", ops_level_},        {"name", "Kommandør Ærin"},
          {"alliance_id", 5512001}, {"power", rng_.range(1000000, 90000000)}, {"server", 42},
          {"military_might", might}};
}

Json ModSim::emerald_chain() {
  return {{"type", "emerald_chain"}, {"tier", rng_.range(1, 12)}, {"points", rng_.range(0, 100000)}};
}

Json ModSim::unknown() {
  return {{"type", rng_.pick(UNKNOWN_TYPES)}, {"id", rng_.range(1, 100000)}, {"value", rng_.range(0, 1000)}};
}

Json ModSim::collected_away_assignment() {
  return {{"type", "collected_away_assignment"}, {"aid", AWAY_IDS.at(rng_.range(0, AWAY_IDS.count - 1))},
          {"collected_at", now_}, {"rewards", Json::array({{{"rid", resources_.at(rng_.range(0, 50))}, {"amount", rng_.range(1, 5000)}}})}};
}

Json ModSim::keyless() {
  // Keyed types whose key field is missing or null (the mod does send a few).
  switch (rng_.range(0, 2)) {
    case 0: return {{"type", "trait"}, {"oid", officers_.at(rng_.range(0, 50))}, {"level", 1}};
    case 1: return {{"type", "resource"}, {"rid", nullptr}, {"amount", rng_.range(0, 100)}};
    default: return {{"type", "officer"}, {"level", rng_.range(1, 10)}};
  }
}

// Carries 12 parts and 14 stats per ship, so the ship count sets how large a battle log gets.
Json ModSim::fleet_snapshot(int ships) {
  Json list = Json::array();
  for (int i = 0; i < ships; ++i) {
    Json components = Json::array();
    for (int c = 0; c < 12; ++c) components.push_back(rng_.range(100000000, 999999999));
    Json stats = Json::object();
    for (const char* s : {"hull_hp", "shield_hp", "attack", "defense", "health", "crit_chance", "crit_damage",
                          "armor_pierce", "shield_pierce", "accuracy", "dodge", "armor", "absorption", "impulse"})
      stats[s] = rng_.range(1000, 9000000);
    list.push_back({{"ship_id", SHIP_IDS.at(i)}, {"hull_id", hulls_.at(i)}, {"level", rng_.range(1, 60)},
                    {"tier", rng_.range(1, 10)}, {"officers", Json::array({officers_.at(i), officers_.at(i + 1), officers_.at(i + 2)})},
                    {"components", components}, {"stats", stats}});
  }
  return {{"fleet_id", rng_.range(1, 1000000)}, {"ships", list}};
}

Json ModSim::battlelog() {
  // Raised before use, so each log gets a new id. The record and its journal must carry the same
  // one.
  ++battle_serial_;
  // Each side holds two separate snapshots of half the ships. With battle_ships at 10, a log has 4
  // snapshots of 5 ships, 20 in all.
  auto side = [&](int64_t id) {
    Json fleet = fleet_snapshot(options_.battle_ships / 2);
    Json data = {{"fleet_id", fleet["fleet_id"]}, {"player_id", id}, {"hull_id", hulls_.at(id)},
                 {"officer_ids", Json::array({officers_.at(id), officers_.at(id + 3)})}};
    // Keyed by the fleet id as text, since JSON object keys are strings; it matches the fleet_id
    // given above.
    data["deployed_fleets"] = {{fmt::to_string(fleet["fleet_id"].get<int64_t>()), fleet}};
    data["deployed_fleet"] = fleet_snapshot(options_.battle_ships / 2);
    return data;
  };
  Json rounds = Json::array();
  for (int r = 0; r < 6; ++r)
    rounds.push_back({{"round", r + 1}, {"damage", rng_.range(0, 5000000)}, {"shots", rng_.range(1, 40)}});
  Json journal = {{"id", 7000000 + battle_serial_},
                  {"battle_time", now_},
                  {"initiator_id", 4242},
                  {"target_id", rng_.range(10000, 99999)},
                  {"initiator_fleet_data", side(1)},
                  {"target_fleet_data", side(2)},
                  {"rounds", rounds}};
  return {{"type", "battlelog"}, {"id", 7000000 + battle_serial_}, {"battle_time", now_},
          {"battle_type", rng_.range(1, 6)}, {"journal", journal}};
}

// Sends the account kind by kind in table order. Planned blueprints, artifacts and faction amounts
// are added whatever their position in the id lists, so `records` is a target and the result may
// be longer.
Json ModSim::login_dump(size_t records) {
  now_ += 600;
  Json out = Json::array();
  const double scale = static_cast<double>(records) / 5000.0;
  // For 1,000 records the mission share of 1,420 becomes 284. A battlelog share of 5 would round
  // to 0 at 100 records and is lifted to 1, so small dumps still have the kind.
  auto count_of = [&](int per_5000, int64_t cap) {
    const auto n = static_cast<int64_t>(std::llround(per_5000 * scale));
    return std::clamp<int64_t>(n, per_5000 > 0 ? 1 : 0, cap);
  };
  // Puts aside up to 64 records, about 2 in 100, for incremental() to repeat unchanged. Once 64
  // are kept the chance is no longer drawn.
  auto keep = [&](Json r) {
    if (sent_.size() < 64 && rng_.chance(0.02)) sent_.push_back(r);
    out.push_back(std::move(r));
  };
  out.push_back(profile());
  out.push_back(emerald_chain());
  for (const auto& share : kLoginShares) {
    const std::string kind = share.kind;
    if (kind == "resource") {
      const int64_t n = count_of(share.per_5000, resources_.count);
      // Ids already in the batch, so the planned amounts added below don't send one twice.
      // insert().second is true only for a new id.
      std::unordered_set<int64_t> sent;
      for (int64_t i = 0; i < n; ++i) {
        sent.insert(resources_.at(i));
        keep(resource(resources_.at(i)));
      }
      // The blueprints of the fleet's hulls, wherever they stand in the list.
      for (const auto& p : fleet_) {
        // Several ships can share a hull, so its blueprint is sent for the first of them. An id of
        // 0 means there is none.
        const int64_t bp = options_.ship_shapes[p.shape].blueprint;
        if (bp && sent.insert(bp).second) out.push_back({{"type", "resource"}, {"rid", bp}, {"amount", blueprint_amount(bp)}});
      }
      // Artifact shards, dust and tokens likewise.
      for (const auto& [rid, amount] : artifact_amounts_)
        if (sent.insert(rid).second) out.push_back({{"type", "resource"}, {"rid", rid}, {"amount", amount}});
      // And the factions' reputation and recruit tokens.
      for (const auto& [rid, amount] : faction_amounts_)
        if (sent.insert(rid).second) out.push_back({{"type", "resource"}, {"rid", rid}, {"amount", amount}});
    } else if (kind == "alliance_resource") {
      for (int64_t i = 0, n = count_of(share.per_5000, ALLIANCE_RESOURCE_IDS.count); i < n; ++i)
        keep(resource(ALLIANCE_RESOURCE_IDS.at(i), true));
    } else if (kind == "officer") {
      for (int64_t i = 0, n = count_of(share.per_5000, officers_.count); i < n; ++i) keep(officer(officers_.at(i)));
    } else if (kind == "trait") {
      // Three traits per officer: i = 7 gives the officer at position 2 and the trait at offset 1
      // * 10 + 2 = 12.
      for (int64_t i = 0, n = count_of(share.per_5000, officers_.count * 3); i < n; ++i)
        keep(trait(officers_.at(i / 3), TRAIT_IDS.first + (i % 3) * 10 + (i / 3) % 10));
    } else if (kind == "ship") {
      for (int64_t i = 0, n = count_of(share.per_5000, SHIP_IDS.count); i < n; ++i) keep(ship(SHIP_IDS.at(i)));
    } else if (kind == "research") {
      const int64_t n = count_of(share.per_5000, research_.count);
      std::unordered_set<int64_t> sent;
      for (int64_t i = 0; i < n; ++i) {
        sent.insert(research_.at(i));
        keep(research(research_.at(i)));
      }
      // Every artifact, wherever it stands in the list.
      for (const auto& [rid, level] : artifact_levels_)
        if (sent.insert(rid).second) out.push_back({{"type", "research"}, {"rid", rid}, {"level", level}});
    } else if (kind == "module") {
      // Starts out true when no gallery is planned, so that nothing is added after the loop.
      bool gallery = gallery_level_ < 0;
      for (int64_t i = 0, n = count_of(share.per_5000, modules_.count); i < n; ++i) {
        gallery = gallery || modules_.at(i) == options_.artifacts.gallery;
        keep(module(modules_.at(i)));
      }
      if (!gallery) out.push_back({{"type", "module"}, {"bid", options_.artifacts.gallery}, {"level", gallery_level_}});
    } else if (kind == "ft") {
      for (int64_t i = 0, n = count_of(share.per_5000, FT_IDS.count); i < n; ++i) keep(ft(FT_IDS.at(i)));
    } else if (kind == "inventory") {
      // Remembered for the filling at the end, which goes on from the first item not sent here.
      inventory_count_ = count_of(share.per_5000, ITEM_TYPES.count * ITEM_REFIDS.count);
      for (int64_t i = 0; i < inventory_count_; ++i)
        keep(inventory(ITEM_TYPES.at(i % ITEM_TYPES.count), ITEM_REFIDS.at(i / ITEM_TYPES.count)));
    } else if (kind == "job") {
      // Timers are sent only when none is outstanding; a later dump with timers still open leaves
      // them out.
      if (jobs_.empty())
        for (int64_t i = 0, n = count_of(share.per_5000, 40); i < n; ++i) out.push_back(new_job());
    } else if (kind == "mission") {
      // The first missions are done; the cursor then points past every mission seen so far.
      // Leave part of the story open: the last 200 of a large game, half of a small one.
      const int64_t n = count_of(share.per_5000, missions_.count - std::min<int64_t>(200, missions_.count / 2));
      // Neither value goes down, so a smaller dump later on doesn't reopen finished missions or
      // hand out the same ones again.
      completed_ = std::max(completed_, n);
      next_mission_ = std::max(next_mission_, completed_);
      for (int64_t i = 0; i < completed_; ++i) keep(mission(missions_.at(i)));
    } else if (kind == "active_mission") {
      // Chosen once and then sent again by each dump until incremental() completes them. The
      // number is capped at a quarter of the missions left, between 1 and 40: with 120 left, at
      // most 30.
      if (active_.empty()) {
        for (int64_t i = 0, n = count_of(share.per_5000, std::max<int64_t>(1, std::min<int64_t>(40, (missions_.count - next_mission_) / 4)));
             i < n; ++i)
          active_.push_back(missions_.at(next_mission_++));
        active_.insert(active_.end(), options_.log_only_mission_ids.begin(), options_.log_only_mission_ids.end());
      }
      for (int64_t mid : active_) out.push_back(active_mission(mid));
    } else if (kind == "buff") {
      // Takes at most half of the buff ids, which leaves others for incremental() to start.
      if (buffs_.empty())
        for (int64_t i = 0, n = count_of(share.per_5000, BUFF_IDS.count / 2); i < n; ++i) buffs_.push_back(BUFF_IDS.at(i));
      for (int64_t bid : buffs_) out.push_back(buff(bid));
    } else if (kind == "slot") {
      for (int64_t i = 0, n = count_of(share.per_5000, SLOT_IDS.count); i < n; ++i) keep(slot(SLOT_IDS.at(i)));
    } else if (kind == "away_assignment") {
      for (int64_t i = 0, n = count_of(share.per_5000, AWAY_IDS.count); i < n; ++i) keep(away_assignment(AWAY_IDS.at(i)));
    } else if (kind == "battlelog") {
      for (int64_t i = 0, n = count_of(share.per_5000, 50); i < n; ++i) out.push_back(battlelog());
    } else if (kind == "unknown") {
      for (int64_t i = 0, n = count_of(share.per_5000, 200); i < n; ++i) out.push_back(unknown());
    } else if (kind == "collected_away_assignment") {
      for (int64_t i = 0, n = count_of(share.per_5000, 200); i < n; ++i) out.push_back(collected_away_assignment());
    } else if (kind == "keyless") {
      for (int64_t i = 0, n = count_of(share.per_5000, 50); i < n; ++i) out.push_back(keyless());
    } else if (kind == "repeat") {
      // The mod repeats records it already sent, unchanged.
      for (int64_t i = 0, n = count_of(share.per_5000, 200); i < n && !out.empty(); ++i)
        out.push_back(Json(out[static_cast<size_t>(rng_.range(0, static_cast<int64_t>(out.size()) - 1))]));
    }
  }
  // Tops the batch up with items that follow those already sent: after 560 of them the first one
  // added is number 560. It also ends after one pass over the item grid, so a very large request
  // can come out short.
  for (int64_t i = 0; out.size() < records && i < ITEM_TYPES.count * ITEM_REFIDS.count; ++i) {
    const int64_t n = inventory_count_ + i;
    out.push_back(inventory(ITEM_TYPES.at(n % ITEM_TYPES.count), ITEM_REFIDS.at(n / ITEM_TYPES.count)));
  }
  return out;
}

// Moves the clock on and adds weighted changes until the batch is full. Even with `records` at 0
// the result has one record.
Json ModSim::incremental(size_t records) {
  now_ += rng_.range(5, 120);
  int total = 0;
  for (const auto& w : kChangeWeights) total += w.weight;
  Json out = Json::array();
  // Always at least one real change, so every batch moves the stored state.
  out.push_back(resource(resources_.at(rng_.range(0, 40))));
  // Some rolls add nothing, such as a repeat with nothing put aside, so this goes by the size
  // reached and not by the number of rolls.
  while (out.size() < records) {
    // Walks the table taking off weights: a roll of 35 passes resource (30) and alliance_resource
    // (2), and the 3 left falls within officer (8).
    int roll = static_cast<int>(rng_.range(0, total - 1));
    std::string kind;
    for (const auto& w : kChangeWeights) {
      if (roll < w.weight) {
        kind = w.kind;
        break;
      }
      roll -= w.weight;
    }
    auto pick = [&](IdRange r) { return r.at(rng_.range(0, r.count - 1)); };
    if (kind == "resource") out.push_back(resource(pick(resources_)));
    else if (kind == "alliance_resource") out.push_back(resource(pick(ALLIANCE_RESOURCE_IDS), true));
    else if (kind == "officer") out.push_back(officer(pick(officers_)));
    else if (kind == "trait") {
      // The same numbering as in login_dump(), so a change names an officer and trait pair the
      // dump can have sent.
      const int64_t i = rng_.range(0, officers_.count * 3 - 1);
      out.push_back(trait(officers_.at(i / 3), TRAIT_IDS.first + (i % 3) * 10 + (i / 3) % 10));
    } else if (kind == "research") out.push_back(research(pick(research_)));
    else if (kind == "module") out.push_back(module(pick(modules_)));
    else if (kind == "inventory") out.push_back(inventory(pick(ITEM_TYPES), pick(ITEM_REFIDS)));
    else if (kind == "job") out.push_back(new_job());
    else if (kind == "completed_job") {
      // Four times in five a known timer ends, and its uuid is dropped so that it isn't completed
      // twice.
      if (!jobs_.empty() && rng_.chance(0.8)) {
        const auto i = static_cast<size_t>(rng_.range(0, static_cast<int64_t>(jobs_.size()) - 1));
        out.push_back({{"type", "completed_job"}, {"uuid", jobs_[i]}});
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        out.push_back({{"type", "completed_job"}, {"uuid", uuid()}});  // a timer never stored
      }
    } else if (kind == "buff") {
      const int64_t bid = pick(BUFF_IDS);
      // Listed once however often it is renewed, so that one expiry takes it off.
      if (std::find(buffs_.begin(), buffs_.end(), bid) == buffs_.end()) buffs_.push_back(bid);
      out.push_back(buff(bid));
    } else if (kind == "expired_buff") {
      // The buff listed longest ends first. With none running, a random id is reported as expired.
      const int64_t bid = buffs_.empty() ? pick(BUFF_IDS) : buffs_.front();
      if (!buffs_.empty()) buffs_.erase(buffs_.begin());
      out.push_back({{"type", "expired_buff"}, {"bid", bid}});
    } else if (kind == "active_mission") {
      // Moving the cursor on keeps this mission from being started or completed a second time as a
      // new one.
      const int64_t mid = missions_.at(next_mission_++);
      active_.push_back(mid);
      out.push_back(active_mission(mid));
    } else if (kind == "mission") {
      // Active missions finish in the order they started. With none active, the next mission is
      // completed without having been active.
      if (!active_.empty()) {
        const int64_t mid = active_.front();
        active_.erase(active_.begin());
        out.push_back(mission(mid));
      } else {
        out.push_back(mission(missions_.at(next_mission_++)));
      }
    } else if (kind == "battlelog") out.push_back(battlelog());
    else if (kind == "unknown") out.push_back(unknown());
    else if (kind == "collected_away_assignment") out.push_back(collected_away_assignment());
    else if (kind == "profile") {
      // The chance is drawn first, so the number of draws is the same at the top level. A higher
      // level feeds later might, building and research values, while the planned fleet stays as it
      // was.
      if (rng_.chance(0.3) && ops_level_ < MAX_OPS_LEVEL) ++ops_level_;
      out.push_back(profile());
    } else if (kind == "emerald_chain") out.push_back(emerald_chain());
    else if (kind == "repeat") {
      // Empty until a login dump has put records aside; the loop then simply rolls again.
      if (!sent_.empty()) out.push_back(rng_.pick(sent_));
    } else if (kind == "keyless") out.push_back(keyless());
    else if (kind == "ship") out.push_back(ship(pick(SHIP_IDS)));
    else if (kind == "slot") out.push_back(slot(pick(SLOT_IDS)));
    else if (kind == "away_assignment") out.push_back(away_assignment(pick(AWAY_IDS)));
    else if (kind == "ft") out.push_back(ft(pick(FT_IDS)));
  }
  return out;
}

}  // namespace quenlow::tools
