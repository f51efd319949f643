// The guide's catalog-derived tables, shared by the guide's source files.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/catalog.h"
#include "util/json.h"
#include "util/text.h"
#include "views/guide/guide.h"

namespace quenlow::guide {

struct Hostile {
  int64_t id = 0;
  int64_t level = 0;
  double strength = 0;
  std::optional<int64_t> faction;
  bool scout = false, outpost = false;
  std::vector<int64_t> systems;
};

struct RewardingMission {
  int64_t mission = 0;
  double amount = 0;  // the mission's total of the resource
};

struct ShipAbilityText {
  std::string desc, short_desc, name;
};

// System id -> the largest node of one resource there.
using NodeSizes = std::unordered_map<int64_t, double>;

// Built once per catalog; the lazily filled parts sit behind their own lock.
struct GuideTables {
  std::vector<Hostile> hostiles;                                           // hostile summary order
  std::unordered_map<int64_t, std::vector<size_t>> drops;                  // resource -> hostiles
  std::unordered_map<int64_t, std::vector<int64_t>> mines;                 // resource -> systems
  std::unordered_map<int64_t, std::vector<RewardingMission>> rewards;      // resource -> missions
  std::unordered_map<std::string, std::string> descriptions;               // resource loca_id -> text
  std::unordered_map<std::string, ShipAbilityText> ship_texts;             // ability loca_id -> texts
  std::unordered_map<std::string, int64_t> resource_ids, research_ids;     // name -> first id
  std::unordered_map<std::string, std::vector<std::pair<int64_t, double>>> tokens;  // name -> (token, worth)

  struct Lazy;
  std::shared_ptr<Lazy> lazy;

  // The largest node per system for a resource (the 64 most recently asked are kept).
  std::shared_ptr<const NodeSizes> node_sizes(const data::Catalog& cat, int64_t resource_id) const;
  // The `ability` list of a hull's ship file (empty without one).
  std::shared_ptr<const Json> ship_abilities(const data::Catalog& cat, int64_t hull_id) const;
};

// The tables of a catalog (built on first use, kept until another catalog is asked for or a reload).
std::shared_ptr<const GuideTables> tables(const data::Catalog& cat);
// Building the tables for a given catalog (tests and the memo).
GuideTables build_tables(const data::Catalog& cat);

using text::plain_text;
using text::join;
using text::lower;
bool starts_with(std::string_view text, std::string_view start);

// An object member as a number, or nothing.
std::optional<double> number(const Json& obj, const char* key);

}  // namespace quenlow::guide
