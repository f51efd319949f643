// The mission list (every catalog mission with this account's status and colour, counted) and the
// full detail of one mission.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>

#include "util/json.h"
#include "model/snapshot.h"
#include "views/missions/progression.h"

namespace quenlow::data {

// `ops`, `missions` (rows, sorted), `counts`, `thresholds`. Cached per offset pair (up to five
// pairs) under the snapshot's key. Shared and read-only.
std::shared_ptr<const Json> mission_list(const Snapshot& snap, int64_t green_max_offset = 0,
                                         int64_t yellow_max_offset = 3);
// The uncached work, with what the progression features say.
Json _mission_list(const Snapshot& snap, const Progression& prog, int64_t green_max_offset,
                   int64_t yellow_max_offset);

// The detail of one mission, or null when the id is not in the catalog's mission summary.
Json mission_detail(const Snapshot& snap, int64_t mission_id);
Json _mission_detail(const Snapshot& snap, const Progression& prog, int64_t mission_id);

// Missions in parallel copies of a storyline the player is not on.
IdSet alternate_storyline_missions(const Catalog& cat, const IdSet& done, const IdSet& active);

// For each completed unlocking mission of `mid` (ascending id) that has another completed
// follow-up: `in`, `picked`, `faction` (FACTIONS name of the picked mission's faction or null).
Json choice_made(const Catalog& cat, int64_t mid, const IdSet& done);

// True when one requirement group of the gate has every required mission not completed and
// "alt_path" in `status`.
bool _gate_lost(const Json& gate, const IdSet& done, const std::unordered_map<int64_t, std::string>& status);

}  // namespace quenlow::data
