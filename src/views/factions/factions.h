// Factions: per faction the player deals with, reputation, credits and recruit tokens from the last sync, how
// reputation moved over the last day and week (from the progress history), warnings when a faction turns
// hostile or reputation drops, the game's hint on earning points, and the missions to do now that raise it.
#pragma once

#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::data {

// The faction rows (`name`, `rep`, `points`, `credits`, `tokens`, `elite`, `hostile`, `change_24h`,
// `change_7d`, `history_since`, `series`, `warnings`, `info`, `raise`, `raise_later`), main factions first.
// Not cached: the warnings banner keeps what it takes from it.
Json factions(const Snapshot& snap);

}  // namespace quenlow::data
