/*
 * Keeps the table of callbacks through which the mission views ask about gates, choices, pickups
 * and start hints, with a working default for each. The table starts as the defaults;
 * set_mission_hooks fills the gaps of a new table and swaps it in, and mission_hooks hands out
 * copies, both under one mutex. The default gate check and start hint hold real rules, while the
 * other defaults give empty or null answers of the expected shape. The site address helper stands
 * apart from the table.
 */
#include "views/mission_hooks.h"

#include <map>
#include <mutex>

#include <fmt/format.h>

#include "app/hl_paths.h"
#include "model/catalog.h"
#include "views/missions_facts.h"

namespace quenlow::data {

namespace {

std::mutex hooks_mutex;  // guards current_hooks
MissionHooks current_hooks = default_mission_hooks();

// One empty instance per type, built on first use and shared by later calls. The pointer is never
// null, so a caller of a default hook can dereference it without a check.
template <typename T>
std::shared_ptr<const T> empty_shared() {
  static const auto value = std::make_shared<const T>();
  return value;
}

}  // namespace

// A gate that isn't an array counts as met. Example: entries 5 and 7 without a system plus entry 9
// with system 3, and only 7 done: the mission group is met by 7, the group of system 3 is not, so
// the result is false.
bool gate_met(const Json& gate, const IdSet& done) {
  if (!gate.is_array()) return true;
  // Group key: no system -> the mission group; otherwise the system id. Value: any required done.
  std::map<std::optional<int64_t>, bool> groups;
  for (const Json& entry : gate) {
    if (!entry.is_object()) continue;
    std::optional<int64_t> group;
    if (auto it = entry.find("system"); it != entry.end() && !it->is_null()) group = as_int(*it).value_or(0);
    const auto id = entry.contains("id") ? as_int(entry["id"]) : std::nullopt;
    // The slot is created before the id is tested, so a group whose ids can't be read still exists
    // as false and keeps the gate unmet.
    bool& any = groups[group];
    if (id && done.count(*id)) any = true;
  }
  for (const auto& [group, any] : groups)
    if (!any) return false;
  return true;
}

std::string default_start_hint(int64_t mid, const IdSet& done, const IdSet& active) {
  if (active.count(mid)) return "It's already in your mission log (in progress) — open it from the Missions screen in game.";
  const auto facts = mission_facts();
  const MissionFacts* f = facts->find(mid);
  // The storyline group: the missions whose detail file carries the same chain; alone when absent or 0.
  std::vector<int64_t> group;
  if (f && f->has_detail && f->chain != -1 && f->chain != 0) {
    if (auto it = facts->chain_groups.find(f->chain); it != facts->chain_groups.end()) group = it->second;
  }
  if (group.size() > 3) {
    size_t k = 0;
    for (int64_t id : group) k += done.count(id);
    std::string text = fmt::format(
        "Auto-start mission: it opens a {}-mission storyline and is added to your mission log automatically once you "
        "finish the story mission that comes before it. ",
        group.size());
    text += k == 0 ? "You haven't completed any mission in this storyline, so it hasn't triggered for you yet. "
                   : fmt::format("You've completed {} of its missions. ", k);
    text +=
        "The game data doesn't say which earlier mission triggers it, so the quickest way to unlock it is to keep "
        "finishing your green and yellow story missions (use the \"What's next\" filter).";
    return text;
  }
  return "Not picked up in a system and no earlier mission is recorded: it's given by an event, daily, bundle or "
         "story trigger, and appears in your mission log when that happens.";
}

MissionHooks default_mission_hooks() {
  MissionHooks h;
  h.gates = [] { return empty_shared<GateMap>(); };
  h.met = gate_met;
  h.pickup_points = [] { return empty_shared<PickupMap>(); };
  h.pickup_text = [](int64_t) { return std::optional<std::string>(); };
  h.start_hint = default_start_hint;
  h.mission_chain = [](int64_t) { return Json{{"items", Json::array()}, {"earlier_done", 0}, {"next_up", nullptr}}; };
  h.guide_steps = [](int64_t) { return Json::array(); };
  h.choice_ids = [] { return empty_shared<IdSet>(); };
  h.lost_by_choice = [](const IdSet&, const IdSet&) { return empty_shared<LostMap>(); };
  h.mission_choice = [](int64_t, const IdSet&) { return Json(nullptr); };
  h.mining_reach_tip = [](int64_t) { return std::optional<std::string>(); };
  return h;
}

MissionHooks mission_hooks() {
  // Copied under the lock so that the caller runs the callbacks after it is released; a callback
  // may then call mission_hooks itself.
  std::lock_guard lock(hooks_mutex);
  return current_hooks;
}

// The table is replaced as a whole: a hook set by an earlier call and left empty here goes back to
// its default. The gaps are filled before the lock is taken, so it covers the move alone.
void set_mission_hooks(MissionHooks hooks) {
  const MissionHooks d = default_mission_hooks();
  if (!hooks.gates) hooks.gates = d.gates;
  if (!hooks.met) hooks.met = d.met;
  if (!hooks.pickup_points) hooks.pickup_points = d.pickup_points;
  if (!hooks.pickup_text) hooks.pickup_text = d.pickup_text;
  if (!hooks.start_hint) hooks.start_hint = d.start_hint;
  if (!hooks.mission_chain) hooks.mission_chain = d.mission_chain;
  if (!hooks.guide_steps) hooks.guide_steps = d.guide_steps;
  if (!hooks.choice_ids) hooks.choice_ids = d.choice_ids;
  if (!hooks.lost_by_choice) hooks.lost_by_choice = d.lost_by_choice;
  if (!hooks.mission_choice) hooks.mission_choice = d.mission_choice;
  if (!hooks.mining_reach_tip) hooks.mining_reach_tip = d.mining_reach_tip;
  std::lock_guard lock(hooks_mutex);
  current_hooks = std::move(hooks);
}

// A `site_base` that is empty or not a string is ignored. A value ending in "//" loses both
// slashes.
std::string fan_site_base() {
  std::string base(DEFAULT_SITE_BASE);
  const Json s = hl_paths::settings();
  if (auto it = s.find("site_base"); it != s.end() && it->is_string() && !it->get<std::string>().empty())
    base = it->get<std::string>();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace quenlow::data
