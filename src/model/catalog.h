// The game catalog as one immutable in-memory object, built from the downloaded catalog folder,
// and the process-wide memo that hands it out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/json.h"

namespace quenlow::data {

// Names by id text (the translation tables' ids written as text).
using NameMap = std::unordered_map<std::string, std::string>;

// Summary items by numeric `id`, iterated in summary order.
class ItemTable {
 public:
  const Json* find(int64_t id) const;
  bool contains(int64_t id) const { return index_.count(id) != 0; }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // Items in summary order (a repeated id keeps its first place and its last content).
  const std::vector<Json>& items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // Adds the items of a summary array; items without a whole-number `id` are left out.
  void add_all(Json array);

 private:
  std::vector<Json> items_;
  std::unordered_map<int64_t, size_t> index_;
};

struct Catalog {
  // Differs from every earlier catalog's in this process; cache keys compare it.
  uint64_t generation = 0;
  // The folder it was built from, for the loaders of other catalog files.
  std::filesystem::path dir;

  std::string version;
  NameMap mission_titles;
  NameMap system_names;
  NameMap building_names, building_about;
  NameMap resource_names, officer_names, ship_names, research_names;  // by `loca_id` text
  ItemTable systems, buildings, officers, ships, research, resources, missions;
  // Mission detail objects by mission id, for the missions that have a detail file.
  std::unordered_map<int64_t, Json> mission_detail;
  // Mission id -> the missions its rewards unlock, and the reverse. Ascending ids.
  std::unordered_map<int64_t, std::set<int64_t>> children;
  std::unordered_map<int64_t, std::set<int64_t>> parents;

  const Json* detail(int64_t mission_id) const;
  // children/parents of one mission; an empty set when it has none.
  const std::set<int64_t>& children_of(int64_t mission_id) const;
  const std::set<int64_t>& parents_of(int64_t mission_id) const;
};

using CatalogPtr = std::shared_ptr<const Catalog>;

// Builds a catalog from a folder laid out as the downloader writes it. Throws std::runtime_error
// naming the file when version.txt, a translation or a summary file is missing or not JSON.
// `threads` is how many threads parse the mission detail files (0: pick by core count).
CatalogPtr build_catalog(const std::filesystem::path& dir, unsigned threads = 0);

// A translation lookup for one table: entries with a null id, another key (when `key` is not
// empty) or a missing/blank text are skipped; the first entry of a repeated id wins.
NameMap translation_lookup(const Json& table, std::string_view key);

// The process's catalog, built from the data folder's catalog on first use and shared until
// reload_catalog. Concurrent first callers share one build; a failed build is not remembered
// (the error reaches every caller that waited on it, and the next call tries again).
CatalogPtr catalog();

// Registers a function that forgets one catalog-derived memo; reload_catalog calls them all.
// Gives a handle for unregister_catalog_memo.
uint64_t register_catalog_memo(std::function<void()> clear);
void unregister_catalog_memo(uint64_t handle);

// Forgets the catalog and every registered memo, then builds the catalog anew (throws when that fails).
CatalogPtr reload_catalog();

// Forgets the catalog and every registered memo without building (tests switching data folders).
void forget_catalog();

// Id text as the translation tables and task maps key it: whole numbers in decimal, text unchanged;
// empty for anything else.
std::string id_text(const Json& id);

// The value as a whole number when it is one (an integral float counts); nothing otherwise.
std::optional<int64_t> as_int(const Json& value);

}  // namespace quenlow::data
