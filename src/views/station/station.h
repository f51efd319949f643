// The station: every building with its next upgrade against what the account has, and the Ops path
// (every upgrade needed, prerequisites first, to reach an Operations level). Also the two helpers the
// other requirement-and-cost views share: the catalog's building files and the requirement context.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "model/catalog.h"
#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::data {

// Building id -> its parsed building file (`levels`, `buffs`), for every file of the catalog folder
// "building" named with digits. Loaded once per catalog; shared and read-only.
using BuildingFiles = std::unordered_map<int64_t, Json>;
std::shared_ptr<const BuildingFiles> building_files(const Catalog& cat);

// The building's `levels` (entry i is the upgrade to level i + 1), or an empty array.
const Json& _building_levels(const BuildingFiles& files, int64_t building_id);

// What the account has, for requirement and cost rows. Built from a snapshot whenever a view needs
// one; keeps pointers into the snapshot's catalog, so it must not outlive the snapshot.
class RequirementContext {
 public:
  explicit RequirementContext(const Snapshot& snap);

  const Catalog* c;
  int64_t ops = 1;
  std::unordered_map<int64_t, int64_t> have_b;  // building id -> level (`module` records)
  std::unordered_map<int64_t, int64_t> have_r;  // research id -> level (`research` records)
  std::unordered_map<int64_t, double> res;      // resource id -> amount (`resource` records)
  int64_t total_officer_level = 0;              // sum of every `officer` record's level

  // One requirement (`requirement_type`, `requirement_id`, `requirement_level`) as a row: `kind`
  // ("building", "research", "officers", "other"), `id`, `name`, `need`, `have`, `met` (null for
  // "other": such rows never block).
  Json req(const Json& requirement) const;
  // The cost rows of one level entry (`id`, `name`, `need`, `have`), in the entry's order.
  Json costs(const Json& level_entry) const;

  int64_t building_level(int64_t id) const;
  double amount(int64_t resource_id) const;
};

// The station view: `ops`, `buildings` (rows, what can be done now first), `counts` (state -> rows).
// Cached per snapshot key; `upgrading_left` is as of the snapshot's `now` when it was computed.
std::shared_ptr<const Json> station(const Snapshot& snap);
Json _station(const Snapshot& snap);

// The Ops path to an Operations level: `ops`, `target`, `steps`, `total_costs`, `total_seconds`,
// `other_requirements`, and `stopped` (upgrades the plan could not make: a requirement loop or a
// level the game data lacks) and `note` (a sentence when the asked level was adjusted, else null).
// The target is kept within the next level and the highest level known (at most 80). Not cached.
Json ops_path(const Snapshot& snap, int64_t target);

// What the next Operations level needs, as the overview shows it: `level`, `requirements`, `costs`
// (each short cost with the guide's `help` for it), `build_seconds`; null at the last known level.
Json next_ops(const Snapshot& snap);

}  // namespace quenlow::data
