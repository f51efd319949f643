// Station buildings (Operations is building 0) and research, artifacts included.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "lib/catalog_gen_world.h"

namespace quenlow::tools::catgen {

namespace {

// Fills the world with station buildings, research trees and research projects, then turns that
// finished world into summaries, translation tables and one detail record per item. The building
// half reads the ships and their refits, so those must be in place first. The writing half takes
// the world as const and draws its remaining random details from streams keyed by item id. Many
// links rest on list position: a seeded building's id is its place in the list, and a project
// points to its tree by index. Artifact projects and the gallery's costs and buffs are handed to
// their own functions.
constexpr int64_t kResearchLab = 7, kShipyard = 8;
constexpr int64_t kRetiredResearch = 999999937, kRetiredBuilding = 9999;

struct BuildingSeed {
  const char* name;
  int section;
};

// Station (0) and drydock/defense (1) buildings, ids in list order from 0.
const std::vector<BuildingSeed> kBuildings = {
    {"Operations", 0},          {"Parsteel Generator A", 0}, {"Parsteel Warehouse", 0},   {"Tritanium Generator A", 0},
    {"Tritanium Warehouse", 0}, {"Dilithium Generator A", 0}, {"Dilithium Warehouse", 0}, {"Research Lab", 0},
    {"Shipyard", 1},            {"Drydock A", 1},            {"Academy", 0},              {"  Refinery ", 0},
    {"Defense Platform A", 1},  {"Drydock B", 1},            {"Parsteel Generator B", 0}, {"   ", 0},
    {"Tritanium Generator B", 0}, {"Dilithium Generator B", 0}, {"Combat Lab", 0},        {"Drydock C", 1},
    {"Officer Quarters", 0},    {"Defense Platform B", 1},   {"Drydock D", 1},            {"Galaxy Lab", 0},
    {"Parsteel Generator C", 0}, {"Tritanium Generator C", 0}, {"Dilithium Generator C", 0}, {"Latinum Vault", 0},
    {"Defense Platform C", 1},  {"Drydock E", 1},            {"Fleet Command", 0},        {"Station Shield", 1},
    {"Ore Silo", 0},            {"Gas Silo", 0},             {"Crystal Silo", 0},         {"Refit Bay", 1},
    {"Drydock F", 1},           {"Defense Platform D", 1},   {"Subspace Relay", 0},       {"Cloaking Lab", 0},
    {"Trade Hub", 0},           {"Drydock G", 1},            {"Defense Platform E", 1},   {"Armory", 0},
    {"Sensor Array", 0},        {"Isogen Processor", 0},     {"Holodeck", 0},             {"Archives", 0},
    {"Tactical Center", 1},     {"Salvage Yard", 0},         {"Defense Platform F", 1},   {"Command Deck", 0},
    {"Hangar", 1},              {"Observatory", 0},          {"Deflector Grid", 1},       {"Quantum Foundry", 0}};

// A fixed_id of 0 asks build_station to draw a fresh id; any other value is kept as the tree's id.
struct TreeSeed {
  int64_t fixed_id;
  const char* name;
  int type;
};

// Projects refer to these rows by index, so the order must hold: build_station uses 5 for
// ascension, 9 for refits and a list of indexes for general projects. The artifact tree keeps a
// constant id because write_station recognises it by that id.
const std::vector<TreeSeed> kTrees = {{0, "COMBAT", 0},          {0, "STATION", 0},    {0, "GALAXY", 0},
                                      {0, "STARSHIPS", 0},       {0, "STARBASE", 1},   {0, "ASCENSION", 1},
                                      {0, "FACTION FAVORS", 2},  {0, "VORRAKINEER", 3}, {kArtifactTree, "ARTIFACTS", 4},
                                      {0, "FLEET REFITS", 1},    {0, "", 1}};

const std::vector<std::string> kResearchTopics = {
    "Hull Plating", "Shield Harmonics", "Weapon Calibration", "Mining Efficiency", "Cargo Compression",
    "Warp Field Theory", "Impulse Tuning", "Repair Drones", "Hostile Tactics", "Armada Coordination",
    "Station Defense", "Resource Generation", "Critical Targeting", "Sensor Sweep", "Officer Training",
    "Protected Cargo", "Piercing Rounds", "Evasive Patterns", "Construction Speed", "Research Speed"};

// Costs grow with the square of the level, and further resources join at levels 8 and 18. At level
// 18 with scale 2, l * l is 324, which gives 26020 Parsteel, 7776 Tritanium and 1944 Dilithium.
// The level passed in may be higher than the project's own, since write_station adds three for
// each row.
std::vector<std::pair<int64_t, int64_t>> level_costs(const World& w, int level, int64_t scale, bool ores) {
  std::vector<std::pair<int64_t, int64_t>> costs;
  const int64_t l = level;
  costs.push_back({w.resource_id("Parsteel"), scale * l * l * 40 + 100});
  if (level >= 8) costs.push_back({w.resource_id("Tritanium"), scale * l * l * 12});
  if (level >= 18) costs.push_back({w.resource_id("Dilithium"), scale * l * l * 3});
  if (ores && level >= 30) {
    // Integer division moves the grade up every 12 levels: level 30 gives 3 and level 48 gives 5,
    // which the small catalog cuts to 4.
    const int g = std::clamp(level / 12 + 1, 2, w.full ? 6 : 4);
    costs.push_back({w.resource_id(fmt::format("{}★ Refined Ore", g)), l * 20});
  }
  return costs;
}

// Building upgrades grow by 30% a level, as the game's do: thousands of Parsteel early, tens of
// millions in the thirties, billions near the top.
std::vector<std::pair<int64_t, int64_t>> building_costs(const World& w, int level, int64_t scale) {
  // At scale 1, level 1 costs 7800 Parsteel and level 10 about 82700, as 1.3 to the tenth is near
  // 13.79. The product is formed in double and the cast drops the fraction.
  const double growth = std::pow(1.3, level);
  std::vector<std::pair<int64_t, int64_t>> costs;
  costs.push_back({w.resource_id("Parsteel"), static_cast<int64_t>(static_cast<double>(scale) * 6000 * growth)});
  if (level >= 8) costs.push_back({w.resource_id("Tritanium"), static_cast<int64_t>(static_cast<double>(scale) * 2000 * growth)});
  if (level >= 18) costs.push_back({w.resource_id("Dilithium"), static_cast<int64_t>(static_cast<double>(scale) * 300 * growth)});
  if (level >= 30) {
    const int g = std::clamp(level / 12 + 1, 2, w.full ? 6 : 4);
    costs.push_back({w.resource_id(fmt::format("{}★ Refined Ore", g)), static_cast<int64_t>(level) * 20});
  }
  return costs;
}

Json requirement(std::string_view type, int64_t id, int level) {
  Json r = Json::object();
  r["requirement_type"] = type;
  r["requirement_id"] = id;
  r["requirement_level"] = level;
  return r;
}

// Draws a single step and multiplies it by the level, so values rise evenly. With step 2, level 3
// gives 0.06 as a fraction, 15.0 as a percentage and 600 as a flat amount. `fraction` has no
// effect unless `percent` is set.
Json buff_values(SeededRandom& rng, int levels, bool percent, bool fraction) {
  Json values = Json::array();
  const int64_t step = rng.range(1, 5);
  for (int l = 1; l <= levels; ++l) {
    Json v = Json::object();
    if (percent && fraction) v["value"] = static_cast<double>(step * l) / 100.0;
    else if (percent) v["value"] = static_cast<double>(step * l * 5) / 2.0;
    else v["value"] = step * l * 100;
    values.push_back(std::move(v));
  }
  return values;
}

// Research that lengthens warp range, by whom it helps: every ship, one faction's ships or one hull
// named in the text ({ship} and {successor}: the sample's pair of hulls, one name inside the other).
// Besides those the game counts, one needs an officer on duty and one gives a percentage, which a
// range total leaves out; one keeps its values only in its own file.
struct WarpSeed {
  const char* name;
  const char* about;
  int max_level;
  // Level 4 of a step of 3 is worth 12 in total, not 3 more on top of the earlier levels.
  double step;  // the value grows by this much a level
  bool percent = false;
  bool summary_values = true;
};

// The {0} in each text is left for the buff's value, while the ship marks are replaced by
// make_warp_research. Entries are handed out in this order, one per matching project.
const std::vector<WarpSeed> kWarpResearch = {
    {"Subspace Field Coils", "Increases the warp range of all ships by {0}.", 10, 2},
    {"Warp Particle Injection", "Consumes a Warp Particle to increase the warp range of all ships by {0}.", 5, 3},
    {"Extended Warp Cores", "Increases the warp range of all ships by {0}.", 8, 2, false, false},
    {"Federation Warp Matrix", "Increases the warp range of all Federation ships by {0}.", 5, 4},
    {"Karvan Slipstream Charts", "Increases the warp range of all Karvan ships by {0}.", 5, 3},
    {"Nacelle Alignment", "Increases the warp range of the {ship} by {0}.", 5, 5},
    {"Prototype Nacelles", "Increases the warp range of the {successor} by {0}.", 5, 6},
    {"Navigator Drills", "Increases the warp range of all ships by {0} while a Navigator officer is on duty.", 5, 4},
    {"Warp Field Harmonics", "Increases the warp range of all ships by {0}.", 5, 0.02, true},
};

// Turns the first general projects of the main trees into the warp research (their ids stay).
void make_warp_research(World& w) {
  // With ten ships or fewer both names stay empty, and the marks are replaced by nothing.
  const std::string ship = w.ships.size() > 10 ? w.ships[2].name : "";
  const std::string successor = w.ships.size() > 10 ? w.ships[10].name : "";
  auto seed = kWarpResearch.begin();
  for (auto& r : w.research) {
    if (seed == kWarpResearch.end()) break;
    // The "Improves " prefix picks out the projects made by the last loop of build_station; refit,
    // ascension and other trees' projects are passed over. Changing that text there would leave no
    // project to convert.
    if (w.trees[r.tree].type != 0 || !r.about.starts_with("Improves ")) continue;
    std::string about = seed->about;
    for (const auto& [mark, name] : {std::pair<std::string, std::string>{"{ship}", ship}, {"{successor}", successor}})
      if (const auto at = about.find(mark); at != std::string::npos) about.replace(at, mark.size(), name);
    r.name = seed->name;
    r.about = about;
    // The new maximum must be set before the loop below, which adds one value per level, so that
    // warp_values and the level list have the same length. Row, prerequisites and unlock level
    // stay as they were.
    r.max_level = seed->max_level;
    r.warp_percent = seed->percent;
    r.buffs_in_summary = seed->summary_values;
    for (int l = 1; l <= r.max_level; ++l) r.warp_values.push_back(seed->step * l);
    ++seed;
  }
}

}  // namespace

void build_station(World& w) {
  // One stream serves the buildings, trees and projects in turn, so an extra draw anywhere here
  // shifts the ones that follow.
  auto rng = stream(w.options.seed, "station");
  const int ops_max = w.full ? 70 : 30;
  // The small catalog takes the first 16 seeds, which still include the unnamed Academy, the
  // padded Refinery and the all-blank name.
  const size_t count = w.full ? kBuildings.size() : 16;
  for (size_t i = 0; i < count; ++i) {
    Building b;
    b.id = static_cast<int64_t>(i);
    b.name = kBuildings[i].name;
    b.section = kBuildings[i].section;
    b.named = i != 10;  // the Academy has no name
    // Spreads unlock levels evenly over the list. The extra 8 in the divisor keeps the last
    // building well below the top: id 55 of 56 in the full catalog unlocks at 55 * 70 / 64 = 60,
    // and id 15 of 16 in the small one at 15 * 30 / 24 = 18.
    b.unlock_level = i == 0 ? 1 : std::max(1, static_cast<int>(i) * ops_max / static_cast<int>(count + 8));
    b.max_level = i == 0 ? ops_max : std::max(b.unlock_level + 1, ops_max - static_cast<int>(rng.range(0, 6)));
    // The raw name keeps its spaces, but the description uses it trimmed: "  Refinery " becomes
    // "Refinery". An all-blank name gives an empty description, for which write_station adds no
    // text.
    const auto first = b.name.find_first_not_of(' ');
    b.about = first == std::string::npos
                  ? ""
                  : fmt::format("Upgrade to improve your {}.", b.name.substr(first, b.name.find_last_not_of(' ') + 1 - first));
    w.buildings.push_back(std::move(b));
  }
  // From here on a building's position no longer equals its id, so only the seeded buildings
  // before this point may be looked up by index. The last three values are section, maximum level
  // and unlock level.
  w.buildings.push_back({kGallery, "Artifact Gallery", true, "Displays restored artifacts and grants bonuses.", 0,
                         w.full ? 30 : 10, 20});
  const std::vector<std::string> starbase = {"Starbase Command", "Alliance Armory", "Starbase Shield Array"};
  for (size_t i = 0; i < (w.full ? 3u : 2u); ++i)
    w.buildings.push_back({100 + static_cast<int64_t>(i), starbase[i], true, "", 2, 10, 15});

  // Research trees and projects.
  for (const auto& t : kTrees)
    w.trees.push_back({t.fixed_id ? t.fixed_id : w.fresh_id(rng), w.fresh_id(rng, 10000, 9999999), t.type, t.name});
  const size_t refit_tree = 9;
  const int total = w.full ? 1350 : 35;  // outside the artifact tree
  // Counts the projects placed in each tree; it is sized from w.trees, so the trees must all be
  // added before it.
  std::vector<int> per_tree(w.trees.size(), 0);
  // Appends a project and returns a reference into w.research. The reference is good only until
  // the vector grows again, so callers finish with it before the next add.
  auto add = [&](size_t tree, std::string name, int max_level) -> Research& {
    Research r;
    r.id = w.fresh_id(rng);
    r.loca = w.fresh_id(rng, 10000, 9999999);
    r.art = rng.range(100, 9999);
    r.name = std::move(name);
    r.tree = tree;
    // Four projects fill a row: the sixth in a tree has idx 5 and lands in row 1, column 1.
    // Prerequisites look one row up, so projects of row 0 get none.
    const int idx = per_tree[tree]++;
    r.row = idx / 4;
    r.col = idx % 4;
    r.max_level = max_level;
    r.unlock_level = std::min(ops_max, 1 + r.row * 2);
    // Prerequisites: one or two projects of the row above in the same tree.
    for (const auto& other : w.research)
      if (other.tree == tree && other.row == r.row - 1 && r.prereqs.size() < 2 && rng.chance(0.6))
        r.prereqs.push_back(other.id);
    r.buffs_in_summary = rng.chance(0.85);
    w.research.push_back(std::move(r));
    return w.research.back();
  };

  // Ship research: one project per hull with refits, named after the ship, unlocking its refits.
  for (const auto& s : w.ships) {
    if (s.refits.empty()) continue;
    // Refits unlock at every second level from 2, and the maximum is one level past the last. A
    // ship with three refits gets seven levels and unlocks at 2, 4 and 6.
    Research& r = add(refit_tree, s.name + " Refit Protocols", static_cast<int>(s.refits.size()) * 2 + 1);
    r.ship = s.id;
    for (size_t k = 0; k < s.refits.size(); ++k) r.refit_unlocks.push_back({static_cast<int>(k) * 2 + 2, s.refits[k].id});
    // The doubled braces survive formatting as a literal {0}, the place for the buff's value.
    r.about = fmt::format("Unlocks refits for the {}. Increases its hull health by {{0}}.", s.name);
  }
  // write_station finds this project by its name to give it special costs and rewards, so a new
  // name must be changed there too.
  Research& ascension = add(5, "Rapid Ascension", 10);
  ascension.about = "Grants Ascend Keys.";
  // Must run before the filling loop, which subtracts the artifact count from the number of
  // projects to see how many ordinary ones exist.
  build_artifacts(w);
  const std::vector<size_t> general = {0, 1, 2, 3, 4, 6, 7, 10};
  int n = 0;
  // Refit projects and the ascension project count towards the total, so this loop only makes up
  // the difference, going round the general trees in turn.
  while (static_cast<int>(w.research.size() - w.artifacts.size()) < total) {
    const size_t tree = general[static_cast<size_t>(n++) % general.size()];
    const int max_level = w.trees[tree].type == 0 ? static_cast<int>(rng.range(w.full ? 5 : 1, w.full ? 35 : 8))
                                                  : static_cast<int>(rng.range(1, 5));
    // n has already moved on when the name is made, so the first 19 projects are Mk 1 and the
    // twentieth starts Mk 2.
    Research& r = add(tree, fmt::format("{} Mk {}", rng.pick(kResearchTopics), n / 20 + 1), max_level);
    r.about = fmt::format("Improves {} by {{0}}.", r.name);
  }
  // These are positions in the whole list, which holds at least 35 projects by now. The noise only
  // affects how write_station writes the names.
  w.research[2].noise = 1;
  w.research[5].noise = 3;
  // Runs last because it rewrites projects the loop above has made.
  make_warp_research(w);
}


void write_station(const World& w, Sink& out) {
  Json summary = Json::array(), texts = Json::array();
  texts.push_back(tr_null("starbase_module_name", "Module"));
  std::vector<const Building*> by_unlock;
  for (const auto& b : w.buildings)
    if (b.section != 2) by_unlock.push_back(&b);
  // The first-row research that some upgrades need; its own levels need only the lab at level 1.
  int64_t gate_research = 0;
  // Takes the first match and keeps it; 0 means none was found and switches the requirement off.
  for (const auto& r : w.research)
    if (r.row == 0 && r.tree == 0 && !gate_research) gate_research = r.id;

  for (const auto& b : w.buildings) {
    Json e = Json::object();
    e["id"] = b.id;
    e["section"] = b.section;
    e["max_level"] = b.id == 2 ? 0 : b.max_level;  // one building leaves it to its level list
    e["unlock_level"] = b.unlock_level;
    e["art_id"] = 5000 + b.id;
    summary.push_back(std::move(e));
    if (b.named) {
      texts.push_back(tr(b.id, "starbase_module_name", b.name));
      if (b.id == 1) texts.push_back(tr(b.id, "starbase_module_name", "Old Generator"));
    }
    if (!b.about.empty()) texts.push_back(tr(b.id, "starbase_module_description", b.about));

    // Each building has its own stream, so a change in one building's draws leaves the others'
    // levels and buffs alone.
    auto brng = stream(w.options.seed, "building", b.id);
    Json levels = Json::array();
    for (int l = 1; l <= b.max_level; ++l) {
      Json reqs = Json::array();
      if (b.id == kOps) {
        // Operations needs buildings unlocked below this level, one level lower: never a cycle.
        if (l >= 2)
          for (const Building* o : by_unlock)
            if (o->id != kOps && o->unlock_level <= l - 1 && o->max_level >= l - 1 && brng.chance(0.12) &&
                reqs.size() < 3)
              reqs.push_back(requirement("BuildingLevel", o->id, l - 1));
      } else if (b.section == 2) {
        // Alliance buildings depend on building 100 alone. For building 100 itself this is simply
        // its own previous level.
        if (l >= 2) reqs.push_back(requirement("BuildingLevel", 100, l - 1));
      } else {
        // A building that unlocks at 18 asks for Operations 18 up to its own level 18, and from
        // then on for Operations at the same level as the upgrade.
        reqs.push_back(requirement("BuildingLevel", kOps, std::max(b.unlock_level, l)));
        // Another building one level lower, unlocked earlier than this upgrade's Operations level.
        if (l >= 3 && brng.chance(0.3)) {
          // The draw starts at 1 because Operations sits at index 0 and is already required above.
          // An unsuitable pick is dropped without another try, so fewer than 30% of the levels get
          // this requirement.
          const Building* o = by_unlock[static_cast<size_t>(brng.range(1, static_cast<int64_t>(by_unlock.size()) - 1))];
          if (o->id != b.id && o->unlock_level < std::max(b.unlock_level, l) && o->max_level >= l - 1)
            reqs.push_back(requirement("BuildingLevel", o->id, l - 1));
        }
        // The Research Lab is among the buildings chosen here, as 7 % 5 is 2. That makes no
        // circle, because level 1 of a first-row project gets no lab requirement.
        if (gate_research && l == 12 && b.id % 5 == 2) reqs.push_back(requirement("ResearchLevel", gate_research, 1));
      }
      Json level = Json::object();
      level["level"] = l;
      level["requirements"] = std::move(reqs);
      if (b.id == kGallery)
        level["costs"] = amounts(gallery_costs(w, l));
      else if (b.section == 2)
        level["costs"] = amounts({{w.resource_id("Alliance Reserve Chits"), 500 * l * l}});
      else
        level["costs"] = amounts(building_costs(w, l, b.id == kOps ? 4 : 1 + b.id % 3));
      // Level 1 is instant. Level 10 of building 1 takes 10 * 10 * 45 * 2 = 9000 seconds.
      level["build_time_in_seconds"] = l == 1 ? 0 : static_cast<int64_t>(l) * l * 45 * (1 + b.id % 4);
      level["strength_increase"] = l * 15 + b.id;
      levels.push_back(std::move(level));
    }
    // gallery_buffs also adds its texts to the table, so the gallery skips the random buffs below.
    Json buffs = b.id == kGallery ? gallery_buffs(b, texts) : Json::array();
    const int nbuffs = b.id == kGallery ? 0 : static_cast<int>(brng.range(0, 2));
    for (int k = 0; k < nbuffs; ++k) {
      // Ten numbers are set aside per building: the second buff of building 12 has text id 300121
      // and buff id 310121.
      const int64_t loca = 300000 + b.id * 10 + k;
      const bool pct = brng.chance(0.7);
      Json buff = Json::object();
      buff["id"] = 310000 + b.id * 10 + k;
      buff["loca_id"] = loca;
      buff["values"] = buff_values(brng, b.max_level, pct, true);
      buff["value_is_percentage"] = pct;
      buffs.push_back(std::move(buff));
      static const std::vector<std::string> effects = {"Parsteel Generation", "Storage Capacity", "Repair Speed",
                                                       "Damage Against Hostiles", "Defense Platform Damage"};
      // Adding k gives a building's two buffs different effects.
      const std::string effect = effects[static_cast<size_t>(b.id + k) % effects.size()];
      texts.push_back(tr(loca, "starbase_module_buff_name", effect));
      texts.push_back(tr(loca, "starbase_module_buff_description", "Increases <b>" + effect + "</b> by {0}."));
    }
    Json detail = Json::object();
    detail["id"] = b.id;
    detail["levels"] = std::move(levels);
    detail["buffs"] = std::move(buffs);
    out.detail("building", b.id, detail);
  }
  out.summary("building", summary);
  out.translation("starbase_modules", texts);

  // Research.
  Json rsummary = Json::array(), rtexts = Json::array();
  rtexts.push_back(tr_null("research_project_name", "Nameless"));
  for (const auto& t : w.trees)
    if (!t.name.empty()) rtexts.push_back(tr(t.loca, "research_tree_name", t.name));
  // Indexing by id works here because the lab is one of the seeded buildings at the front of the
  // list.
  const int64_t lab_max = w.buildings[static_cast<size_t>(kResearchLab)].max_level;
  for (const auto& r : w.research) {
    const Tree& tree = w.trees[r.tree];
    if (tree.id == kArtifactTree) {
      write_artifact(w, r, rsummary, rtexts, out);
      continue;
    }
    auto rr = stream(w.options.seed, "research", r.id);
    const bool warp = !r.warp_values.empty();
    // Warp projects take their unit from the seed and skip this draw, which shifts the later draws
    // of that project's stream only.
    const bool pct = warp ? r.warp_percent : rr.chance(0.7);
    const bool fraction = rr.chance(0.6);
    Json buff = Json::object();
    buff["id"] = r.id % 100000 + 200000;
    buff["loca_id"] = r.loca;
    // For warp research these values are replaced just below by the fixed ones.
    buff["values"] = buff_values(rr, r.max_level, pct, fraction);
    if (warp) {
      buff["values"] = Json::array();
      for (double v : r.warp_values) {
        // Whole ranges as whole numbers, as the game writes them.
        if (v == static_cast<double>(static_cast<int64_t>(v))) buff["values"].push_back(Json{{"value", static_cast<int64_t>(v)}});
        else buff["values"].push_back(Json{{"value", v}});
      }
    }
    buff["value_is_percentage"] = pct;
    // A few buffs lack the value of their first level, as some game data does.
    if (!warp && r.id % 37 == 0 && !buff["values"].empty()) buff["values"][0] = Json::object();

    Json e = Json::object();
    e["id"] = r.id;
    e["loca_id"] = r.loca;
    e["art_id"] = r.art;
    // A summary maximum of 0 is made up for in the detail record, which carries the real number.
    e["max_level"] = r.id % 13 == 0 ? 0 : r.max_level;
    e["unlock_level"] = r.unlock_level;
    e["row"] = r.row;
    e["column"] = r.col;
    e["research_tree"] = Json{{"id", tree.id}, {"loca_id", tree.loca}, {"type", tree.type}};
    if (r.buffs_in_summary) {
      e["buffs"] = Json::array({buff});
    } else {
      // The summary still shows the buff with its ids and unit but with an empty value list; the
      // detail record below gets the full one.
      Json empty = buff;
      empty["values"] = Json::array();
      e["buffs"] = Json::array({empty});
    }
    rsummary.push_back(std::move(e));
    name_entry(rtexts, r.loca, "research_project_name", r.name, r.noise, rr.chance(0.02));
    if (!r.about.empty()) rtexts.push_back(tr(r.loca, "research_project_description", r.about));

    Json levels = Json::array();
    for (int l = 1; l <= r.max_level; ++l) {
      Json reqs = Json::array();
      for (int64_t p : r.prereqs) reqs.push_back(requirement("ResearchLevel", p, std::min(l, 3)));
      // The lab level rises by two per row and one per level, so row 3 at level 4 asks for lab 10.
      // The cap stops a project from asking for more than the lab can reach.
      if (r.row > 0 || l > 1)
        reqs.push_back(requirement("BuildingLevel", kResearchLab, static_cast<int>(std::min<int64_t>(lab_max, r.row * 2 + l))));
      if (l == 2 && rr.chance(0.05) && !w.officers.empty())
        reqs.push_back(requirement("OfficerRank", w.officers[static_cast<size_t>(r.row) % w.officers.size()].id, 2));
      // The ship named by a refit project must reach tier 3 before the first level can start.
      if (r.ship && l == 1) reqs.push_back(requirement("ShipTier", r.ship, 3));
      if (l == 3 && rr.chance(0.03)) reqs.push_back(requirement("AllianceLevel", 1, 5));
      // Requirements on a project and a building the catalog no longer lists.
      if (l == 2 && r.id % 31 == 0) reqs.push_back(requirement("ResearchLevel", kRetiredResearch, 1));
      if (l == 3 && r.id % 41 == 0) reqs.push_back(requirement("BuildingLevel", kRetiredBuilding, 1));
      std::vector<std::pair<int64_t, int64_t>> costs;
      if (r.name == "Rapid Ascension") {
        costs.push_back({w.resource_id("Ascension Commission Approval"), 1});
      } else {
        // Row and level together set the price, so row 4 at level 6 is charged as level 18 with
        // scale 2. Passing false leaves refined ore out of research costs.
        costs = level_costs(w, r.row * 3 + l, 1 + r.row % 3, false);
        if (tree.type == 2) costs.push_back({w.resource_id("Federation Credits"), 200 * l});
      }
      Json rewards = Json::array();
      // A refit is handed out once, at the level stored with it by build_station.
      for (const auto& [lvl, refit] : r.refit_unlocks)
        if (lvl == l) rewards.push_back(Json{{"type", kRewardRefit}, {"resource_id", refit}, {"amount", 1}});
      if (r.name == "Rapid Ascension")
        rewards.push_back(Json{{"type", kRewardResource}, {"resource_id", w.resource_id("Ascend Key")}, {"amount", 1}});
      Json level = Json::object();
      level["level"] = l;
      level["requirements"] = std::move(reqs);
      level["costs"] = amounts(costs);
      // Apart from the instant first levels, row 1 at level 3 takes 2 * 3 * 1800 = 10800 seconds
      // plus a small random extra.
      level["research_time_in_seconds"] = (r.id % 29 == 0 && l == 1) ? 0 : (r.row + 1) * l * 1800 + rr.range(0, 600);
      level["strength_increase"] = (r.row + 1) * l * 12;
      level["rewards"] = std::move(rewards);
      levels.push_back(std::move(level));
    }
    Json detail = Json::object();
    detail["id"] = r.id;
    detail["loca_id"] = r.loca;
    detail["max_level"] = r.max_level;
    detail["levels"] = std::move(levels);
    detail["buffs"] = Json::array({buff});
    out.detail("research", r.id, detail);
  }
  out.summary("research", rsummary);
  out.translation("research", rtexts);
}

}  // namespace quenlow::tools::catgen
