// Ships: the account's ships with tier, level, what the next tier still needs and warp range, and every
// other ship of the game with what building it needs; plus the ship file loader and the faction label
// the warp range and upgrade views share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "model/catalog.h"
#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::data {

// Hull id -> its parsed file of the catalog's `ship` folder (`tiers`, `blueprint_costs`, `hull_type`, ...).
using ShipDetails = std::unordered_map<int64_t, Json>;

// Every `*.json` of the catalog's `ship` folder keyed by each file's own `id`; read once per catalog (a
// missing folder gives none). Throws, naming the file, when one can't be read or isn't JSON.
std::shared_ptr<const ShipDetails> ship_details(const Catalog& cat);

// A ship's faction label from its summary entry (may be empty): the FACTIONS name of `faction` (or of
// its `id` when it is an object), "Neutral" for -1 or none, "Other" for anything else.
std::string ship_faction(const Json& summary);

// The view: `owned`, `unowned`, `counts`, `tier_ready`, `maxed`, `best_warp`, `out_of_range`. Cached under
// the snapshot's key; shared and read-only.
std::shared_ptr<const Json> ships(const Snapshot& snap);

namespace detail {
// The uncached work.
Json build_ships(const Snapshot& snap);
}  // namespace detail

}  // namespace quenlow::data
