// What the warp range functions share: the catalog's warp research and the hulls' warp engines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/catalog.h"

namespace quenlow::warp::detail {

// A research that gives flat warp range.
struct WarpResearch {
  int64_t rid = 0;
  std::string name;
  std::vector<double> values;  // the total bonus at each level, level 1 first
  int64_t max = 0;
  bool consumes = false;  // using it takes a Warp Particle
  std::string text;       // its description
  std::string scope;      // "all", "faction" or "ship"
  std::string faction;    // for "faction": the lower-case word of "all {word} ships"
  int64_t hull = 0;       // for "ship"
};
using WarpResearchList = std::vector<WarpResearch>;

// One hull's warp engines.
struct HullWarp {
  struct Engine {
    int64_t tier = 0, id = 0;
    double distance = 0;
  };
  int64_t hull_type = -1;                              // -1 when the ship file is missing or says none
  std::vector<Engine> engines;                         // every "Warp" component, tiers in file order
  std::vector<std::pair<int64_t, double>> tier_engines;  // (tier, best distance) for tiers that have one
};

// Lower case, trimmed, without one leading "u.s.s.", "i.s.s." or "the".
std::string name_core(std::string_view name);

// Built once per catalog; empty (and tried again next call) when a research file can't be read.
std::shared_ptr<const WarpResearchList> warp_research(const data::Catalog& cat);

// The hull's engines, kept per hull until the catalog is reloaded; empty when its file is missing.
std::shared_ptr<const HullWarp> hull_warp(const data::Catalog& cat, int64_t hull);

// The engine range at `tier`: the distance of the last warp component of the tiers up to it, where
// in `tier` itself only installed components count; 0 without one.
double engine_range(const HullWarp& hull, int64_t tier, const std::unordered_set<int64_t>& installed);

}  // namespace quenlow::warp::detail
