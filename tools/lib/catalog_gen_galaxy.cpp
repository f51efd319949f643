// Systems with their planets, mines and hazards, and the hostiles that roam them.
#include <algorithm>

#include <fmt/format.h>

#include "lib/catalog_gen_world.h"

namespace quenlow::tools::catgen {

namespace {

struct Territory {
  int64_t faction;  // -1: independent
  int64_t hx, hy;   // home, in map units
};

// build_galaxy deals systems to these homes in turn, so the order here decides which system lands
// where. With ten entries each gets 4 systems at the small scale and 300 at the full one.
const std::vector<Territory> kTerritories = {
    {kFederation, -1800, 0}, {kKarvan, 1800, 0},   {kSelvan, 0, 1800},      {-1, 0, 0},
    {kAugmented, 0, -1800},  {kRogue, -1400, 1400}, {kOrvessi, 1400, -1400}, {kSwarm, 1500, 1500},
    {kCogren, -1500, -1500}, {kEclipse, 2400, 2400}};

const char* kRoman[] = {"I", "II", "III", "IV", "V"};

// Mined resources by level band: core low, graded ores higher, data in Augmented space.
std::vector<int64_t> pick_mines(const World& w, SeededRandom& rng, int level, int64_t faction) {
  // Collects the names of candidate resources and resolves them to ids only when drawn. Conditions
  // add to the list and don't exclude each other: a system in Augmented space offers data as well
  // as core and graded raw materials.
  std::vector<std::string> options;
  if (faction == kAugmented) options = {"Corrupted Data", "Decoded Data"};
  if (level < 20) options.insert(options.end(), {"Parsteel", "Tritanium", "Dilithium"});
  else options.insert(options.end(), {"Tritanium", "Dilithium"});
  if (faction == -1) options.push_back("Latinum");
  // The grade rises every 12 levels and is held to the grades that exist: level 10 gives 1, raised
  // to 2; level 40 gives 4; level 60 gives 6 at the full scale and 4 at the small one.
  const int g = std::clamp(level / 12 + 1, 2, w.full ? 6 : 4);
  for (const char* kind : {"Ore", "Gas", "Crystal"}) options.push_back(fmt::format("{}★ Raw {}", g, kind));
  if (level >= 45) options.insert(options.end(), {"Σ Raw Crystal", "Isogen Tier 1"});
  if (level >= 55) options.insert(options.end(), {"Transogen", "Trellium-D"});
  std::vector<int64_t> mines;
  const int n = static_cast<int>(rng.range(1, 3));
  for (int i = 0; i < n; ++i) {
    const int64_t id = w.resource_id(rng.pick(options));
    // A name that resolves to 0 and a resource already picked are dropped without a new draw, so
    // the list can be shorter than n, or even empty.
    if (id && std::find(mines.begin(), mines.end(), id) == mines.end()) mines.push_back(id);
  }
  return mines;
}

}  // namespace

// Needs the resources and factions in w first, because mines and drops are looked up by name and
// hostiles copy their faction's loca. Systems are complete before the first hostile is made, since
// hostiles are placed by system level.
void build_galaxy(World& w) {
  auto rng = stream(w.options.seed, "galaxy");
  const std::vector<std::string> hazard_names = {"Hazard_IonStorm", "Hazard_RadiationBurst", "Hazard_GravityWell",
                                                 "Hazard_SubspaceRift", "Hazard_", "Hazard_CorrosiveNebula"};
  for (size_t i = 0; i < hazard_names.size(); ++i) w.hazards.push_back({40000 + static_cast<int64_t>(i), hazard_names[i]});

  const int n = w.full ? 3000 : 40;
  for (int i = 0; i < n; ++i) {
    const Territory& t = kTerritories[static_cast<size_t>(i) % kTerritories.size()];
    System s;
    s.id = w.fresh_id(rng);
    s.name = system_name(rng);
    // Levels spread over the whole range at every scale; the jitter keeps neighbours apart.
    s.level = std::clamp(1 + i * 70 / n + static_cast<int>(rng.range(-2, 2)), 1, 70);
    // Eclipse systems are raised to level 40 before anything is derived from the level. At the
    // small scale i = 9 starts near level 16 and ends up at 40, with the radius and warp that go
    // with it.
    if (t.faction == kEclipse) s.level = std::max(s.level, 40);
    // Half the side of a square around the home, growing with level: 100 at level 1 and 1480 at
    // level 70. The draws below work in thousandths of a unit, which gives coordinates three
    // decimals.
    const int64_t radius = 80 + s.level * 20;
    s.x = static_cast<double>(t.hx * 1000 + rng.range(-radius * 1000, radius * 1000)) / 1000.0;
    s.y = static_cast<double>(t.hy * 1000 + rng.range(-radius * 1000, radius * 1000)) / 1000.0;
    // The chance is drawn only if the level is high enough, as in the flags below, so changing a
    // threshold shifts all later draws of this stream.
    s.deep = s.level >= 35 && rng.chance(0.1);
    // Deep space belongs to no faction, even inside a faction's territory. A shared system lists
    // the territory's holder first, and hostiles take their faction from that first entry. The
    // list is not empty in any branch, which the later call to front() relies on.
    if (s.deep) s.factions = {-1};
    else if (t.faction == -1) s.factions = {-1};
    else if (rng.chance(0.08)) s.factions = {t.faction, kFederation == t.faction ? kKarvan : kFederation};
    else s.factions = {t.faction};
    // Deep, mirror and regional exclude one another, because each test requires the earlier flags
    // to be false. Surge, wave and outpost can be combined with any of them.
    s.mirror = !s.deep && s.level >= 30 && rng.chance(0.03);
    s.regional = !s.deep && !s.mirror && s.level >= 40 && rng.chance(0.03);
    s.surge = s.level >= 25 && rng.chance(0.05);
    s.wave = s.level >= 20 && rng.chance(0.04);
    s.outpost = rng.chance(0.04);
    // Mirror and regional systems have warp 0. Otherwise it grows with level, so level 30 gives
    // 125 to 137, and deep space adds 60.
    s.est_warp = (s.mirror || s.regional) ? 0 : static_cast<int>(5 + s.level * 4 + rng.range(0, 12));
    if (s.deep) s.est_warp += 60;
    // Outside Augmented space, every fourth system from i = 1 has no mines. The choice follows the
    // territory and not the system's own factions, so a deep-space system still gets the mines of
    // its surroundings.
    if (i % 4 != 1 || t.faction == kAugmented) {
      s.mines = pick_mines(w, rng, s.level, t.faction);
      for (int64_t rid : s.mines) {
        const Resource* r = nullptr;
        for (const auto& x : w.resources)
          if (x.id == rid) r = &x;
        // Core resources are plentiful, data is scarce, and anything else falls in between, even
        // if the lookup found nothing. A core draw of 5 gives 200000.
        const int64_t base = r && r->kind == "core" ? 40000 : r && r->kind == "data" ? 2000 : 6000;
        // One size is pushed per mine, so node_sizes and mines stay parallel; write_galaxy reads
        // both by the same index. A few sizes are 0.
        s.node_sizes.push_back(rng.chance(0.03) ? 0 : base * rng.range(1, 20));
      }
    }
    const int planets = static_cast<int>(rng.range(1, 4));
    for (int p = 0; p < planets; ++p) {
      Planet pl;
      pl.id = w.fresh_id(rng);
      // A system whose name ends in a numeral ("Marelka III") names its planets by letter ("Marelka III b").
      const bool numbered = std::any_of(std::begin(kRoman), std::end(kRoman), [&](const char* r) {
        return s.name.ends_with(std::string(" ") + r);
      });
      pl.name = rng.chance(0.1) ? "" : s.name + " " + (numbered ? std::string(1, static_cast<char>('b' + p)) : kRoman[p]);
      pl.x = static_cast<double>(rng.range(-500, 500));
      pl.y = static_cast<double>(rng.range(-500, 500)) / 2.0;
      s.planets.push_back(std::move(pl));
    }
    if (s.level >= 30 && rng.chance(0.25)) {
      s.hazard_level = static_cast<int>(rng.range(1, 5));
      s.hazards.push_back(w.hazards[static_cast<size_t>(rng.range(0, static_cast<int64_t>(w.hazards.size()) - 1))].first);
    }
    // Fixed positions, all below 40, so both scales contain each kind of name noise.
    s.noise = i == 3 ? 1 : i == 7 ? 2 : i == 11 ? 3 : 0;
    w.systems.push_back(std::move(s));
  }

  // Hostiles live in systems near their level.
  std::vector<std::vector<size_t>> by_level(80);
  for (size_t i = 0; i < w.systems.size(); ++i) by_level[static_cast<size_t>(w.systems[i].level)].push_back(i);
  // Picks a random system at the given level or the closest one that has any, trying the lower
  // level first at each distance: for 16 it looks at 16, 15, 17, 14 and so on. There must be at
  // least one system, as finding one is the only way out of the loop.
  auto near = [&](int level) -> size_t {
    for (int d = 0;; ++d) {
      for (int l : {level - d, level + d}) {
        if (l < 1 || l >= 80 || by_level[static_cast<size_t>(l)].empty()) continue;
        const auto& bucket = by_level[static_cast<size_t>(l)];
        return bucket[static_cast<size_t>(rng.range(0, static_cast<int64_t>(bucket.size()) - 1))];
      }
    }
  };
  const int nh = w.full ? 1200 : 30;
  for (int i = 0; i < nh; ++i) {
    Hostile h;
    h.id = w.fresh_id(rng);
    h.loca = w.fresh_id(rng, 10000, 9999999);
    h.level = std::clamp(1 + i * 70 / nh + static_cast<int>(rng.range(0, 2)), 1, 70);
    h.strength = static_cast<int64_t>(h.level) * h.level * 900 + rng.range(0, 5000);
    h.hull_type = static_cast<int>(rng.range(0, 3));
    h.scout = rng.chance(0.08);
    h.outpost = !h.scout && rng.chance(0.05);
    // Hostiles at i = 5, 22 and every 17 after that live in no system. For the others, a system
    // drawn twice is skipped, so they may have fewer than count but at least one.
    const int count = i % 17 == 5 ? 0 : static_cast<int>(rng.range(1, w.full ? 8 : 4));
    for (int k = 0; k < count; ++k) {
      const size_t si = near(h.level);
      if (std::find(h.systems.begin(), h.systems.end(), w.systems[si].id) != h.systems.end()) continue;
      h.systems.push_back(w.systems[si].id);
      // Stores the position this hostile will take when it is pushed at the end of the loop, so
      // nothing else may be added to w.hostiles before then. The link runs both ways: systems hold
      // indexes, hostiles hold system ids.
      w.systems[si].hostiles.push_back(w.hostiles.size());
    }
    const System* home = nullptr;
    for (const auto& s : w.systems)
      if (!h.systems.empty() && s.id == h.systems.front()) home = &s;
    // The first system's faction decides. With no system or an independent one it depends on i: of
    // the two without systems at the small scale, 5 becomes Zerhan and 22 nameless.
    h.faction = home && home->factions.front() != -1 ? home->factions.front()
                : i % 9 == 4                        ? kNameless
                                                    : (i % 2 ? kZerhan : kRogue);
    h.faction_loca = 0;
    for (const auto& f : w.factions)
      if (f.id == h.faction) h.faction_loca = f.loca;
    const int g = std::clamp(h.level / 12 + 1, 2, w.full ? 6 : 4);
    std::vector<std::string> loot = {"Parsteel", "Tritanium", "Dilithium", fmt::format("{}★ Refined Ore", g),
                                     fmt::format("{}★ Raw Gas", g), "Corrupted Data"};
    const int drops = static_cast<int>(rng.range(1, 3));
    for (int k = 0; k < drops; ++k) {
      const int64_t rid = w.resource_id(rng.pick(loot));
      // Unknown names are skipped before the amount is drawn. Unlike mines, repeats are kept, so a
      // hostile can list the same resource twice.
      if (!rid) continue;
      // The minimum is half the maximum, rounded down: level 20 with a draw of 51 gives 510 to
      // 1020. About one drop in ten has both at 0.
      const int64_t max = rng.chance(0.1) ? 0 : h.level * rng.range(50, 400);
      h.drops.push_back({rid, max / 2, max});
    }
    w.hostiles.push_back(std::move(h));
  }
}

void write_galaxy(const World& w, Sink& out) {
  Json summary = Json::array(), names = Json::array();
  names.push_back(tr_null("title", "Nowhere"));
  auto rng = stream(w.options.seed, "galaxy-files");
  for (const auto& s : w.systems) {
    Json e = Json::object();
    e["id"] = s.id;
    e["level"] = s.level;
    e["coords_x"] = s.x;
    e["coords_y"] = s.y;
    e["is_deep_space"] = s.deep;
    e["faction"] = s.factions;
    e["est_warp"] = s.est_warp;
    // Whole-number arithmetic, rounded down: 137 becomes 95, and 0 stays 0.
    e["est_warp_with_superhighways"] = s.est_warp * 7 / 10;
    e["mine_resources"] = s.mines;
    e["node_sizes"] = s.node_sizes;
    e["hazard_level"] = s.hazard_level;
    e["hazards_enabled"] = !s.hazards.empty();
    e["hazards"] = s.hazards;
    Json hostiles = Json::array();
    // The stored values are positions in w.hostiles, so that list must not be reordered between
    // building and writing. The summary gives no hostile ids; those are in the system's detail
    // file.
    for (size_t hi : s.hostiles) {
      const Hostile& h = w.hostiles[hi];
      hostiles.push_back(Json{{"level", h.level},
                              {"faction", Json{{"id", h.faction}, {"loca_id", h.faction_loca}}},
                              {"hull_type", h.hull_type}});
    }
    e["hostiles"] = std::move(hostiles);
    e["is_mirror_universe"] = s.mirror;
    e["is_regional_space"] = s.regional;
    e["is_surge_system"] = s.surge;
    e["is_wave_defense"] = s.wave;
    e["has_outpost"] = s.outpost;
    summary.push_back(std::move(e));

    name_entry(names, s.id, "title", s.name, s.noise, rng.chance(0.02));
    if (rng.chance(0.2)) names.push_back(tr(s.id, "subtitle", s.name + " sector"));
    for (const auto& p : s.planets)
      if (!p.name.empty()) names.push_back(tr(p.id, "title", p.name));

    Json detail = Json::object();
    detail["id"] = s.id;
    detail["level"] = s.level;
    Json mines = Json::array();
    // Each system's detail draws come from a stream keyed by its id, so a change in one system's
    // mines or hostiles leaves the other detail files alone.
    auto mrng = stream(w.options.seed, "system-mines", s.id);
    for (size_t m = 0; m < s.mines.size(); ++m) {
      const int nodes = static_cast<int>(mrng.range(1, w.full ? 12 : 3));
      for (int k = 0; k < nodes; ++k) {
        // The first node is the largest, so node_sizes agrees with the system file.
        const int64_t amount = k == 0 ? s.node_sizes[m] : s.node_sizes[m] * mrng.range(2, 9) / 10;
        // Later nodes hold 20 to 90 percent of the first: with 40000, a draw of 2 gives 8000. The
        // braces evaluate left to right, so rate and coordinates are drawn in the order written.
        mines.push_back(Json{{"resource", s.mines[m]},
                             {"amount", amount},
                             {"rate", static_cast<double>(mrng.range(5, 400)) / 100.0},
                             {"coords_x", static_cast<double>(mrng.range(-400, 400))},
                             {"coords_y", static_cast<double>(mrng.range(-400, 400))}});
      }
    }
    detail["mines"] = std::move(mines);
    Json planets = Json::array();
    // build_galaxy leaves p.missions untouched, so whatever assigns missions to planets has to run
    // before this.
    for (const auto& p : s.planets)
      planets.push_back(Json{{"id", p.id}, {"coords_x", p.x}, {"coords_y", p.y}, {"missions", p.missions}});
    detail["planets"] = std::move(planets);
    Json spawns = Json::array();
    for (size_t hi : s.hostiles) {
      Json points = Json::array();
      // Points lie within 500 units of the centre on each axis, in steps of an eighth.
      const int n_points = static_cast<int>(mrng.range(1, w.full ? 16 : 3));
      for (int k = 0; k < n_points; ++k)
        points.push_back(Json{{"coords_x", static_cast<double>(mrng.range(-4000, 4000)) / 8.0},
                              {"coords_y", static_cast<double>(mrng.range(-4000, 4000)) / 8.0},
                              {"radius", mrng.range(20, 80)},
                              {"respawn_seconds", mrng.range(30, 600)}});
      spawns.push_back(Json{{"id", w.hostiles[hi].id},
                            {"level", w.hostiles[hi].level},
                            {"count", mrng.range(2, 12)},
                            {"spawn_points", std::move(points)}});
    }
    detail["hostiles"] = std::move(spawns);
    out.detail("system", s.id, detail);
  }
  out.summary("system", summary);
  out.translation("systems", names);

  Json hostiles = Json::array();
  for (const auto& h : w.hostiles) {
    Json e = Json::object();
    e["id"] = h.id;
    e["loca_id"] = h.loca;
    e["level"] = h.level;
    e["strength"] = h.strength;
    e["faction"] = Json{{"id", h.faction}, {"loca_id", h.faction_loca}};
    e["hull_type"] = h.hull_type;
    e["is_scout"] = h.scout;
    e["is_outpost"] = h.outpost;
    e["systems"] = h.systems;
    // Starting from an explicit array makes a hostile without drops write an empty list and not
    // null.
    Json drops = Json::array();
    for (const auto& d : h.drops)
      drops.push_back(Json{{"resource_id", d.resource}, {"min", d.min}, {"max", d.max}});
    e["resources"] = std::move(drops);
    hostiles.push_back(std::move(e));
  }
  out.summary("hostile", hostiles);
}

}  // namespace quenlow::tools::catgen
