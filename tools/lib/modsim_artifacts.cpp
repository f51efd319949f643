// The sample account's artifacts: which are restored and how far, the shards, dust and tokens it holds,
// and its Artifact Gallery. Fixed when the simulator starts, so every sync sends the same figures.
#include <algorithm>

#include "lib/modsim.h"

namespace quenlow::tools {

namespace {

// Amounts of the chests and tokens, in the order of ArtifactIds::currencies: (least, most).
constexpr std::pair<int64_t, int64_t> kHoldings[] = {{5, 40}, {0, 6}, {0, 12}, {20, 240}, {1, 6}, {0, 3}, {0, 60}};
// Where the two dusts follow them.
constexpr size_t kDust = std::size(kHoldings), kTemporalDust = kDust + 1;

}  // namespace

void ModSim::plan_artifacts() {
  const ArtifactIds& ids = options_.artifacts;
  if (ids.artifacts.empty() || ids.currencies.size() <= kTemporalDust) return;
  // A stream of its own, so the batches draw what they always drew.
  SeededRandom r(options_.seed * 0xA24BAED4963EE407ull + 0xA27);

  // The gallery three fifths of the way up: enough for level 15 of Common and Uncommon artifacts, not yet
  // for that of Rare and Epic ones.
  const auto gallery_max = static_cast<int64_t>(ids.gallery_part_costs.size());
  if (gallery_max > 0) gallery_level_ = std::max<int64_t>(1, gallery_max * 3 / 5);
  const int64_t gallery = std::max<int64_t>(0, gallery_level_);

  // Levels. Among the artifacts the account's Ops level unlocks, in a cycle of twelve: four not restored,
  // six restored to between one and eight, one maxed and one far up (into the dust levels of a regular
  // one). Never past a gallery requirement the account doesn't meet. The first in the cycle and two of the
  // restored ones have the shards for their next level.
  std::vector<int64_t> levels(ids.artifacts.size(), 0);
  std::vector<bool> ready(ids.artifacts.size(), false);
  int64_t open = 0;
  for (size_t k = 0; k < ids.artifacts.size(); ++k) {
    const ArtifactShape& a = ids.artifacts[k];
    if (!a.released || a.mastery || a.unlock_level > ops_level_) continue;
    const auto max = static_cast<int64_t>(a.shards.size());
    const int64_t step = open++ % 12;
    int64_t level = 0;
    switch (step) {
      case 0: case 3: case 8: case 11: level = 0; break;
      case 2: level = max; break;
      case 4: case 9: level = r.range(5, 8); break;
      case 6: level = max > 12 ? r.range(16, 18) : r.range(9, 11); break;
      default: level = r.range(1, 4); break;
    }
    ready[k] = step == 0 || step == 4 || step == 7;
    level = std::min(level, max);
    for (int64_t l = 1; l <= level; ++l)
      if (a.gallery[static_cast<size_t>(l - 1)] > gallery) {
        level = l - 1;
        break;
      }
    levels[k] = level;
  }
  // Mastery artifacts at level 2 and 1 in turn, once a few others are at level 5 or above (their first
  // levels ask for that).
  const auto at_least = [&](int64_t n) { return std::count_if(levels.begin(), levels.end(), [&](int64_t l) { return l >= n; }); };
  int64_t masteries = 0;
  for (size_t k = 0; k < ids.artifacts.size(); ++k) {
    const ArtifactShape& a = ids.artifacts[k];
    if (!a.released || !a.mastery || a.unlock_level > ops_level_) continue;
    levels[k] = at_least(5) >= 4 ? 2 - masteries++ % 2 : 0;
  }

  // Shards: a leftover on maxed ones; else, on those picked above and one in twenty of the others, enough for
  // the next level and some over, and on the rest between a sixth and nine tenths of it. Artifacts still
  // locked: a few shards from chests.
  int64_t ready_dust = 0, ready_temporal = 0;
  for (size_t k = 0; k < ids.artifacts.size(); ++k) {
    const ArtifactShape& a = ids.artifacts[k];
    const auto max = static_cast<int64_t>(a.shards.size());
    const int64_t level = levels[k];
    artifact_levels_[a.id] = level;
    int64_t& shards = artifact_amounts_[a.shard];
    if (!a.released || a.unlock_level > ops_level_) {
      shards = r.chance(0.3) ? r.range(1, 6) : 0;
    } else if (level >= max) {
      shards = r.range(0, 40);
    } else {
      const int64_t need = a.shards[static_cast<size_t>(level)];
      if (ready[k] || r.chance(0.05)) {
        shards = need + r.range(0, need / 2);
        const int64_t dust = a.dust[static_cast<size_t>(level)];
        int64_t& pool = a.dust_id == ids.currencies[kDust] ? ready_dust : ready_temporal;
        pool = std::max(pool, dust);
      } else {
        shards = need * r.range(16, 90) / 100;
      }
    }
  }

  // Dust enough for the ready ones' next levels and a little more; tokens and chests; the parts for the
  // gallery's next level.
  for (size_t i = 0; i < std::size(kHoldings); ++i)
    if (ids.currencies[i]) artifact_amounts_[ids.currencies[i]] = r.range(kHoldings[i].first, kHoldings[i].second);
  if (ids.currencies[kDust]) artifact_amounts_[ids.currencies[kDust]] = ready_dust + r.range(10, 90);
  if (ids.currencies[kTemporalDust]) artifact_amounts_[ids.currencies[kTemporalDust]] = ready_temporal + r.range(10, 60);
  if (ids.gallery_parts && gallery_level_ >= 0 && gallery_level_ < gallery_max)
    artifact_amounts_[ids.gallery_parts] = ids.gallery_part_costs[static_cast<size_t>(gallery_level_)] + r.range(0, 80);
}

}  // namespace quenlow::tools
