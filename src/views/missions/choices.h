// Story choices: missions whose task graph branches into automatic follow-ups with different
// names. Picking one means the game never offers the others, nor what only they lead to.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "model/snapshot.h"
#include "util/json.h"
#include "views/missions/progression.h"

namespace quenlow::choices {

// Choice mission id -> its options (automatic follow-ups, ascending ids). Only real choices: at
// least two options with at least two names, and a branching step in the mission.
using ChoicePoints = std::map<int64_t, std::vector<int64_t>>;

// Built once per catalog.
std::shared_ptr<const ChoicePoints> choice_points(const data::Catalog& cat);
std::shared_ptr<const data::IdSet> choice_ids(const data::Catalog& cat);

// The missions that can no longer be reached once every seed is gone, the seeds included: a mission
// is gone when all its unlocking missions are, or when one requirement group of its gate is.
data::IdSet closes(const data::Catalog& cat, const data::GateMap& gates, const data::IdSet& seeds);

// The warning before a choice: `options` (`id`, `name`, `faction`, `closes` {`count`, `examples`},
// `picked`), `made`, `faction_choice`, `done`; null when the mission is not a choice point.
Json mission_choice(const data::Snapshot& snap, int64_t mid);

// The short form for suggestion lists: `faction_choice` and `options` (`name`, `faction`, `closes`
// as a count); null when the mission is not a choice point or the choice is made.
Json choice_brief(const data::Snapshot& snap, int64_t mid);

// Missions this account can never get because of choices it made: mission id -> `in` (the choice
// mission) and `picked` (the option taken). The last result is reused while the made choices and the
// gates are the same.
std::shared_ptr<const data::LostMap> lost_by_choice(const data::Snapshot& snap);

}  // namespace quenlow::choices
