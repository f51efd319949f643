// The mod simulator: deterministic sync batches shaped like the game mod's uploads, for the
// quenlow-modsim program, the receiver's tests and its benchmark.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/catalog_gen.h"
#include "lib/seeded_random.h"
#include "util/json.h"

namespace quenlow::tools {

// Id ranges of the simulated account: [first, first + count). Kept here as named constants so a
// catalog generator can line them up with its own ids.
struct IdRange {
  int64_t first;
  int64_t count;
  // Ids taken from a list instead (a game catalog's), when set.
  const std::vector<int64_t>* list = nullptr;
  int64_t at(int64_t i) const {
    return list ? (*list)[static_cast<size_t>(i % count)] : first + (i % count);
  }
};
inline constexpr IdRange RESOURCE_IDS{1000, 400};
inline constexpr IdRange ALLIANCE_RESOURCE_IDS{1500, 30};
inline constexpr IdRange OFFICER_IDS{2000100, 600};
inline constexpr IdRange TRAIT_IDS{500, 40};
inline constexpr IdRange SHIP_IDS{880000001, 120};  // player ship ids (psid)
inline constexpr IdRange HULL_IDS{3000, 80};
inline constexpr IdRange RESEARCH_IDS{4000, 1600};
inline constexpr IdRange MODULE_IDS{0, 70};  // building id 0 is Operations
inline constexpr IdRange FT_IDS{7000, 60};
inline constexpr IdRange ITEM_TYPES{1, 8};
inline constexpr IdRange ITEM_REFIDS{8000, 5000};
inline constexpr IdRange MISSION_IDS{10000, 3000};
inline constexpr IdRange BUFF_IDS{6000, 120};
inline constexpr IdRange SLOT_IDS{1, 60};
inline constexpr IdRange AWAY_IDS{9000, 60};
inline constexpr IdRange JOB_TYPE_IDS{1, 9};
inline constexpr int64_t MAX_OPS_LEVEL = 70;

// Record types with an unknown meaning that the mod also sends.
inline const std::vector<std::string> UNKNOWN_TYPES = {"mail_digest", "event_score", "tutorial_flag"};

struct ModSimOptions {
  uint64_t seed = 1;
  // Ships in each side's fleet snapshot of a battle record (about 1.2 KB per ship).
  int battle_ships = 40;
  // Start of the simulated clock (whole Unix seconds); each batch moves it on.
  int64_t start_time = 1797000000;
  // Ids of a game catalog to use instead of the built-in ranges, so the account matches that
  // catalog (empty: the ranges). Missions are completed in list order, so pass them in story order.
  std::vector<int64_t> mission_ids, resource_ids, officer_ids, research_ids, building_ids, hull_ids;
  // Missions the account has in its log that the catalog's mission list leaves out.
  std::vector<int64_t> log_only_mission_ids;
  // Max level and grid row of each research id (same order), so research levels stay within the
  // project and follow the tree: early rows well on, later ones started, the rest untouched.
  std::vector<int64_t> research_max_levels, research_rows;
  // The Research Lab, kept within two levels of Ops as players keep it (-1: none).
  int64_t research_lab_id = -1;
  // Each hull's tiers and components (same order as hull_ids), so ships are fitted with real parts;
  // without them ship records carry made-up components.
  std::vector<ShipShape> ship_shapes;
  // Warp research, given levels from maxed to untouched; hulls that come first in the fleet.
  std::vector<int64_t> warp_research_ids, featured_hulls;
  // The artifact tree, its currencies and the gallery, so artifact levels, shards and tokens make sense.
  ArtifactIds artifacts;
  // The factions' reputation and recruit tokens (id, name), held as a player with one hostile faction would.
  std::vector<std::pair<int64_t, std::string>> faction_resources;

  // An account that matches the sample catalog made with `catalog` (same seed).
  static ModSimOptions for_catalog(const CatalogGenOptions& catalog);
};

// Plays one account. Every call moves the simulated game on; the same seed gives the same batches.
class ModSim {
 public:
  explicit ModSim(ModSimOptions options = {});

  // The whole account, as the mod sends it at login: about `records` records of every kind,
  // including battle logs, singletons, unknown types, records without keys and repeats. Kinds whose
  // id range is used up leave the rest to inventory items, so large sizes are reached too.
  Json login_dump(size_t records = 5000);

  // A small batch of changes since the last one (at least one stored record always changes).
  Json incremental(size_t records = 20);

  // One battle record with full fleet snapshots in its journal.
  Json battlelog();

  // Simulated time now.
  int64_t now() const { return now_; }

 private:
  Json resource(int64_t rid, bool alliance = false);
  Json officer(int64_t oid);
  Json trait(int64_t oid, int64_t tid);
  Json ship(int64_t psid);
  Json research(int64_t rid);
  Json module(int64_t bid);
  Json ft(int64_t fid);
  Json inventory(int64_t item_type, int64_t refid);
  Json new_job();
  Json mission(int64_t mid);
  Json active_mission(int64_t mid);
  Json buff(int64_t bid);
  Json slot(int64_t sid);
  Json away_assignment(int64_t aid);
  Json profile();
  Json emerald_chain();
  Json unknown();
  Json collected_away_assignment();
  Json keyless();
  Json fleet_snapshot(int ships);
  std::string uuid();

  // A ship of the account as it stands: the same for a psid on every sync but its level progress.
  struct PlannedShip {
    size_t shape = 0;  // index into ship_shapes
    int64_t tier = 1, level = 1;
    Json components;
    bool ready = false;  // its next tier is meant to be affordable
  };
  void plan_fleet();
  void plan_artifacts();  // modsim_artifacts.cpp
  void plan_factions();   // modsim_factions.cpp
  int64_t blueprint_amount(int64_t rid) const;

  ModSimOptions options_;
  IdRange missions_ = MISSION_IDS, resources_ = RESOURCE_IDS, officers_ = OFFICER_IDS,
          research_ = RESEARCH_IDS, modules_ = MODULE_IDS, hulls_ = HULL_IDS;
  SeededRandom rng_;
  int64_t now_;
  int64_t ops_level_;
  int64_t battle_serial_ = 0;
  int64_t inventory_count_ = 0;     // inventory items in a login dump before the top-up
  int64_t completed_ = 0;           // missions below this index were done before the first login
  int64_t next_mission_ = 0;        // index of the next mission never sent
  std::vector<std::string> jobs_;   // uuids of running timers
  std::vector<int64_t> buffs_;      // active buff ids
  std::vector<int64_t> active_;     // missions in progress
  std::vector<Json> sent_;          // a few records to repeat later
  std::unordered_map<int64_t, std::pair<int64_t, int64_t>> research_shape_;  // id -> (max level, row)
  std::vector<PlannedShip> fleet_;                   // by psid index, when ship shapes are known
  std::unordered_map<int64_t, int> blueprints_;      // blueprint id -> 0 not owned, 1 owned, 2 tier-up ready
  std::unordered_map<int64_t, size_t> warp_plan_;    // warp research id -> its place in the list
  std::map<int64_t, int64_t> artifact_levels_;   // artifact research id -> its level
  std::map<int64_t, int64_t> artifact_amounts_;  // shards, dust, chests and tokens -> amount (sent in id order)
  std::map<int64_t, int64_t> faction_amounts_;   // reputation and recruit tokens -> amount (sent in id order)
  int64_t gallery_level_ = -1;                             // -1: no gallery in the catalog
};

}  // namespace quenlow::tools
