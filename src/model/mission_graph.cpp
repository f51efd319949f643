/*
 * Derives a mission's level, step list and warp warning from the catalog's JSON. each_task owns
 * the walk along the task graph, and mission_steps turns each visited task into one step object.
 * mission_level doesn't walk: it scans the whole `tasks` object, so unreachable tasks count there
 * too. A mission without a detail file still gets a level, but no steps and no warp note.
 */
#include "model/mission_graph.h"

#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include <fmt/format.h>

#include "model/names.h"
#include "model/tables.h"

namespace quenlow::data {

namespace {

// Static, so references to it stay valid after the call; attributes_of and the missing-detail
// cases hand it on as an ordinary object.
const Json& empty_object() {
  static const Json e = Json::object();
  return e;
}

const Json& member(const Json& obj, const char* key) { return json::field(obj, key); }

const Json& attributes_of(const Json& task) {
  const Json& a = member(task, "attributes");
  return a.is_object() ? a : empty_object();
}

// Set and not 0.
std::optional<int64_t> nonzero(const Json& v) {
  auto n = as_int(v);
  if (!n || *n == 0) return std::nullopt;
  return n;
}

// An unknown system gives 0, the same as one without a level, so callers can't tell the two apart.
int64_t system_level(const Catalog& cat, const Json& system_id) {
  auto sid = as_int(system_id);
  if (!sid) return 0;
  const Json* sys = cat.systems.find(*sid);
  if (!sys) return 0;
  return as_int(member(*sys, "level")).value_or(0);
}

}  // namespace

int64_t mission_level(const Catalog& cat, int64_t mission_id) {
  const Json* m = cat.missions.find(mission_id);
  if (!m) throw std::out_of_range(fmt::format("not a catalog mission: {}", mission_id));
  const int64_t recommended = as_int(member(*m, "recommeded_level")).value_or(0);
  // A recommended level of 1 or less isn't final, but it stays as the floor. With 1 recommended
  // and pickup systems at 12 and 15, the result is 15.
  if (recommended > 1) return recommended;

  bool any = false;
  int64_t best = recommended;
  auto consider = [&](int64_t level) {
    // Records that a candidate was seen, even one of level 0. A listed pickup system the catalog
    // doesn't know therefore still rules out the target-system fallback below.
    any = true;
    best = std::max(best, level);
  };
  const Json& pickups = member(*m, "pickup_systems");
  if (pickups.is_array())
    for (const auto& sid : pickups) consider(system_level(cat, sid));

  const Json* detail = cat.detail(mission_id);
  // Without a detail file this is an empty object, so both loops below run zero times.
  const Json& tasks = detail ? member(*detail, "tasks") : empty_object();
  if (tasks.is_object()) {
    for (const auto& [id, task] : tasks.items()) {
      const auto type = as_int(member(task, "type"));
      if (type != 4 && type != 28) continue;
      if (auto level = nonzero(member(attributes_of(task), "level"))) consider(*level);
    }
    // Must wait until the first loop has finished, since its last task may still supply a
    // candidate.
    if (!any) {
      for (const auto& [id, task] : tasks.items()) {
        const Json& target = member(attributes_of(task), "target_system");
        if (!target.is_null() && nonzero(target)) consider(system_level(cat, target));
      }
    }
  }
  return best;
}


Json mission_steps(const Catalog& cat, int64_t mission_id) {
  Json steps = Json::array();
  const Json* detail = cat.detail(mission_id);
  if (!detail) return steps;
  each_task(*detail, [&](const std::string& key, const Json& task) {
    const Json& attrs = attributes_of(task);
    const Json& type = member(task, "type");
    const auto type_n = as_int(type);
    const std::string_view* kind = type_n ? TASK_KINDS.find(*type_n) : nullptr;
    const Json& next = member(task, "next_steps");

    Json step = Json::object();
    // Task titles share the map that mission_name uses for missions. Without a title the text is
    // the kind word, and for a type not in TASK_KINDS something like "Task type 99".
    auto title = cat.mission_titles.find(key);
    if (title != cat.mission_titles.end())
      step["text"] = title->second;
    else if (kind)
      step["text"] = std::string(*kind);
    else
      step["text"] = "Task type " + value_text(type);
    step["kind"] = kind ? std::string(*kind) : value_text(type);
    // Null when the task has no target system; the key is set either way.
    step["system"] = system_label(cat, member(attrs, "target_system"));
    step["branch"] = next.is_array() && next.size() > 1;

    const Json& npc = member(attrs, "npc");
    const Json& stats = member(npc, "stats");
    if (npc.is_object() && stats.is_object() && !stats.empty()) step["enemy_strength"] = member(stats, "strength");
    // The nonzero test only decides whether the member appears; the value is copied as stored.
    if (type_n == 6)
      if (auto level = nonzero(member(attrs, "level"))) step["hostile_level"] = member(attrs, "level");
    const Json& building = member(attrs, "building_id");
    const Json& module = member(attrs, "module_id");
    // A building id wins over a module id. Both go through building_name, so a module without a
    // name there also reads "Building" and its id.
    if (!building.is_null())
      step["building"] = building_name(cat, building);
    else if (!module.is_null())
      step["building"] = building_name(cat, module);
    // Resource steps name what to gather, so the page can ask where to get it.
    if ((type_n == 8 || type_n == 16 || type_n == 19) && !member(attrs, "resource_id").is_null()) {
      step["resource_id"] = member(attrs, "resource_id");
      // Only the id was checked above; the amount is copied without a check.
      step["resource_amount"] = member(attrs, "resource_amount");
    }

    steps.push_back(std::move(step));
  });
  return steps;
}

void each_task(const Json& detail, const std::function<void(const std::string& key, const Json& task)>& visit) {
  const Json& tasks = member(detail, "tasks");
  if (!tasks.is_object()) return;
  std::deque<Json> queue{member(detail, "first_task_id")};
  std::unordered_set<std::string> seen;
  while (!queue.empty()) {
    // Moved out before pop_front, which destroys the element that front() refers to.
    const Json id = std::move(queue.front());
    queue.pop_front();
    if (id.is_null()) continue;
    const std::string key = id_text(id);
    // Duplicates are dropped here, not when queued. If 1 leads to 2 and 3, and both lead to 4, the
    // queue holds 4 twice but the visits are 1, 2, 3, 4.
    if (key.empty() || seen.count(key)) continue;
    auto found = tasks.find(key);
    if (found == tasks.end()) continue;
    // Marked before its next steps are queued, so a loop back to this task ends at the check
    // above.
    seen.insert(key);
    visit(key, *found);
    if (const Json& next = member(*found, "next_steps"); next.is_array())
      for (const auto& n : next) queue.push_back(n);
  }
}

std::optional<std::string> warp_note(const Catalog& cat, int64_t mission_id, const std::optional<LongestRange>& best) {
  if (!best) return std::nullopt;
  const Json* detail = cat.detail(mission_id);
  const Json& d = detail ? *detail : empty_object();
  // `warp_for_completion` takes precedence; `warp` is used only when that is missing or 0.
  int64_t need = nonzero(member(d, "warp_for_completion")).value_or(0);
  if (need == 0) need = nonzero(member(d, "warp")).value_or(0);
  // A range equal to the need is enough: need 30 against 30 gives no note, against 25.5 it does.
  // Needs above 500 never give one, and the negated comparison also returns nothing for a NaN
  // range.
  if (need > 500 || !(static_cast<double>(need) > best->warp)) return std::nullopt;

  std::string text = fmt::format("Needs warp {} to finish. Your longest range is {} ({}, engine plus research).",
                                 need, value_text(Json(best->warp)), best->ship);
  if (!best->raise_tip.empty()) text += " To raise it: " + best->raise_tip + ".";
  text += " Officer warp bonuses aren't counted; see the Ships tab.";
  return text;
}

}  // namespace quenlow::data
