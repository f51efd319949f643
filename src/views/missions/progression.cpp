/*
 * Collects what the gates, pickup points, story choices and warp range say about a snapshot into
 * one Progression, and judges whether a gate is met. The mission views take the Progression as
 * input and pass its gates to gate_met.
 */
#include "views/missions/progression.h"

#include <map>
#include <mutex>

#include <fmt/format.h>

#include "views/missions/choices.h"
#include "views/missions/gates.h"
#include "views/missions/missions_facts.h"
#include "views/ships/warp.h"

namespace quenlow::data {

bool gate_met(const Json& gate, const IdSet& done) {
  if (!gate.is_array()) return true;
  // Group key: no system -> the mission group; otherwise the system id. Value: any required done.
  std::map<std::optional<int64_t>, bool> groups;
  for (const Json& entry : gate) {
    if (!entry.is_object()) continue;
    std::optional<int64_t> group;
    if (auto it = entry.find("system"); it != entry.end() && !it->is_null()) group = as_int(*it).value_or(0);
    const auto id = entry.contains("id") ? as_int(entry["id"]) : std::nullopt;
    // The lookup creates the group as unmet even when the entry has no readable id. With mission 7
    // in the mission group and mission 9 under system 3, completing only 7 leaves the gate unmet.
    bool& any = groups[group];
    if (id && done.count(*id)) any = true;
  }
  for (const auto& [group, any] : groups)
    if (!any) return false;
  return true;
}

Progression progression(const Snapshot& snap) {
  Progression prog;
  prog.pickup_points = pickup_points(snap.cat());
  prog.gates = gates::gates(snap);
  prog.choices = choices::choice_ids(snap.cat());
  prog.lost = choices::lost_by_choice(snap);
  // Without a best ship, longest_range stays empty.
  if (const Json best = warp::best(snap); best.is_object()) {
    const std::string psid = best["psid"].get<std::string>();
    prog.longest_range =
        LongestRange{best["warp"].get<double>(), warp::nice(best["ship"].get<std::string>()), warp::raise_tip(snap, psid)};
  }
  return prog;
}

}  // namespace quenlow::data
