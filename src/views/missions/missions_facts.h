// The account-independent facts the mission views need for every catalog mission, computed once
// per catalog so that rebuilding the list after a sync only decides statuses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/catalog.h"
#include "util/json.h"

namespace quenlow::data {

struct MissionFacts {
  int64_t id = 0;
  std::string name;
  int64_t level = 0;
  std::string faction;        // the list's faction word ("Other" for unknown or none)
  std::string detail_faction;  // the detail's ("Neutral" for unknown or none)
  int64_t chain = -1;         // the detail file's `chain`, -1 when absent
  bool has_detail = false;
  bool has_pickup_systems = false;
  Json pickup = Json::array();  // names of the labelled pickup systems
  Json warp;                    // the summary's `warp` (whole number or null)
  std::vector<int64_t> parents;  // ascending
};

struct MissionCatalogFacts {
  std::vector<MissionFacts> missions;              // summary order
  std::unordered_map<int64_t, size_t> index;       // id -> position in `missions`
  std::vector<size_t> sorted;                      // positions in the list's sort order
  std::unordered_map<int64_t, size_t> chain_files;  // chain value -> detail files carrying it (-1 included)
  // Missions with a detail file grouped by chain (chain -1 left out), in summary order.
  std::unordered_map<int64_t, std::vector<int64_t>> chain_groups;

  const MissionFacts* find(int64_t id) const {
    auto it = index.find(id);
    return it == index.end() ? nullptr : &missions[it->second];
  }
};

// The facts of a catalog (built on first use, kept until another catalog is asked for or a reload).
std::shared_ptr<const MissionCatalogFacts> mission_facts(const Catalog& cat);
// The same for a given catalog (not memoised).
MissionCatalogFacts build_mission_facts(const Catalog& cat);

// The faction words: FACTIONS name, "Neutral" for -1, else `other`.
std::string faction_word(const Json& faction, std::string_view other);

}  // namespace quenlow::data
