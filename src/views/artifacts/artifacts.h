// Artifacts: every artifact of the game with the account's level in it, its shards, what restoring or raising
// it needs, its buff and power; around the list the totals, the Artifact Gallery, the artifact currencies, the
// mastery artifacts, the upgrades that give most power for the shards still missing and a plan for the tokens.
//
// In the game data each artifact is a research project of the artifact tree, so levels, costs, buffs and
// power come from the research files, and the account's artifact levels are its research records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/catalog.h"
#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::data {

inline constexpr int64_t ARTIFACT_TREE = 2118173562;  // the artifact research tree's id
inline constexpr int64_t GALLERY = 73;                // the Artifact Gallery's building id

// The view without the per-level tables: `ops`, `artifacts`, `summary`, `gallery`, `currencies`, `mastery`,
// `best_power`, `token_plan`. Cached under the snapshot's key; shared and read-only.
std::shared_ptr<const Json> artifacts(const Snapshot& snap);

// One artifact's full entry with its `levels`, or null when the id is no artifact of the view.
Json artifact_detail(const Snapshot& snap, int64_t id);

// The alert lines for artifacts that can be restored or upgraded now ("Upgrade Quantum Lens (to level 4)"),
// then the gallery's when its next level is affordable.
std::vector<std::string> ready_names(const Snapshot& snap);

// Artifact id -> power at each level (entry L is the power at level L). Kept for the catalog's life.
using PowerTables = std::unordered_map<int64_t, std::vector<double>>;
std::shared_ptr<const PowerTables> power_tables(const Catalog& cat);

// (artifact power, artifact levels) of a state object, also of a replayed past one: each research record of
// an artifact counts the power and level at its level, capped at the artifact's last level.
std::pair<double, int64_t> power_from(const Catalog& cat, const Json& state);

namespace artifact_text {
// A gallery buff value as a percentage: 0.25 -> "25%", 0.055 -> "5.5%", 12.5 -> "1,250%"; null stays null.
Json pct(const Json& value);
// The categories an artifact description falls in ("Mining", "Damage", ...; "Other" when none).
std::vector<std::string> categories(std::string_view description);
}  // namespace artifact_text

}  // namespace quenlow::data
