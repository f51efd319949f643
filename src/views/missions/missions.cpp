// The mission list, the alternate-storyline set and the helpers the detail shares with it.
#include "views/missions/missions.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "model/account.h"
#include "model/catalog.h"
#include "model/names.h"
#include "model/tables.h"
#include "views/view_cache.h"
#include "views/missions/missions_facts.h"

namespace quenlow::data {

namespace {

// Row.status and the colour in _mission_list are views of literals like these, so they stay valid
// without copying; comparing them with == compares the text.
constexpr std::string_view COMPLETED = "completed", ACTIVE = "active", ALT_PATH = "alt_path",
                           AVAILABLE = "available", LOCKED = "locked", SPECIAL = "special";

// Ops plus an offset without overflowing on absurd offsets.
int64_t add_clamped(int64_t a, int64_t b) {
  int64_t out = 0;
  // Two numbers can overflow only when their signs match, so the sign of b alone says which end to
  // clamp to. With a = 40 and b at the int64 maximum, the result is that maximum.
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return out;
}

std::optional<int64_t> entry_id(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto it = entry.find("id");
  return it == entry.end() ? std::nullopt : as_int(*it);
}

// A null `system` counts as no system. gate_met applies the same test, so both functions split a
// gate into the same groups.
bool has_system(const Json& entry) {
  if (!entry.is_object()) return false;
  auto it = entry.find("system");
  return it != entry.end() && !it->is_null();
}

}  // namespace

// Two rules add ids here. The first takes a whole chain the player hasn't touched when enough of
// its names were done elsewhere; the second takes single missions whose name and level match a
// completed one. Neither adds a completed or active mission.
IdSet alternate_storyline_missions(const Catalog& cat, const IdSet& done, const IdSet& active) {
  const auto facts = mission_facts(cat);
  IdSet out;
  std::unordered_set<std::string> done_names;
  for (int64_t id : done) {
    // A completed id that is missing from the facts still contributes its name, through
    // mission_name.
    if (const MissionFacts* f = facts->find(id))
      done_names.insert(f->name);
    else
      done_names.insert(mission_name(cat, id));
  }
  // Storylines of at least 3 untouched missions, half or more of whose names the player already did
  // in another copy.
  for (const auto& [chain, members] : facts->chain_groups) {
    if (members.size() < 3) continue;
    bool touched = false;
    size_t matches = 0;
    for (int64_t id : members) {
      // One completed or active member rules out the whole chain, because the player is then on
      // this copy.
      if (done.count(id) || active.count(id)) {
        touched = true;
        break;
      }
      // The find result needs no null check: build_mission_facts puts an id into chain_groups and
      // into the index in the same pass.
      if (done_names.count(facts->find(id)->name)) ++matches;
    }
    // Doubling the matches avoids rounding. With 5 members, 3 matches give 6 and the chain is
    // added, while 2 give 4 and it is skipped.
    if (touched || 2 * matches < members.size()) continue;
    out.insert(members.begin(), members.end());
  }
  // A copy of a completed mission: same name and level.
  std::set<std::pair<std::string_view, int64_t>> done_pairs;
  // The pairs hold views into the names owned by `facts`, so `facts` must stay alive for as long
  // as the set is used.
  for (int64_t id : done)
    if (const MissionFacts* f = facts->find(id)) done_pairs.emplace(f->name, f->level);
  if (!done_pairs.empty()) {
    for (const MissionFacts& f : facts->missions)
      if (!done.count(f.id) && !active.count(f.id) && done_pairs.count({f.name, f.level})) out.insert(f.id);
  }
  return out;
}

Json choice_made(const Catalog& catalog, int64_t mid, const IdSet& done) {
  const Catalog* cat = &catalog;
  Json out = Json::array();
  for (int64_t parent : cat->parents_of(mid)) {  // ascending
    if (!done.count(parent)) continue;
    for (int64_t other : cat->children_of(parent)) {
      if (other == mid || !done.count(other)) continue;
      Json faction = nullptr;
      if (const Json* item = cat->missions.find(other); item && item->is_object() && item->contains("faction"))
        if (auto fid = as_int((*item)["faction"]))
          if (const auto* name = FACTIONS.find(*fid)) faction = std::string(*name);
      out.push_back(Json{{"in", mission_name(*cat, parent)}, {"picked", mission_name(*cat, other)}, {"faction", faction}});
      // Stopping at the first completed sibling keeps it to one entry per parent, even when
      // several other follow-ups are done.
      break;
    }
  }
  return out;
}

// Mirrors the grouping of gate_met but asks the opposite: can some group no longer be met?
// Statuses come from the caller's map, and an id missing from it counts as not lost.
bool _gate_lost(const Json& gate, const IdSet& done, const std::unordered_map<int64_t, std::string>& status) {
  if (!gate.is_array()) return false;
  // Group: no system -> the mission group; else one per system. Value: all required lost so far.
  std::map<std::optional<int64_t>, bool> groups;
  for (const Json& entry : gate) {
    if (!entry.is_object()) continue;
    std::optional<int64_t> group;
    if (has_system(entry)) group = as_int(entry["system"]).value_or(0);
    const auto id = entry_id(entry);
    // An entry without a readable id stays "not lost", which keeps its whole group from counting
    // as lost.
    bool lost = false;
    if (id && !done.count(*id)) {
      auto it = status.find(*id);
      lost = it != status.end() && it->second == ALT_PATH;
    }
    // The first entry seeds the group and later ones are ANDed in. Two alt_path missions leave it
    // true; one alt_path and one locked mission make it false, since the locked one could still be
    // done.
    auto [slot, fresh] = groups.try_emplace(group, lost);
    if (!fresh) slot->second = slot->second && lost;
  }
  // One lost group is enough, because gate_met needs every group to have a completed mission.
  for (const auto& [group, lost] : groups)
    if (lost) return true;
  return false;
}

// Works in three passes: a status for each mission from its own facts, then closing missions
// behind lost gates, then writing rows in sorted order while counting. The second pass needs the
// statuses of the first to be complete.
Json _mission_list(const Snapshot& snap, const Progression& prog, int64_t green_offset, int64_t yellow_offset) {
  const auto facts = mission_facts(snap.cat());
  const int64_t ops = snap.account->ops;
  const IdSet& done = snap.account->done;
  const IdSet& active = snap.account->active;
  const IdSet alternate = alternate_storyline_missions(snap.cat(), done, active);
  const GateMap* gates = prog.gates.get();
  const PickupMap* pickup_points = prog.pickup_points.get();
  const IdSet* choices = prog.choices.get();
  const LostMap* lost = prog.lost.get();
  const int64_t green_max = add_clamped(ops, green_offset);
  const int64_t yellow_max = add_clamped(ops, yellow_offset);

  struct Row {
    const MissionFacts* f;
    std::string_view status;
    std::vector<int64_t> parents;
    const Json* gate = nullptr;
    bool gated = false;
    bool branch_lost = false;
  };
  // rows[i] belongs to facts->missions[i]. The output loop relies on this when it uses the
  // positions in facts->sorted to index rows.
  std::vector<Row> rows(facts->missions.size());

  for (size_t i = 0; i < facts->missions.size(); ++i) {
    const MissionFacts& f = facts->missions[i];
    Row& row = rows[i];
    row.f = &f;
    // A copy, because gate ids may be merged in below and the facts are shared between accounts.
    row.parents = f.parents;
    if (done.count(f.id)) {
      row.status = COMPLETED;
    } else if (active.count(f.id)) {
      row.status = ACTIVE;
    } else if (alternate.count(f.id)) {
      row.status = ALT_PATH;
    } else if (!f.parents.empty()) {
      // One completed parent is enough to open a mission; the others needn't be done.
      const bool any_done = std::any_of(f.parents.begin(), f.parents.end(), [&](int64_t p) { return done.count(p) != 0; });
      row.status = any_done ? AVAILABLE : LOCKED;
      // An automatic follow-up the game did not hand to this account: a branch not taken.
      if (any_done && !f.has_pickup_systems && !pickup_points->count(f.id)) row.status = ALT_PATH;
    } else if (f.has_pickup_systems) {
      row.status = AVAILABLE;
    } else {
      row.status = SPECIAL;
    }

    // Completed and active missions keep their status even when a choice would close them. A
    // mission already on alt_path still gets branch_lost set.
    const bool lost_by_choice = lost->count(f.id) != 0 && row.status != COMPLETED && row.status != ACTIVE;
    if (lost_by_choice && (row.status == AVAILABLE || row.status == LOCKED || row.status == SPECIAL))
      row.status = ALT_PATH;
    row.branch_lost = lost_by_choice;

    if (auto g = gates->find(f.id); g != gates->end() && g->second.is_array() && !g->second.empty()) {
      row.gate = &g->second;
      // `gated` is recorded whatever the status is, but an unmet gate only changes missions that
      // looked available or special. Those become locked and list the gate's missions among their
      // parents.
      row.gated = !gate_met(g->second, done);
      if (row.gated && (row.status == AVAILABLE || row.status == SPECIAL)) {
        row.status = LOCKED;
        for (const Json& entry : g->second)
          if (auto id = entry_id(entry)) row.parents.push_back(*id);
        // std::unique drops only neighbouring duplicates, so the sort must come first. Parents 5
        // and 9 with gate ids 9 and 7 end up as 5, 7, 9.
        std::sort(row.parents.begin(), row.parents.end());
        row.parents.erase(std::unique(row.parents.begin(), row.parents.end()), row.parents.end());
      }
    }
  }

  // A locked mission behind a gate that can never be met any more is closed too. One pass over a
  // snapshot, so closing one mission does not cascade.
  std::unordered_map<int64_t, std::string> snapshot;
  snapshot.reserve(rows.size());
  // The statuses are copied before the loop changes them. If mission A closes in this pass, a
  // mission B gated on A still sees A as locked and stays locked itself.
  for (const Row& row : rows) snapshot.emplace(row.f->id, std::string(row.status));
  for (Row& row : rows) {
    if (row.status == LOCKED && row.gated && _gate_lost(*row.gate, done, snapshot)) {
      row.status = ALT_PATH;
      row.branch_lost = true;
    }
  }

  Json missions = Json::array();
  missions.get_ref<Json::array_t&>().reserve(facts->sorted.size());
  Json counts = Json::object();
  auto bump = [&](std::string_view key) {
    // Looking up a missing key creates a null slot, which the next line turns into 1.
    Json& slot = counts[std::string(key)];
    slot = slot.is_null() ? 1 : slot.get<int64_t>() + 1;
  };
  for (size_t index : facts->sorted) {
    const Row& row = rows[index];
    const MissionFacts& f = *row.f;
    // Status decides before level does. With Ops 40 and offsets 0 and 3, an open mission is green
    // up to level 40, yellow from 41 to 43 and red from 44.
    std::string_view colour;
    if (row.status == COMPLETED)
      colour = "done";
    else if (row.status == ALT_PATH)
      colour = "alt";
    else if (f.level <= green_max)
      colour = "green";
    else if (f.level <= yellow_max)
      colour = "yellow";
    else
      colour = "red";
    const auto chain_files = facts->chain_files.find(f.chain);
    // The chain value must be carried by more than three detail files: 3 isn't enough, 4 is.
    const bool story_start =
        row.status == SPECIAL && chain_files != facts->chain_files.end() && chain_files->second > 3;
    const bool choice = choices->count(f.id) && row.status != COMPLETED && row.status != ALT_PATH;

    // Room for the fourteen members appended below; keep the number in step when adding one.
    Json r = json::object_with_room(14);
    json::append_member(r, "id", f.id);
    json::append_member(r, "name", f.name);
    json::append_member(r, "level", f.level);
    json::append_member(r, "faction", f.faction);
    json::append_member(r, "status", row.status);
    json::append_member(r, "colour", colour);
    json::append_member(r, "chain", f.chain);
    json::append_member(r, "pickup", f.pickup);
    json::append_member(r, "parents", row.parents);
    json::append_member(r, "gated", row.gated);
    json::append_member(r, "story_start", story_start);
    json::append_member(r, "warp", f.warp);
    json::append_member(r, "choice", choice);
    json::append_member(r, "branch_lost", row.branch_lost);
    missions.push_back(std::move(r));

    bump(row.status);
    // Colour totals leave out completed and alt_path missions, and the now_ totals also leave out
    // locked and special ones. A locked green mission counts under "locked" and "green" but not
    // "now_green".
    if (row.status != COMPLETED && row.status != ALT_PATH) bump(colour);
    if (row.status == AVAILABLE || row.status == ACTIVE) bump(std::string("now_") + std::string(colour));
  }

  Json out = Json::object();
  out["ops"] = ops;
  out["missions"] = std::move(missions);
  out["counts"] = std::move(counts);
  out["thresholds"] = Json{{"green_max", green_max}, {"yellow_max", yellow_max}};
  return out;
}

std::shared_ptr<const Json> mission_list(const Snapshot& snap, int64_t green_max_offset, int64_t yellow_max_offset) {
  // Up to five offset pairs at once (the pages ask for a few combinations).
  static ViewCache<Json> cache(5);
  // Both offsets belong in the key because they change the colours, counts and thresholds. The
  // progression is gathered inside the callback, together with the list it feeds.
  return cache.get(memo_key(snap, "missions", green_max_offset, yellow_max_offset),
                   [&] { return _mission_list(snap, progression(snap), green_max_offset, yellow_max_offset); });
}

}  // namespace quenlow::data
