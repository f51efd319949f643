// The artifact tree: artifacts of four kinds with their shard resources, level costs, gallery and mastery
// requirements, buffs and power; and the Artifact Gallery's costs and buffs.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "lib/catalog_gen_world.h"

namespace quenlow::tools::catgen {

namespace {

using Kind = ArtifactKind;

// The kinds in a cycle of twenty, so every stretch of the tree mixes them. The second mastery slot is
// used once only, so the small tree has two and the large one not too many.
constexpr Kind R = Kind::regular, L = Kind::twelve, T = Kind::temporal, M = Kind::mastery;
// Nine regular, six twelve, three temporal and two mastery in each round. Rarity, level count,
// costs and texts all follow from the kind, so reordering this table reshuffles the whole
// generated tree.
constexpr Kind kCycle[20] = {R, L, R, T, L, R, M, L, R, R, L, T, R, L, R, M, L, R, T, R};

// Position 15 is mastery only on the first pass: i = 15 gives mastery, while i = 35 and i = 55
// give regular. Position 6 stays mastery in every round, so 120 artifacts hold seven of them and
// 16 hold two.
Kind kind_at(int i) {
  const Kind k = kCycle[i % 20];
  return k == M && i % 20 == 15 && i >= 20 ? R : k;
}

// These counts bound the tables below. kShards needs an entry for all 20 regular levels, the two
// dust tables end exactly at levels 20 and 12, and mastery_steps makes ten slots.
int levels_of(Kind k) { return k == Kind::regular ? 20 : k == Kind::mastery ? 10 : 12; }

// Shards each level costs at Rare; commoner shards drop more often, so their levels ask for more.
constexpr int64_t kShards[20] = {10, 15, 20, 25, 35, 45, 55, 65, 80, 95, 110, 130, 150, 175, 200, 230, 260, 300, 340, 400};
// Rarity starts at 1, so slot 0 only fills the gap. Level 1 at rarity 1 costs 10 * 200 / 100 = 20
// shards; at rarity 4 it is 10 * 75 / 100, cut down to 7.
constexpr int kShardScale[5] = {0, 200, 150, 100, 75};  // percent, by rarity
// Dust of regular levels 16-20 and of temporal levels 9-12.
constexpr int64_t kDust[5] = {120, 180, 250, 330, 420};
// Read with index level - 9, so it must keep one entry for each temporal level from 9 to the last.
constexpr int64_t kTemporalDust[4] = {60, 90, 130, 180};
// build_artifacts multiplies this by a factor for the kind and by (4 + level) / 8. A regular
// artifact of rarity 1 therefore has 18 * 2 * 5 / 8 = 22 at level 1.
constexpr int kPower[5] = {0, 18, 30, 48, 70};  // power of level 1, by rarity

// The flag decides more than the wording: it picks the size of the step in build_artifacts, and
// through Artifact::percent how value_of scales it.
struct About {
  const char* text;
  bool flat = false;  // the value is an amount, not a share
};

// What an artifact does; {0} is its value. Between them they name every category the page sorts by and
// the four ship types, and a few fit no category at all; the first sixteen (where the small tree's
// released ones take theirs) already do.
const std::vector<About> kAbout = {
    {"Increases <b>mining speed</b> of Survey ships by {0}."},
    {"Increases damage against hostiles by {0}."},
    {"Increases cargo capacity of Survey ships by {0}."},
    {"Increases Battleship damage against Armadas by {0}."},
    {"Increases critical damage of Interceptors against player ships by {0}."},
    {"Increases hull health of all ships when defending the station by {0}."},
    {"Increases warp speed of all ships by {0}."},
    {"Reduces ship repair costs by {0}."},
    {"Increases Isolytic damage of all ships by {0}."},
    {"Reduces the Apex barrier of enemy ships by {0}."},
    {"Increases loot from defeated hostiles by {0}."},
    {"Increases armor piercing of Battleships by {0}."},
    {"Increases Parsteel generation by {0}.", true},
    {"Increases shield mitigation of Explorers against players by {0}."},
    {"Reduces ship repair time by {0}."},
    {"Increases ore and gas mining speed of all ships by {0}."},
    {"Increases protected cargo of all ships by {0}.", true},
    {"Increases Faction credits earned from missions by {0}."},
    {"Increases damage against invading hostiles by {0}."},
    {"Increases crystal mining speed of Explorers by {0}."},
    {"Reduces the cost of officer promotions by {0}."},
    {"Increases Isolytic defense of Interceptors by {0}."},
    {"Increases Apex shred of all ships by {0}."},
    {"Increases ship XP from hostiles by {0}."},
    {"Increases weapon damage of Interceptors by {0}."},
    {"Increases the number of officer shards from recruitment by {0}.", true},
    {"Increases hull health of Explorers by {0}."},
    {"Increases damage in station takeovers by {0}."},
    {"Increases research speed by {0}."},
    {"Increases rewards from daily goals by {0}."},
};

// Mastery artifacts grow with the rest of the tree.
const std::vector<About> kMasteryAbout = {
    {"Increases damage against Armadas by {0}; grows with every artifact at level 10 or above."},
    {"Increases hull health and shield health of all ships by {0}; grows with the artifacts you restore."},
    {"Increases damage against player ships by {0}; grows with every artifact at level 15 or above."},
    {"Increases mining speed of Survey ships by {0}; grows with the artifacts you restore."},
};

// Mastery names are made of one of these words and nothing else, so the list must stay longer than
// the number of mastery artifacts, or artifact_name would never find a free one.
const std::vector<std::string> kObjects = {"Astrolabe", "Lens", "Chalice", "Sextant", "Tablet", "Idol", "Helm",
                                           "Compass", "Bell", "Mask", "Prism", "Lantern", "Codex", "Sphere",
                                           "Totem", "Harp", "Medallion", "Scepter", "Orrery", "Diadem", "Seal",
                                           "Reliquary", "Mirror", "Gauntlet"};
const std::vector<std::string> kTimeWords = {"Chronal", "Paradox", "Timeworn", "Recursive", "Echoing", "Ageless"};
const std::vector<std::string> kAdjectives = {"Hollow", "Gilded", "Shattered", "Ancient", "Silent", "Radiant",
                                              "Sunken", "Broken", "Veiled", "Iron", "Starlit", "Forgotten",
                                              "Crimson", "Pale", "Burning", "Frozen"};

// Draws names until one is not yet in taken, then records it there, so no two artifacts of a run
// share a name. A clash uses up extra random draws, which means that changing a word list can
// shift everything drawn later from the same stream.
std::string artifact_name(SeededRandom& rng, Kind kind, std::set<std::string>& taken) {
  for (;;) {
    const std::string object = rng.pick(kObjects);
    std::string name;
    if (kind == Kind::temporal) name = rng.pick(kTimeWords) + " " + object;
    else if (kind == Kind::mastery) name = object + " of Mastery";
    else if (rng.chance(0.5)) name = "The " + object + " of " + system_name(rng);
    else name = rng.pick(kAdjectives) + " " + object;
    if (taken.insert(name).second) return name;
  }
}

// Where an artifact's shards come from, by kind and rarity.
std::string shard_source(Kind kind, int rarity, const std::string& about, int i) {
  // Comes before the checks on kind, so even temporal and mastery shards can have an empty
  // description; indexes 7, 18 and 29 are the first ones.
  if (i % 11 == 7) return "";  // a few shards say nothing
  if (kind == Kind::temporal) return "Exchanged for Temporal Shard Tokens in <b>Temporal Restoration</b>.";
  if (kind == Kind::mastery) return "Earned from Artifact Mastery milestones in events.";
  // This looks at the artifact's own description. An unreleased artifact whose description was
  // cleared can't match, and its source then follows from rarity alone.
  if (about.find("Isolytic") != std::string::npos) return "Found in Isolytic Artifact Restoration chests.";
  if (rarity >= 3) return "Found in Premium Artifact Restoration chests and event rewards.";
  return "Found in <b>Artifact Restoration</b> chests in the Store, and in the Transogen Refinery.";
}

// The gallery level that artifact levels 5, 10 and 15 ask for: a fifth, two fifths and three fifths of the
// way up the gallery's levels, four fifths for level 15 of a Rare or Epic one.
int gallery_need(const World& w, int level, int rarity) {
  // Zero means that the level asks for no gallery, and write_artifact leaves the requirement out
  // when it sees zero. The same answer is given when the world has no gallery building.
  if (level != 5 && level != 10 && level != 15) return 0;
  const Building* gallery = nullptr;
  for (const auto& b : w.buildings)
    if (b.id == kGallery) gallery = &b;
  if (!gallery) return 0;
  // Level 15 is reached by regular artifacts only, as the other kinds stop at 12 or 10, so the
  // four-fifths case concerns regular ones of rarity 3 and 4.
  const int fifths = level == 15 && rarity >= 3 ? 4 : level / 5;
  // Adding 4 before dividing by 5 rounds up. With a gallery of 12 levels, level 5 needs (12 + 4) /
  // 5 = 3, level 10 needs 5, and level 15 needs 8, or 10 at rarity 3 and above.
  return std::max(1, (gallery->max_level * fifths + 4) / 5);
}

// Mastery steps: (artifact level, how many artifacts) for its levels 1, 3, 5, 7, 9 and 10, each mastery
// artifact asking for a little more than the one before; a small tree asks for fewer.
std::vector<std::vector<std::pair<int, int>>> mastery_steps(const World& w, int nth) {
  // nth counts from 0, so the first mastery artifact gets the plain numbers. In a full tree the
  // third one (nth = 2) adds 4 and asks for 9 artifacts at level 5 for its first level.
  const int more = w.full ? 2 * nth : nth;
  // Index is level - 1. Slots left empty, such as those of levels 2 and 4, mean that the level has
  // no mastery requirement.
  std::vector<std::vector<std::pair<int, int>>> steps(10);
  if (w.full) {
    steps[0] = {{5, 5 + more}};
    steps[2] = {{5, 15 + more}};
    steps[4] = {{10, 8 + more}};
    steps[6] = {{10, 18 + more}};
    steps[8] = {{15, 5 + more}};
    // The last level carries two conditions at once, and write_artifact turns each pair into a
    // requirement of its own.
    steps[9] = {{15, 10 + more}, {10, 25 + more}};
  } else {
    steps[0] = {{5, 2 + more}};
    steps[2] = {{5, 4 + more}};
    steps[4] = {{10, 2 + more}};
    steps[6] = {{10, 3 + more}};
    steps[8] = {{15, 1 + more}};
    steps[9] = {{15, 2 + more}, {10, 4 + more}};
  }
  return steps;
}

Json requirement(std::string_view type, int64_t id, int level) {
  Json r = Json::object();
  r["requirement_type"] = type;
  r["requirement_id"] = id;
  r["requirement_level"] = level;
  return r;
}

// For a share, step is in thousandths: step 4 at level 10 gives 0.04. For an amount it is used as
// it stands, so step 500 at level 3 gives 1500. Growth is linear in both cases.
Json value_of(const Artifact& a, int level) {
  if (a.percent) return static_cast<double>(a.step * level) / 1000.0;
  return a.step * level;
}

}  // namespace

// Adds one shard resource, one research and one artifact per index, tied together by ids: the
// artifact holds the research id and the research holds the shard id. The trees and buildings must
// be in the world before this runs, since the tree's position is looked up and gallery_need reads
// the gallery's level count.
void build_artifacts(World& w) {
  auto rng = stream(w.options.seed, "artifacts");
  // Research stores the position of its tree in w.trees, not the tree's id, and write_artifact
  // indexes with it. The order of w.trees must therefore not change after this.
  size_t tree = 0;
  while (tree < w.trees.size() && w.trees[tree].id != kArtifactTree) ++tree;
  const int count = w.full ? 120 : 16;
  const int ops_max = w.full ? 70 : 30;
  std::set<std::string> taken;
  // Each kind has its own counter, so rarities rotate within a kind wherever its members sit in
  // the cycle.
  int regulars = 0, twelves = 0, temporals = 0, masteries = 0;
  for (int i = 0; i < count; ++i) {
    const Kind kind = kind_at(i);
    Artifact a;
    a.kind = kind;
    switch (kind) {
      // Regular artifacts run through 1, 2, 3, 4 and start again; twelve-level ones alternate
      // between 1 and 2, temporal ones between 3 and 4.
      case Kind::regular: a.rarity = 1 + regulars++ % 4; break;
      case Kind::twelve: a.rarity = 1 + twelves++ % 2; break;
      case Kind::temporal: a.rarity = 3 + temporals++ % 2; break;
      case Kind::mastery: a.rarity = 4; break;
    }
    // A few the game lists before their release: a working name with "#", or no description yet.
    a.released = i % 17 != 11;

    Research r;
    r.id = w.fresh_id(rng);
    r.loca = w.fresh_id(rng, 10000, 9999999);
    r.art = rng.range(100, 9999);
    r.tree = tree;
    r.row = i / 4;
    r.col = i % 4;
    r.max_level = levels_of(kind);
    const int first_ops = kind == Kind::regular || kind == Kind::temporal ? 12 : 10;
    // Multiplying by 7 scatters the unlock levels instead of letting them rise with the row. In
    // the full tree i = 5 gives 12 + 35 % 34 = 13. The offset is at most 33 there and 11 in the
    // small tree, so levels end at 45 and 23, below the cap.
    r.unlock_level = std::min(ops_max, first_ops + static_cast<int>((i * 7) % (w.full ? 34 : 12)));
    r.buffs_in_summary = rng.chance(0.85);
    r.name = artifact_name(rng, kind, taken);
    // The mastery counter moves on here, which is why the call to mastery_steps further down
    // passes masteries - 1.
    const About& about = kind == Kind::mastery ? kMasteryAbout[static_cast<size_t>(masteries++) % kMasteryAbout.size()]
                                               : kAbout[static_cast<size_t>(i) % kAbout.size()];
    r.about = about.text;
    // Unreleased indexes are 11, 28, 45 and so on, and i / 17 counts them from 0. Even ones get
    // the marked name and odd ones lose the description; the small tree has only index 11, with
    // the mark.
    if (!a.released) {
      if ((i / 17) % 2 == 0) r.name = "#" + r.name;
      else r.about.clear();
    }
    a.research = r.id;
    a.percent = !about.flat;
    // Shares are in thousandths and doubled for mastery artifacts; amounts are multiples of 250.
    // value_of relies on percent and step having been set together.
    a.step = a.percent ? rng.range(1, 6) * (kind == Kind::mastery ? 2 : 1) : rng.range(2, 8) * 250;

    Resource shard;
    shard.id = w.fresh_id(rng);
    shard.loca = w.fresh_id(rng, 10000, 9999999);
    shard.art = rng.range(100, 9999);
    // The mark has to go first, as the article is only found at the start of the name: "#The Bell
    // of X" becomes "Bell of X Shards".
    std::string shard_name = r.name.starts_with("#") ? r.name.substr(1) : r.name;
    if (shard_name.starts_with("The ")) shard_name = shard_name.substr(4);
    shard.name = shard_name + " Shards";
    shard.code = fmt::format("Resource_Artifact_Shard_{}", i);
    shard.kind = "shard";
    shard.rarity = a.rarity;
    shard.description = shard_source(kind, a.rarity, r.about, i);
    r.shard = shard.id;

    const auto steps = kind == Kind::mastery ? mastery_steps(w, masteries - 1) : std::vector<std::vector<std::pair<int, int>>>{};
    for (int l = 1; l <= r.max_level; ++l) {
      // The four lists grow by one entry per level in step with a.power, so index l - 1 means the
      // same level in each. Multiplying before dividing keeps the precision; what is left is cut
      // off, as in 15 * 75 / 100 = 11.
      a.shards.push_back(kShards[l - 1] * kShardScale[a.rarity] / 100);
      int64_t dust = 0;
      if (kind == Kind::regular && l >= 16) dust = kDust[l - 16];
      if (kind == Kind::temporal && l >= 9) dust = kTemporalDust[l - 9];
      a.dust.push_back(dust);
      a.gallery.push_back(gallery_need(w, l, a.rarity));
      a.mastery.push_back(kind == Kind::mastery ? steps[static_cast<size_t>(l - 1)] : std::vector<std::pair<int, int>>{});
      const int factor = kind == Kind::temporal ? 3 : kind == Kind::mastery ? 4 : 2;
      // The factor lifts temporal artifacts to one and a half times and mastery ones to twice the
      // power of a regular one. Rarity 4 gives 70 * 2 * 24 / 8 = 420 at level 20 of a regular
      // artifact.
      a.power.push_back(static_cast<int64_t>(kPower[a.rarity]) * factor * (4 + l) / 8);
    }
    w.resources.push_back(std::move(shard));
    w.research.push_back(std::move(r));
    w.artifacts.push_back(std::move(a));
  }
}

// Gives null for research that is no artifact. The pointer goes into w.artifacts, so it must not
// be kept while that vector can still grow.
const Artifact* artifact_of(const World& w, int64_t research) {
  for (const auto& a : w.artifacts)
    if (a.research == research) return &a;
  return nullptr;
}

// Adds the summary entry and the texts to the caller's arrays and writes the detail file itself.
// Research without an artifact is skipped before anything is added.
void write_artifact(const World& w, const Research& r, Json& summary, Json& texts, Sink& out) {
  const Artifact* a = artifact_of(w, r.id);
  if (!a) return;
  const Tree& tree = w.trees[r.tree];
  auto rng = stream(w.options.seed, "artifact-files", r.id);
  // Only regular and temporal artifacts have dust amounts above zero, so for the other two kinds
  // this id is looked up but never reaches a cost.
  const int64_t dust = w.resource_id(a->kind == Kind::temporal ? "Temporal Artifact Dust" : "Artifact Dust");

  Json values = Json::array();
  for (int l = 1; l <= r.max_level; ++l) values.push_back(Json{{"value", value_of(*a, l)}});
  Json buff = Json::object();
  // Keeps the last five digits of the research id, so 1234567 gives 234567. The results stay below
  // the buff ids from gallery_buffs, which start at 310000.
  buff["id"] = r.id % 100000 + 200000;
  buff["loca_id"] = r.loca;
  buff["values"] = values;
  buff["value_is_percentage"] = a->percent;

  Json e = Json::object();
  e["id"] = r.id;
  e["loca_id"] = r.loca;
  e["art_id"] = r.art;
  // Some leave the level count to the project's own file, as in the other trees.
  e["max_level"] = r.id % 13 == 0 ? 0 : r.max_level;
  e["unlock_level"] = r.unlock_level;
  e["row"] = r.row;
  e["column"] = r.col;
  e["research_tree"] = Json{{"id", tree.id}, {"loca_id", tree.loca}, {"type", tree.type}};
  // A copy, because the detail file below still needs the full values when the summary shows none.
  Json summary_buff = buff;
  if (!r.buffs_in_summary) summary_buff["values"] = Json::array();
  e["buffs"] = Json::array({summary_buff});
  summary.push_back(std::move(e));
  name_entry(texts, r.loca, "research_project_name", r.name, r.noise, rng.chance(0.02));
  if (!r.about.empty()) texts.push_back(tr(r.loca, "research_project_description", r.about));

  Json levels = Json::array();
  for (int l = 1; l <= r.max_level; ++l) {
    const auto i = static_cast<size_t>(l - 1);
    Json reqs = Json::array();
    if (l == 1) reqs.push_back(requirement("BuildingLevel", kOps, r.unlock_level));
    // For this type the fields change their sense: the id field holds the artifact level to reach
    // and the level field holds how many artifacts must reach it.
    for (const auto& [at, count] : a->mastery[i]) reqs.push_back(requirement("ArtifactLevel", at, count));
    if (a->gallery[i]) reqs.push_back(requirement("BuildingLevel", kGallery, a->gallery[i]));
    std::vector<std::pair<int64_t, int64_t>> costs = {{r.shard, a->shards[i]}};
    // A level without dust gets no cost line at all, not a line with amount zero.
    if (a->dust[i]) costs.push_back({dust, a->dust[i]});
    Json level = Json::object();
    level["level"] = l;
    level["requirements"] = std::move(reqs);
    level["costs"] = amounts(costs);
    level["research_time_in_seconds"] = 0;
    level["strength_increase"] = a->power[i];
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

// The gallery parts must stay first in the list, because artifact_ids takes them with front().
// Level 1 costs 10 parts and level 8 costs 325, along with 1,280,000 Parsteel and the first
// Tritanium, 256,000.
std::vector<std::pair<int64_t, int64_t>> gallery_costs(const World& w, int level) {
  const int64_t l = level;
  std::vector<std::pair<int64_t, int64_t>> costs = {{w.resource_id("Gallery Upgrade Parts"), 5 * l * l + 5},
                                                    {w.resource_id("Parsteel"), 20000 * l * l}};
  if (level >= 8) costs.push_back({w.resource_id("Tritanium"), 4000 * l * l});
  return costs;
}

Json gallery_buffs(const Building& gallery, Json& texts) {
  struct Bonus {
    const char* name;
    const char* about;
    int per_level;  // thousandths a level
    int from;       // the first gallery level that gives it
  };
  static const Bonus bonuses[] = {
      {"Artifact Hostile Damage", "Increases damage against <b>hostiles</b> by {0}.", 5, 1},
      {"Artifact Mining Speed", "Increases mining speed of all ships by {0}.", 10, 1},
      {"Artifact Cargo Capacity", "Increases cargo capacity of all ships by {0}.", 25, 3},
      {"Artifact Armada Damage", "Increases damage against Armadas by {0}.", 20, 5},
  };
  Json buffs = Json::array();
  int k = 0;
  for (const Bonus& b : bonuses) {
    // Each building has a block of ten ids, so up to ten bonuses fit before the block of the next
    // building id begins.
    const int64_t loca = 300000 + gallery.id * 10 + k;
    Json values = Json::array();
    // Levels before the bonus starts still get an entry, zero, so that the index keeps matching
    // the level. Armada damage starts at level 5 with 20 / 1000 = 0.02 and reaches 0.06 at level
    // 7.
    for (int l = 1; l <= gallery.max_level; ++l)
      values.push_back(Json{{"value", l < b.from ? 0.0 : static_cast<double>(b.per_level * (l - b.from + 1)) / 1000.0}});
    Json buff = Json::object();
    buff["id"] = 310000 + gallery.id * 10 + k;
    buff["loca_id"] = loca;
    buff["values"] = std::move(values);
    buff["value_is_percentage"] = true;
    buffs.push_back(std::move(buff));
    texts.push_back(tr(loca, "starbase_module_buff_name", b.name));
    texts.push_back(tr(loca, "starbase_module_buff_description", b.about));
    ++k;
  }
  return buffs;
}

// Gathers the ids and per-level amounts from the finished world, so it has to run after
// build_artifacts. The order of the artifacts is that of w.artifacts.
ArtifactIds artifact_ids(const World& w) {
  ArtifactIds ids;
  const int64_t dust = w.resource_id("Artifact Dust"), temporal = w.resource_id("Temporal Artifact Dust");
  for (const auto& a : w.artifacts) {
    const Research* r = nullptr;
    for (const auto& p : w.research)
      if (p.id == a.research) r = &p;
    if (!r) continue;
    ArtifactShape shape;
    shape.id = r->id;
    shape.shard = r->shard;
    shape.unlock_level = r->unlock_level;
    shape.released = a.released;
    shape.mastery = a.kind == Kind::mastery;
    shape.shards = a.shards;
    shape.dust = a.dust;
    // Zero marks a kind that never costs dust, which here means twelve-level and mastery
    // artifacts.
    shape.dust_id = a.kind == Kind::temporal ? temporal : a.kind == Kind::regular ? dust : 0;
    shape.gallery = a.gallery;
    ids.artifacts.push_back(std::move(shape));
  }
  for (const char* code : {"Resource_Artifact_Standard_Gacha", "Resource_Artifact_Premium_Gacha",
                           "Resource_M55_Isolytic_Gacha_Currency", "Resource_Temporal_Artifact_ShardTokens",
                           "Resource_Artifact_Choice_Token_Unc", "Resource_Artifact_Choice_Token_Rare",
                           "Resource_M80_Artifact_Conversion_Tokens", "Resource_Artifact_Dust",
                           "Resource_Temporal_Artifact_Dust"}) {
    // A code that no resource carries still gets an entry, 0, so each currency keeps its position
    // in the list.
    int64_t id = 0;
    for (const auto& r : w.resources)
      if (r.code == code) id = r.id;
    ids.currencies.push_back(id);
  }
  for (const auto& b : w.buildings)
    if (b.id == kGallery) {
      ids.gallery = b.id;
      // Entry 0 holds the parts for gallery level 1. Calling gallery_costs here keeps these
      // numbers equal to the costs it gives elsewhere.
      for (int l = 1; l <= b.max_level; ++l) ids.gallery_part_costs.push_back(gallery_costs(w, l).front().second);
    }
  ids.gallery_parts = w.resource_id("Gallery Upgrade Parts");
  return ids;
}

}  // namespace quenlow::tools::catgen
