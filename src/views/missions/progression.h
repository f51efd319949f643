// What the mission progression features (hidden gates, story choices, planet pickup points, the
// longest warp range) tell the mission list and detail. The list and detail take it as an input, so
// tests can hand them any mix.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "model/mission_graph.h"
#include "model/pickups.h"
#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::data {

// Mission id -> gate entries (`id`, `name`, `source`, `note`, and `system` for a system lock).
using GateMap = std::unordered_map<int64_t, Json>;
// Mission id -> `in` (choice mission id) and `picked` (option taken).
using LostMap = std::unordered_map<int64_t, Json>;

struct Progression {
  std::shared_ptr<const GateMap> gates = std::make_shared<const GateMap>();                // hidden mission gates
  std::shared_ptr<const PickupMap> pickup_points = std::make_shared<const PickupMap>();  // planet-level pickup points
  std::shared_ptr<const IdSet> choices = std::make_shared<const IdSet>();                 // missions that end in a story choice
  std::shared_ptr<const LostMap> lost = std::make_shared<const LostMap>();                // missions closed by choices already made
  std::optional<LongestRange> longest_range;             // the player's longest-range ship
};

// What the progression features say for this snapshot's account.
Progression progression(const Snapshot& snap);

// Whether a gate is met: entries without `system` form one group, entries sharing a `system` one
// group each; met when every group has a completed required mission (an empty gate is met).
bool gate_met(const Json& gate, const IdSet& done);

}  // namespace quenlow::data
