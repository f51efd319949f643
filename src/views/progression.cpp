/*
 * Decides whether a mission's gate is open and explains in words how a mission gets started. The
 * gate check sorts requirements into groups and wants one finished mission from each. The hint
 * tries the most specific answer first: already active, then part of a longer storyline, then a
 * general text.
 */
#include "views/progression.h"

#include <map>
#include <mutex>

#include <fmt/format.h>

#include "views/missions_facts.h"

namespace quenlow::data {

// Takes entries {system 5, id 1}, {system 5, id 2} and {id 9}: with only 2 done, system 5 is
// satisfied but the group without a system isn't, so the gate stays shut; with 2 and 9 done it
// opens. A gate that isn't an array, or is empty, is open.
bool gate_met(const Json& gate, const IdSet& done) {
  if (!gate.is_array()) return true;
  // Group key: no system -> the mission group; otherwise the system id. Value: any required done.
  std::map<std::optional<int64_t>, bool> groups;
  for (const Json& entry : gate) {
    if (!entry.is_object()) continue;
    std::optional<int64_t> group;
    // A system that can't be read as a number goes to group 0, apart from the entries that have no
    // system.
    if (auto it = entry.find("system"); it != entry.end() && !it->is_null()) group = as_int(*it).value_or(0);
    const auto id = entry.contains("id") ? as_int(entry["id"]) : std::nullopt;
    // The group is created before the id is looked at, so an entry without a usable id still
    // demands that another entry of its group be done.
    bool& any = groups[group];
    if (id && done.count(*id)) any = true;
  }
  for (const auto& [group, any] : groups)
    if (!any) return false;
  return true;
}

Progression progression(const Snapshot&) { return {}; }

std::string start_hint(const Snapshot& snap, int64_t mid) {
  const IdSet& done = snap.account->done;
  if (snap.account->active.count(mid)) return "It's already in your mission log (in progress) — open it from the Missions screen in game.";
  // Keep this handle for the whole function: `f` points into the facts it holds.
  const auto facts = mission_facts(snap.cat());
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

}  // namespace quenlow::data
