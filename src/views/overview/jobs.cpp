/*
 * Turns a snapshot's `job` records into a JSON list of timers, earliest end first. The list is
 * built from plain rows: one function works out the end time, another the description, and the
 * rows are sorted before any JSON is written. Ids are accepted as numbers or text, and times are
 * bounded before they are added, so odd synced values still give a row.
 */
#include "views/overview/jobs.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>
#include <vector>

#include "model/names.h"
#include "model/tables.h"

namespace quenlow::data {

using json::field;

namespace {

// Far beyond any real time, and small enough that three of them add up without overflow.
constexpr double kTimeLimit = 1e15;

// NaN is tested before the clamp, which would let it through to the integer cast in job_ends_at,
// where it has no defined result. Infinities become the limit.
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
  // from_chars stops at the first character it can't use, so "12a" is refused by the end test and
  // an empty text by `ec`.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

std::string level_suffix(const Json& job) {
  const Json& level = field(job, "level");
  if (level.is_null()) return "";
  return " \u2192 L" + value_text(level);
}

}  // namespace

int64_t job_ends_at(const Json& job) {
  const double end = time_part(field(job, "start_time")) + time_part(field(job, "duration")) -
                     time_part(field(job, "reduction"));
  // A start of 1000, a duration of 600.5 and a reduction of 100 give 1500.5, so 1500. Floor also
  // rounds down below zero, where a bare cast would round up.
  return static_cast<int64_t>(std::floor(end));
}

std::string job_what(const Catalog& cat, const Json& job) {
  const Json& type = field(job, "job_type");
  std::string what;
  if (const auto id = as_int(type); id && JOB_TYPES.contains(*id))
    what = std::string(*JOB_TYPES.find(*id));
  else
    what = "Job " + value_text(type);
  if (const Json& rid = field(job, "rid"); json::truthy(rid)) {
    const auto id = id_of(rid);
    what += ": " + (id ? research_name(cat, *id) : "Research " + value_text(rid)) + level_suffix(job);
  } else if (job.is_object() && job.contains("bid") && !job["bid"].is_null()) {
    what += ": " + building_name(cat, job["bid"]) + level_suffix(job);
  }
  return what;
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
