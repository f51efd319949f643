// Warp range: each synced ship's real range (its engine plus finished research) and how to raise it,
// the account's longest-range ship and survey ship, and the warp advice mission help shows.
//
// Percentage bonuses and bonuses that only count while an officer is on duty are left out, so a total
// can be a little low; the pages say so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::warp {

// A ship record's range: `base` (engine), `bonus` (research at the player's levels), `total`,
// `research` (rows `rid`, `name`, `level`, `max`, `now`, `next`, `gain`, `consumes`, `scope`; those with a
// next level first, then by gain) and `next_tier` (`tier`, `warp`, `gain` of the first later tier with a
// better engine, or null).
Json ship_warp(const data::Snapshot& snap, const Json& record);

// The ship with the longest non-zero range (the first on ties): `warp`, `ship` (the catalog name) and
// `psid` (text); null when no ship has a range. Kept per catalog and account state.
Json best(const data::Snapshot& snap);

// How to raise the range of the ship `psid`: "tier it up to 5 (+6) or research Warp Coils (+2)"; empty when
// there is nothing to suggest or no such ship.
std::string raise_tip(const data::Snapshot& snap, std::string_view psid);

// The survey ship with the longest non-zero range: `warp` and `ship` (its display name); null without one.
Json miner(const data::Snapshot& snap);

// A ship name for sentences: each word's first letter kept and the rest lower case, except registry
// prefixes, roman numerals and words with a full stop ("HARROW LANCE II" -> "Harrow Lance II").
std::string nice(std::string_view name);

// What mission help says about reaching mining spots that need warp `need`: which ships reach it, or
// how far the best one falls short and how to raise it. Nothing when no ship has a range.
std::optional<std::string> mining_reach_tip(const data::Snapshot& snap, double need);

}  // namespace quenlow::warp
