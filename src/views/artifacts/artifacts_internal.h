// What the artifact view's files share: the catalog tables it reads and the entry builder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/catalog.h"
#include "model/snapshot.h"
#include "util/json.h"
#include "views/artifacts/artifacts.h"
#include "views/station/station.h"

namespace quenlow::data::artifact_parts {

// Catalog tables, kept for the catalog's life.
struct Tables {
  std::unordered_map<std::string, int64_t> codes;  // resource code -> id (the later resource wins)
  NameMap resource_about;                          // resource `loca_id` -> cleaned description
  NameMap buff_names, buff_about;                  // gallery buff `loca_id` -> name, description
  // Artifact id -> its cleaned description and the categories read from it (regular expressions are too
  // slow to run on every build of the view).
  std::unordered_map<int64_t, std::pair<std::string, Json>> described;
  std::optional<int64_t> code(std::string_view c) const;
};
std::shared_ptr<const Tables> tables(const Catalog& cat);

// What the account has, for the entries: the requirement context plus the artifact and ship levels.
struct Account {
  explicit Account(const Snapshot& snap);
  RequirementContext ctx;
  std::unordered_map<int64_t, int64_t> ship_tiers;  // hull -> highest tier among the account's ships
  std::vector<int64_t> artifact_levels;             // every artifact-tree project's raw level
};

// A requirement entry as this view shows it ("Artifacts at level 10+", "<ship> tier", else the context's).
Json req(const Catalog& cat, const Account& account, const Json& requirement);

// The full entry (with `levels`) of one artifact-tree project, or null when its file has no levels.
Json entry(const Catalog& cat, const Tables& tables, const Account& account, const Json& summary, const Json& detail);

// Whether a category is one of the fighting ones.
bool combat(const Json& categories);

}  // namespace quenlow::data::artifact_parts
