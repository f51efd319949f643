// Per-mission facts derived from the catalog: the stand-in level, the steps of the task graph
// and the warp warning.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/catalog.h"
#include "util/json.h"

namespace quenlow::data {

// The mission's level: its recommended level when above 1, else the largest of that, its pickup
// systems' levels and its build/upgrade tasks' levels; without any candidate, its tasks' target
// systems' levels. Throws std::out_of_range for an id that is not in the mission summary.
int64_t mission_level(const Catalog& cat, int64_t mission_id);

// The steps of the mission's task graph in breadth-first order, each reachable task once
// (loops are safe): `text`, `kind`, `system`, `branch`, and when known `enemy_strength`,
// `hostile_level`, `building`. An empty array for a mission without a detail file.
Json mission_steps(const Catalog& cat, int64_t mission_id);

// Visits each task of a mission detail that can be reached from `first_task_id`, once, breadth-first
// along `next_steps`; `key` is the task's id as text. The order every per-step list follows.
void each_task(const Json& detail, const std::function<void(const std::string& key, const Json& task)>& visit);

// The player's longest-range ship, as the ship warp feature describes it.
struct LongestRange {
  double warp = 0;
  std::string ship;       // its name, made presentable
  std::string raise_tip;  // how to raise its range; empty for none
};

// The warning shown when finishing the mission needs more warp than the player's longest-range
// ship has, or nothing (also without a ship).
std::optional<std::string> warp_note(const Catalog& cat, int64_t mission_id, const std::optional<LongestRange>& best);

}  // namespace quenlow::data
