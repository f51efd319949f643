// The building files and the requirement context shared by the views that show requirements and costs.
#include <algorithm>
#include <cctype>
#include <system_error>

#include "model/account.h"
#include "model/catalog_memo.h"
#include "model/names.h"
#include "util/files.h"
#include "views/station/station.h"
#include "views/station/station_internal.h"

namespace quenlow::data {

namespace fs = std::filesystem;
using json::field;

namespace {

// Eighteen digits always fit in 64 bits, so the std::stoll call in load_building_files can't
// overflow. The cast to unsigned char is needed because isdigit is undefined for negative values.
bool all_digits(const std::string& text) {
  if (text.empty() || text.size() > 18) return false;
  for (char ch : text)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

BuildingFiles load_building_files(const Catalog& cat) {
  BuildingFiles out;
  std::error_code ec;
  // The error code forms keep file system errors from throwing. A folder that can't be opened
  // gives an empty map, and an error while stepping ends the loop with the files read so far.
  fs::directory_iterator it(cat.dir / "building", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".json") continue;
    const std::string stem = path.stem().string();
    if (!all_digits(stem)) continue;
    const auto text = files::read(path);
    if (!text) continue;
    Json file = json::try_parse(*text);
    // A broken file counts as a missing one: the building shows without levels.
    if (file.is_discarded() || !file.is_object()) continue;
    out[std::stoll(stem)] = std::move(file);
  }
  return out;
}

}  // namespace

// The loader runs through the memo, so callers share one map. They should hold the returned
// pointer for as long as they use references taken from it.
std::shared_ptr<const BuildingFiles> building_files(const Catalog& cat) {
  static CatalogMemo<BuildingFiles> memo(load_building_files);
  return memo.get(cat);
}

// Returns a reference into `files`, valid only while the map lives. The fallback is static so that
// a reference to it can be returned too, and callers can ask for its size without testing for a
// missing building.
const Json& _building_levels(const BuildingFiles& files, int64_t building_id) {
  static const Json empty = Json::array();
  auto it = files.find(building_id);
  if (it == files.end()) return empty;
  const Json& levels = field(it->second, "levels");
  return levels.is_array() ? levels : empty;
}

namespace station_detail {

Json station_number(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15)
    return static_cast<int64_t>(value);
  return value;
}

// Strings holding digits don't count as numbers here; the callers choose what an empty result
// means.
std::optional<double> json_number(const Json& value) {
  if (value.is_number()) return value.get<double>();
  return std::nullopt;
}

}  // namespace station_detail

using namespace station_detail;

// Reads the account's records once into maps, so that later lookups don't search the state again.
// Records without a readable id are skipped, and a missing level or amount counts as 0. If an id
// occurs twice the later record replaces the earlier one, whereas officer levels are added up.
RequirementContext::RequirementContext(const Snapshot& snap) : c(snap.catalog.get()), ops(snap.account->ops) {
  const Json& state = *snap.state;
  each_record(state, "module", [&](const Json& r) {
    if (auto bid = as_int(field(r, "bid"))) have_b[*bid] = as_int(field(r, "level")).value_or(0);
  });
  each_record(state, "research", [&](const Json& r) {
    if (auto rid = as_int(field(r, "rid"))) have_r[*rid] = as_int(field(r, "level")).value_or(0);
  });
  each_record(state, "resource", [&](const Json& r) {
    if (auto rid = as_int(field(r, "rid"))) res[*rid] = json_number(field(r, "amount")).value_or(0);
  });
  each_record(state, "officer", [&](const Json& r) { total_officer_level += as_int(field(r, "level")).value_or(0); });
}

// A building without a record is at level 0, which also makes entry 0 its next upgrade in the
// station view. For Operations the higher figure wins: a record of 31 and a profile at 32 give 32.
int64_t RequirementContext::building_level(int64_t id) const {
  auto it = have_b.find(id);
  const int64_t level = it == have_b.end() ? 0 : it->second;
  // Operations: the profile's level may be newer than the building record (or the only one there is).
  return id == 0 ? std::max(level, ops) : level;
}

// A resource without a record is one the account has none of, so a cost in it shows as fully
// short.
double RequirementContext::amount(int64_t resource_id) const {
  auto it = res.find(resource_id);
  return it == res.end() ? 0.0 : it->second;
}

// Turns one requirement into a row by its type. A building or research requirement whose id can't
// be read falls through to "other" and so doesn't block.
Json RequirementContext::req(const Json& requirement) const {
  const Json& type = field(requirement, "requirement_type");
  const Json& id_value = field(requirement, "requirement_id");
  const Json& need_value = field(requirement, "requirement_level");
  const std::optional<int64_t> id = as_int(id_value);
  // A level that can't be read becomes 0, which a counted requirement then meets.
  const int64_t need = as_int(need_value).value_or(0);
  Json row = Json::object();
  auto counted = [&](const char* kind, Json name, int64_t have) {
    row["kind"] = kind;
    // The string_view makes this compare the text; two plain char pointers would compare
    // addresses. Officer rows have no `id`, since they concern a total and not one officer.
    if (kind != std::string_view("officers")) row["id"] = id_value;
    row["name"] = std::move(name);
    row["need"] = need;
    row["have"] = have;
    row["met"] = have >= need;
  };
  if (type == "BuildingLevel" && id) {
    counted("building", building_name(*c, *id), building_level(*id));
  } else if (type == "ResearchLevel" && id) {
    auto it = have_r.find(*id);
    counted("research", research_name(*c, *id), it == have_r.end() ? 0 : it->second);
  } else if (type == "TotalOfficerLevel") {
    counted("officers", "Total officer level", total_officer_level);
  } else {
    // Keeps the requirement's raw level and leaves `have` and `met` null, because nothing in the
    // account is counted for it. Code that tests `met` has to tell null from false.
    row["kind"] = "other";
    row["name"] = type.is_string() ? type.get<std::string>() : value_text(type);
    row["need"] = need_value;
    row["have"] = nullptr;
    row["met"] = nullptr;
  }
  return row;
}

// An entry without a cost list gives an empty array, and a cost without a readable resource id is
// left out. An amount that isn't a number becomes 0, so that row is never short.
Json RequirementContext::costs(const Json& level_entry) const {
  Json rows = Json::array();
  const Json& list = field(level_entry, "costs");
  if (!list.is_array()) return rows;
  for (const Json& cost : list) {
    const auto rid = as_int(field(cost, "resource_id"));
    if (!rid) continue;
    Json row = Json::object();
    row["id"] = *rid;
    row["name"] = resource_name(*c, *rid);
    // Both figures go through station_number so that whole amounts look alike; callers read them
    // back as doubles to compare them.
    row["need"] = station_number(json_number(field(cost, "amount")).value_or(0));
    row["have"] = station_number(amount(*rid));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace quenlow::data
