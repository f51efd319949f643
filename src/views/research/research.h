// Research: every project of the catalog with the account's level in it, what its next level needs,
// whether it can be started now, progress per tree and up to twelve suggestions; plus the research
// loaders and the buff formatter that other views share.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "model/catalog.h"
#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::data {

// Project id -> its parsed detail file (`levels`, `buffs`, ...).
using ResearchDetails = std::unordered_map<int64_t, Json>;

// Every `*.json` of the catalog's `research` folder, keyed by each file's own `id` (files without a
// whole-number id are left out; a missing folder gives none). Read once per catalog. Throws, naming
// the file, when one can't be read or isn't JSON: the caller's request fails, and the next one
// reads the folder again.
std::shared_ptr<const ResearchDetails> _research_details(const Catalog& cat);

// The "research_project_description" texts of translations/research.json by `loca_id` text, and
// the "research_tree_name" texts by the tree's `loca_id` text. Read once per catalog; a missing
// file gives none, a broken one throws.
std::shared_ptr<const NameMap> _research_descriptions(const Catalog& cat);
std::shared_ptr<const NameMap> _tree_names(const Catalog& cat);

// The project's buff value at `level` as display text ("5%", "12.5%", "1,500", "2.5"), or null
// when the detail has no buff or no value at that level. `detail` may be an empty object.
Json _buff_value(const Json& detail, int64_t level);

// The research view: `ops`, `nodes`, `counts`, `recommended`, `trees`. Cached under the snapshot's
// key; `now` (Unix seconds) is read only when the view is computed, so a running project's
// `remaining` is as of that moment. Shared and read-only.
std::shared_ptr<const Json> research(const Snapshot& snap, double now);
// The uncached work.
Json _research(const Snapshot& snap, double now);

// A research requirement of a detail level as the view lists it: kind "building", "research",
// "officer", "ship" or "other", with `need`, `have` and `met` (null for a kind it doesn't know).
// The account side is what `research_account` read from the state.
struct ResearchAccount {
  int64_t ops = 1;
  std::unordered_map<int64_t, int64_t> buildings, research, officer_ranks, ship_tiers;
  std::unordered_map<int64_t, double> resources;
  std::unordered_map<int64_t, double> running;  // project id -> end of its research job (Unix seconds)
};
ResearchAccount research_account(const Snapshot& snap);
Json research_requirement(const Catalog& cat, const ResearchAccount& account, const Json& requirement);
// The cost rows of one level entry: `id`, `name`, `need`, `have`.
Json research_costs(const Catalog& cat, const ResearchAccount& account, const Json& level_entry);

}  // namespace quenlow::data

namespace quenlow::data {

// One project in full for its detail page, or null when the catalog has no such project: `id`,
// `name`, `tree`, `tree_type`, `level`, `max`, `desc`, `state`, `value_now`, `value_next`, `levels` (every level of its detail file: `level`,
// `requirements`, `costs`, `seconds`, `power`, `value`, `done`) and `unlocks` (the projects whose
// levels need it: `id`, `name`, `tree`, `at` their level, `needs` this project's level). Reads the
// cached view, so `now` is as for research().
Json research_project(const Snapshot& snap, int64_t id, double now);

}  // namespace quenlow::data
