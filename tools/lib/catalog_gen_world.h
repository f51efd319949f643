// The sample catalog's world: a light model of every item and its links, built first so that the
// files written afterwards agree with each other. Private to the catalog generator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lib/catalog_gen.h"
#include "lib/seeded_random.h"
#include "util/json.h"

namespace quenlow::tools::catgen {

// Faction ids of the game.
inline constexpr int64_t kFederation = 2064723306, kKarvan = 4153667145, kSelvan = 669838839,
                         kSwarm = 2489857622, kCogren = 2943562711, kEclipse = 1750120904, kRogue = 2143656960,
                         kAssimilated = 157476182, kOrvessi = 2720916152, kAugmented = 2113010081;
// Hostile factions outside the game's main table: one named in the faction translations, one not.
inline constexpr int64_t kZerhan = 3104480122, kNameless = 999000111;
inline constexpr int64_t kArtifactTree = 2118173562;
inline constexpr int64_t kOps = 0, kGallery = 73;
inline constexpr int kUnlockMission = 5, kRewardResource = 1, kRewardShards = 11, kRewardRefit = 12;

struct Faction {
  int64_t id, loca;
  std::string name;  // empty: no translation
};

struct Resource {
  int64_t id, loca, art;
  std::string name;  // as translated; empty: name missing
  std::string code;
  std::string kind;  // core, ore, gas, crystal, data, token, credit, blueprint, shard, currency, counter, special
  int grade = 0, rarity = 1;
  bool mineable = false;
  std::string description;
  int noise = 0;  // 1: name missing from the table, 2: name only blanks
};

struct Planet {
  int64_t id;
  std::string name;
  double x, y;
  std::vector<int64_t> missions;
};

struct System {
  int64_t id;
  std::string name;
  int level;
  double x, y;
  bool deep = false, mirror = false, regional = false, surge = false, wave = false, outpost = false;
  std::vector<int64_t> factions;
  int est_warp;
  std::vector<int64_t> mines;        // resource ids
  std::vector<int64_t> node_sizes;   // largest node per mined resource
  std::vector<Planet> planets;
  std::vector<int64_t> hazards;
  int hazard_level = 0;
  std::vector<size_t> hostiles;      // indexes into World::hostiles
  int noise = 0;
};

struct Drop {
  int64_t resource;
  int64_t min, max;
};

struct Hostile {
  int64_t id, loca;
  int level;
  int64_t strength;
  int64_t faction, faction_loca;
  int hull_type;
  bool scout = false, outpost = false;
  std::vector<int64_t> systems;
  std::vector<Drop> drops;
};

struct Building {
  int64_t id;
  std::string name;  // raw translation text (may carry spaces, or be missing when empty and !named)
  bool named = true;
  std::string about;
  int section, max_level, unlock_level;
};

struct Tree {
  int64_t id, loca;
  int type;
  std::string name;  // empty: no translation
};

struct Research {
  int64_t id, loca, art;
  std::string name, about;
  size_t tree;
  int row, col, max_level, unlock_level;
  std::vector<int64_t> prereqs;      // research ids of the row above
  int64_t shard = 0;                 // artifacts: their shard resource
  int64_t ship = 0;                  // ship research: the hull it names
  std::vector<std::pair<int, int64_t>> refit_unlocks;  // (level, refit id)
  // Warp research: the buff's value at each level (the total, level 1 first); empty for the others.
  std::vector<double> warp_values;
  bool warp_percent = false;
  bool buffs_in_summary = true;
  int noise = 0;
};

struct Ability {
  int64_t id, loca;
  std::string name, short_desc, desc;
  int value_type = 0;  // -1: member absent
  bool percent = true;
};

struct Officer {
  int64_t id, loca, art;
  std::string name, short_name;
  int rarity, klass, max_rank;
  int64_t faction, synergy;
  bool has_captain = true, has_below = true;
  Ability captain, ability, below;
  int64_t credit;  // promotion credit resource
  int noise = 0;
};

struct Refit {
  int64_t id, loca, shard;
  std::string about;
};

struct Ship {
  int64_t id, loca, art;
  std::string name;
  int grade, rarity, hull_type, max_tier, max_level;
  int64_t faction;
  bool faction_object = false;
  int64_t blueprint;  // blueprint resource
  int blueprints_required;
  std::vector<Refit> refits;
  Ability ability;
  int noise = 0;
  // Component ids of each tier (tier 1 first), one per slot of kShipSlots; 0 where the tier lacks
  // that part. Ids run on from one ship to the next, so a left-out part keeps its id unused.
  std::vector<std::vector<int64_t>> parts;
  std::vector<int> engine;  // warp range of each tier's engine (0: the tier has none)
};

// The component slots of every ship tier, by tag; the first is the warp engine.
inline const std::vector<std::string> kShipSlots = {"Warp", "Armor", "Shield", "Weapon", "Weapon", "Impulse", "Cargo"};

struct Reward {
  int type;
  int64_t resource;
  int64_t amount;
};

struct Task {
  int64_t id;
  int type;
  std::vector<int64_t> next;
  Json attributes;
  std::vector<Reward> rewards;
  std::string title;  // empty: no title
};

struct Mission {
  int64_t id, art;
  std::string name;  // empty: no title
  int level;         // recommeded_level; -1 null
  int64_t faction;
  std::vector<int64_t> pickup;
  int warp = 0, warp_done = -1;  // warp_for_completion -1: null
  int64_t chain = -1;            // -1: no chain member in the detail
  std::vector<Reward> rewards;
  std::vector<Task> tasks;
};

// The four kinds of artifact, told apart by what their levels ask for.
enum class ArtifactKind { twelve, regular, temporal, mastery };

// An artifact: a project of the artifact tree with a shard resource of its own. Level i+1 at index i.
struct Artifact {
  int64_t research;  // the project's id
  ArtifactKind kind;
  int rarity;               // its shard's
  bool released = true;
  bool percent = true;      // buff values are fractions; else flat amounts
  int64_t step;             // buff growth a level: thousandths, or whole units when flat
  std::vector<int64_t> shards, dust;  // own shards and (regular or temporal) dust each level costs
  std::vector<int> gallery;           // Artifact Gallery level each level needs (0: none)
  std::vector<std::vector<std::pair<int, int>>> mastery;  // (level threshold, how many artifacts) per level
  std::vector<int64_t> power;
};

struct World {
  CatalogGenOptions options;
  bool full = false;
  std::vector<Faction> factions;
  std::vector<Resource> resources;
  std::vector<System> systems;
  std::vector<Hostile> hostiles;
  std::vector<std::pair<int64_t, std::string>> hazards;
  std::vector<Building> buildings;
  std::vector<Tree> trees;
  std::vector<Research> research;
  std::vector<Officer> officers;
  std::vector<Ship> ships;
  std::vector<Mission> missions;
  std::vector<Artifact> artifacts;
  std::unordered_set<int64_t> used_ids;

  // A new id in [lo, hi] not used by any other item.
  int64_t fresh_id(SeededRandom& rng, int64_t lo = 100000000, int64_t hi = 4294967295);
  const Resource* resource_named(std::string_view name) const;
  int64_t resource_id(std::string_view name) const;  // 0 when missing
};

// An independent random stream per purpose, so one part's changes leave the others alone.
SeededRandom stream(uint64_t seed, std::string_view purpose, int64_t item = 0);

// Names.
std::string system_name(SeededRandom& rng);
std::string person_name(SeededRandom& rng);
std::string title_words(SeededRandom& rng);

// World building, in order: economy (factions, resources), galaxy (systems, hostiles), crew (officers,
// ships, refits), station (buildings, research that unlocks refits), the remaining resources, missions.
void build_economy(World& w);
void fill_resources(World& w);  // after the crew, which adds blueprints and shards
void build_galaxy(World& w);
void build_station(World& w);
void build_artifacts(World& w);  // by build_station, where the artifact tree's projects go
void build_crew(World& w);
void build_missions(World& w);
// Faction standing (catalog_gen_factions.cpp): reputation and recruit tokens after the other resources, then
// reputation among the rewards of the factions' missions, and the faction table's hints.
void build_factions(World& w);
void add_faction_rewards(World& w);
void faction_texts(const World& w, Json& table);
World build_world(const CatalogGenOptions& options);

// Writing: one sink per layout.
class Sink {
 public:
  Sink(std::filesystem::path root, bool site) : root_(std::move(root)), site_(site) {}
  void version(const std::string& text);
  void summary(std::string_view category, const Json& items);
  void translation(std::string_view table, const Json& entries);
  void detail(std::string_view category, int64_t id, const Json& item);
  bool site_layout() const { return site_; }
  CatalogGenStats stats;

 private:
  void put(const std::filesystem::path& relative, const std::string& text);
  std::filesystem::path root_;
  bool site_;
  std::unordered_set<std::string> made_dirs_;
  std::string buffer_;
};

// File writers by area.
void write_economy(const World& w, Sink& out);   // resources, consumables, forbidden tech, hazards, misc
void write_galaxy(const World& w, Sink& out);    // systems, hostiles
void write_station(const World& w, Sink& out);   // buildings, research

// The artifact tree and the Artifact Gallery, for the station's writer: an artifact's summary entry, texts
// and file; the gallery's costs of a level, and its buffs (their names and descriptions go into `texts`).
const Artifact* artifact_of(const World& w, int64_t research);
void write_artifact(const World& w, const Research& r, Json& summary, Json& texts, Sink& out);
std::vector<std::pair<int64_t, int64_t>> gallery_costs(const World& w, int level);
Json gallery_buffs(const Building& gallery, Json& texts);
ArtifactIds artifact_ids(const World& w);  // what the sample account needs of them
void write_crew(const World& w, Sink& out);      // officers, ships
void write_missions(const World& w, Sink& out);  // missions and their titles

// Missions the game keeps in the player's log but the public catalog leaves out of its mission list
// (tutorials and the like): id and title (empty: no title either).
const std::vector<std::pair<int64_t, std::string>>& log_only_missions();

// Translation helpers: an entry, and the table noise (null ids, repeats) the model must skip.
Json tr(int64_t id, std::string_view key, std::string_view text);
Json tr_null(std::string_view key, std::string_view text);
// The name entry of one item: noise 0 the name (with `stale_repeat`, followed by an older text that must
// lose), 1 nothing, 2 only blanks, 3 a blank entry and then the name.
void name_entry(Json& table, int64_t id, std::string_view key, const std::string& name, int noise,
                bool stale_repeat = false);
Json amounts(const std::vector<std::pair<int64_t, int64_t>>& costs);  // [{resource_id, amount}]

}  // namespace quenlow::tools::catgen
