// What a progress snapshot holds, computed from any account state (the one on disk, or one replayed from the
// sync logs), and the faction resources the snapshots and the factions view read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/catalog.h"
#include "util/json.h"

namespace quenlow::data {

inline constexpr int64_t HISTORY_MIN_GAP = 1800;  // seconds between snapshots unless reputation moved
inline constexpr const char* MAIN_RESOURCES[] = {"Parsteel", "Tritanium", "Dilithium", "Latinum"};

// The factions' names: the catalog's faction names and the main factions, without "Alliance", sorted.
// Kept for the catalog's life.
std::shared_ptr<const std::vector<std::string>> faction_names(const Catalog& cat);

// Resource id -> (faction name, kind) for the resources named after a faction: "<faction> Points" or
// "<faction> Reputation" ("rep"), "<faction> Credits" ("credits"), "<faction> Recruit Token" ("tokens"),
// "Elite <faction> Recruit Token" ("elite"). Kept for the catalog's life.
using FactionResources = std::unordered_map<int64_t, std::pair<std::string, std::string>>;
std::shared_ptr<const FactionResources> faction_resources(const Catalog& cat);

// A progress snapshot of `state` at Unix second `t`: `t`, `synced_at`, `ops`, `mm`, `missions`, `research`,
// `officers`, `ships`, `art`, `art_levels`, `rep`, `res`, in that order.
Json progress_snapshot(const Catalog& cat, const Json& state, int64_t t);

}  // namespace quenlow::data
