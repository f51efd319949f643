#include "views/jobs.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "model/names.h"
#include "model/tables.h"

namespace quenlow::data {

using json::field;

namespace {

// Far beyond any real time, and small enough that three of them add up without overflow.
constexpr double kTimeLimit = 1e15;

double time_part(const Json& value) {
  if (!value.is_number()) return 0;
  const double v = value.get<double>();
  if (std::isnan(v)) return 0;
  return std::clamp(v, -kTimeLimit, kTimeLimit);
}

// An id as a number, also when the record carries it as text.
std::optional<int64_t> id_of(const Json& value) {
  if (auto id = as_int(value)) return id;
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  int64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

// " to level N" when the job names the level it leads to.
std::string level_suffix(const Json& job) {
  const Json& level = field(job, "level");
  if (level.is_null()) return "";
  return " to level " + value_text(level);
}

// The catalog's name, or nothing where the catalog only has the stand-in ("Research 999").
std::optional<std::string> catalog_name(std::string name, std::string_view stand_in_kind, std::string_view id) {
  if (name == fmt::format("{} {}", stand_in_kind, id)) return std::nullopt;
  return name;
}

}  // namespace

int64_t job_ends_at(const Json& job) {
  const double end = time_part(field(job, "start_time")) + time_part(field(job, "duration")) -
                     time_part(field(job, "reduction"));
  return static_cast<int64_t>(std::floor(end));
}

std::string job_what(const Catalog& cat, const Json& job) {
  // A job on a research project or a building says which one; a job the catalog can't name keeps
  // the plain word for its kind.
  if (const Json& rid = field(job, "rid"); json::truthy(rid)) {
    const auto id = id_of(rid);
    if (id)
      if (auto name = catalog_name(research_name(cat, *id), "Research", std::to_string(*id)))
        return "Research: " + *name + level_suffix(job);
    return "Research" + level_suffix(job);
  }
  if (job.is_object() && job.contains("bid") && !job["bid"].is_null()) {
    const Json& bid = job["bid"];
    if (auto name = catalog_name(building_name(cat, bid), "Building", value_text(bid)))
      return "Upgrade: " + *name + level_suffix(job);
    return "Building upgrade" + level_suffix(job);
  }
  // A job on an away-team assignment is the away team's, whatever its job type says.
  if (json::truthy(field(job, "aid"))) return std::string(*JOB_TYPES.find(13));
  const auto type = as_int(field(job, "job_type"));
  return std::string(type ? JOB_TYPES.get(*type, "Timer") : "Timer");
}

Json jobs(const Snapshot& snap) {
  struct Row {
    int64_t ends_at;
    std::string what;
  };
  std::vector<Row> rows;
  const Json& records = field(field(*snap.state, "records"), "job");
  if (records.is_object())
    for (const auto& [key, job] : records.items())
      if (job.is_object()) rows.push_back({job_ends_at(job), job_what(snap.cat(), job)});
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.ends_at < b.ends_at; });
  Json out = Json::array();
  for (auto& row : rows)
    out.push_back(Json{{"what", std::move(row.what)},
                       {"ends_at", row.ends_at},
                       {"remaining", std::max<int64_t>(0, row.ends_at - snap.now)}});
  return out;
}

}  // namespace quenlow::data
