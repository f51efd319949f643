// The full detail of one mission: steps with help, how to start it, what it needs and unlocks.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "model/account.h"
#include "model/catalog.h"
#include "model/mission_graph.h"
#include "model/names.h"
#include "model/tables.h"
#include "util/text.h"
#include "views/missions/choices.h"
#include "views/guide/guide.h"
#include "views/missions/missions.h"
#include "views/missions/missions_facts.h"
#include "views/missions/whats_next.h"
#include "views/ships/warp.h"

namespace quenlow::data {

namespace {

using json::field;

using text::join;


// Gives null for anything that isn't a whole number, so the output key is present either way.
Json whole_or_null(const Json& v) {
  if (auto n = as_int(v)) return *n;
  return nullptr;
}

// The base start text: the planet to pick it up on, pickup systems, unlocking missions, else the start hint.
std::string base_start(const Snapshot& snap, const Progression& prog, int64_t mid, const Json& item) {
  const Catalog& cat = snap.cat();
  // Each source returns as soon as it has text, so the order of these blocks is their priority.
  if (auto text = pickup_text(cat, *prog.pickup_points, mid)) return *text;
  const Json& pickups = field(item, "pickup_systems");
  if (pickups.is_array() && !pickups.empty()) {
    std::vector<std::string> parts;
    for (const Json& sid : pickups) {
      Json label = system_label(cat, sid);
      if (label.is_object())
        parts.push_back(fmt::format("{} (system level {})", label["name"].get<std::string>(), label["level"].is_null() ? std::string("?") : value_text(label["level"])));
    }
    // Systems without a label were skipped; if none is left, the text falls through to the parents
    // instead of naming an empty list.
    if (!parts.empty()) return "Pick up in " + join(parts, ", ") + ".";
  }
  const auto& parents = cat.parents_of(mid);
  if (!parents.empty()) {
    // Parents that share a name are named once, otherwise the text could read "A or A".
    std::vector<std::string> names;
    for (int64_t p : parents)
      if (std::string name = mission_name(cat, p); std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
    return "Received automatically after completing " + join(names, " or ") + ".";
  }
  return start_hint(snap, mid);
}

}  // namespace

Json mission_detail(const Snapshot& snap, int64_t mid) { return _mission_detail(snap, progression(snap), mid); }

Json _mission_detail(const Snapshot& snap, const Progression& prog, int64_t mid) {
  const Catalog* cat = snap.catalog.get();
  const Json* item = cat->missions.find(mid);
  // An unknown mission id answers JSON null, not an empty object.
  if (!item) return nullptr;
  // Must stay in scope while `f` is used, since `f` points into it.
  const auto facts = mission_facts(*cat);
  const MissionFacts* f = facts->find(mid);
  const IdSet& done = snap.account->done;
  const IdSet& active = snap.account->active;
  const bool is_done = done.count(mid) != 0;
  const GateMap* gates = prog.gates.get();
  const LostMap* lost = prog.lost.get();

  // Hidden requirements with `done`.
  Json reqs = Json::array();
  // Entries are copied because the gate map is shared between requests, while `done` belongs to
  // this account.
  if (auto g = gates->find(mid); g != gates->end() && g->second.is_array())
    for (Json entry : g->second) {
      if (!entry.is_object()) continue;
      const auto id = as_int(field(entry, "id"));
      // Stored as a real boolean, also for an entry without an id, because the code below reads it
      // with get<bool>().
      entry["done"] = id && done.count(*id);
      reqs.push_back(std::move(entry));
    }

  // Start text and why the mission may be closed to this account.
  std::string start = base_start(snap, prog, mid, *item);
  bool lost_requirement = false;
  if (!is_done) {
    const Json* first_lost = nullptr;
    Json first_lost_made;
    bool mission_req_done = false;
    for (const Json& entry : reqs) {
      // Only a requirement without a system counts here: a finished system lock opens the system
      // but doesn't make up for a story mission the player can't get.
      if (!entry.contains("system") || entry["system"].is_null())
        if (entry["done"].get<bool>()) mission_req_done = true;
      if (entry["done"].get<bool>()) continue;
      const auto id = as_int(field(entry, "id"));
      if (!id) continue;
      Json made = choice_made(*cat, *id, done);
      if (!made.empty() && !first_lost) {
        // Points into `reqs`, which must not grow or be moved while this is in use. The choice
        // itself is copied, since `made` ends with the loop pass.
        first_lost = &entry;
        first_lost_made = made[0];
      }
    }
    lost_requirement = first_lost != nullptr;
    bool any_req_done = std::any_of(reqs.begin(), reqs.end(), [](const Json& e) { return e["done"].get<bool>(); });
    if (lost_requirement && !mission_req_done) {
      const std::string req = field(*first_lost, "name").is_string() ? (*first_lost)["name"].get<std::string>() : "";
      const Json& fac = first_lost_made["faction"];
      const std::string side = fac.is_string() ? fmt::format(" (the {} side)", fac.get<std::string>()) : "";
      start = fmt::format(
          "Not available on your account. It needs {0}, which only comes from a story choice: in {1} you picked "
          "{2}{3} instead, so the game won't offer {0} now. Players who chose differently get this storyline; "
          "there's nothing to do for it here.",
          req, first_lost_made["in"].get<std::string>(), first_lost_made["picked"].get<std::string>(), side);
    } else if (!reqs.empty() && !any_req_done) {
      // Reached only when no requirement is done. The entries act as alternatives, so one finished
      // requirement is enough to skip this text, and the names are joined with "or". Parallel
      // copies share names and notes, so both are listed once.
      std::vector<std::string> names, notes;
      for (const Json& entry : reqs) {
        const Json& n = field(entry, "name");
        if (n.is_string() && std::find(names.begin(), names.end(), n.get<std::string>()) == names.end())
          names.push_back(n.get<std::string>());
        const Json& note = field(entry, "note");
        if (note.is_string() && !note.get<std::string>().empty() &&
            std::find(notes.begin(), notes.end(), note.get<std::string>()) == notes.end())
          notes.push_back(note.get<std::string>());
      }
      std::string locked = fmt::format("Locked: the game won't let you accept this until you complete {}.", join(names, " or "));
      if (!notes.empty()) locked += " " + join(notes, " ");
      // The ordinary text is kept as the next step, for example "Locked: ... until you complete A
      // or B. Once that's done: Pick up in ...".
      start = locked + " Once that's done: " + start;
    }
    // Runs last so that it also replaces a "Locked" text: completing the requirement would not
    // reopen a mission that a story choice has closed.
    if (auto it = lost->find(mid); it != lost->end() && !lost_requirement) {
      const auto in = as_int(field(it->second, "in"));
      const auto picked = as_int(field(it->second, "picked"));
      std::string side;
      if (picked)
        if (const Json* p = cat->missions.find(*picked))
          if (auto fid = as_int(field(*p, "faction")))
            if (const auto* name = FACTIONS.find(*fid)) side = fmt::format(" (the {} path)", *name);
      start = fmt::format(
          "Not available on your account. In {} you chose {}{}, and that story choice closed this mission for good. "
          "Players who chose differently get it; there's nothing to do for it here.",
          in ? mission_name(*cat, *in) : "?", picked ? mission_name(*cat, *picked) : "?", side);
    }
  }
  const bool branch_lost = !is_done && (lost_requirement || lost->count(mid) != 0);

  // Steps with their help lines.
  Json steps = mission_steps(*cat, mid);
  const Json help = guide::guide_steps(snap, mid);
  // Help is matched to steps by position, so guide_steps() has to follow the order of
  // mission_steps(). Missing or malformed help becomes an empty array, which lets the code below
  // loop over and append to `how` without checks.
  for (size_t i = 0; i < steps.size(); ++i) {
    Json how = help.is_array() && i < help.size() && help[i].is_array() ? help[i] : Json::array();
    steps[i]["how"] = std::move(how);
  }
  const Json& wfc = field(*item, "warp_for_completion");
  const Json& warp = field(*item, "warp");
  // The completion value wins when it is a number: 30 with a warp of 20 gives 30, and a missing
  // one gives 20. A completion value of 0 stays 0 and does not fall back to warp.
  const int64_t need = as_int(wfc).value_or(as_int(warp).value_or(0));
  if (need > 1 && need <= 500 && !is_done) {
    // Mining steps are recognised by how a help line begins, so rewording "Mine it at" in the
    // guide would silently drop the tip.
    auto mines = [](const Json& step) {
      return std::any_of(step["how"].begin(), step["how"].end(),
                         [](const Json& line) { return line.is_string() && line.get<std::string>().rfind("Mine it at", 0) == 0; });
    };
    // The tip is worked out once, and only if some step involves mining; it may be empty, and then
    // nothing is added.
    if (std::any_of(steps.begin(), steps.end(), mines))
      if (const auto tip = warp::mining_reach_tip(snap, static_cast<double>(need)))
        for (Json& step : steps)
          if (mines(step)) step["how"].push_back(*tip);
  }

  // The first step that names a system, not necessarily step one; stays null when no step does.
  Json first_destination = nullptr;
  for (const Json& step : steps)
    if (step.contains("system") && !step["system"].is_null()) {
      first_destination = step["system"];
      break;
    }

  Json pickup = Json::array();
  if (const Json& ps = field(*item, "pickup_systems"); ps.is_array())
    for (const Json& sid : ps)
      if (Json label = system_label(*cat, sid); label.is_object()) pickup.push_back(std::move(label));

  Json parents = Json::array();
  for (int64_t p : cat->parents_of(mid))
    parents.push_back(Json{{"id", p}, {"name", mission_name(*cat, p)}, {"done", done.count(p) != 0}});

  // Each follow-up once: a parallel copy of one already listed (same name) would read as the same
  // mission twice. Of two copies, the one the player did is kept.
  Json unlocks = Json::array();
  std::set<int64_t> listed;
  std::map<std::string, size_t> by_name;
  auto add_unlock = [&](int64_t id) {
    std::string name = mission_name(*cat, id);
    const bool is_done = done.count(id) != 0;
    Json link{{"id", id}, {"name", name}, {"done", is_done}};
    // `link` already holds its own copy of the name, so moving it here is fine. The size passed in
    // is the index the new link gets when it is pushed.
    auto [at, fresh] = by_name.try_emplace(std::move(name), unlocks.size());
    if (fresh)
      unlocks.push_back(std::move(link));
    else if (is_done && unlocks[at->second]["done"] == false)
      unlocks[at->second] = std::move(link);
  };
  for (int64_t c : cat->children_of(mid)) {
    // Marks direct children so the gate scan below doesn't add them a second time.
    listed.insert(c);
    add_unlock(c);
  }
  // A set, so a mission is added once and in id order, independent of how the gate map iterates.
  std::set<int64_t> gated_on_this;
  for (const auto& [gated, gate] : *gates) {
    if (!gate.is_array() || listed.count(gated)) continue;
    for (const Json& entry : gate)
      if (as_int(field(entry, "id")) == mid && (!entry.contains("system") || entry["system"].is_null()))
        gated_on_this.insert(gated);
  }
  for (int64_t g : gated_on_this) add_unlock(g);

  Json rewards = Json::array();
  if (const Json& tr = field(*item, "total_rewards"); tr.is_array())
    for (const Json& r : tr) {
      // For this reward type `resource_id` holds a mission id, so looking it up as a resource
      // would give a wrong name; follow-up missions belong in `unlocks`.
      if (as_int(field(r, "type")) == REWARD_UNLOCKS_MISSION) continue;
      const auto rid = as_int(field(r, "resource_id"));
      rewards.push_back(Json{{"name", rid ? resource_name(*cat, *rid) : std::string("Resource ?")},
                             {"amount", field(r, "amount")}});
    }

  const IdSet alternate = alternate_storyline_missions(*cat, done, active);
  const auto note = warp_note(*cat, mid, prog.longest_range);

  Json out = Json::object();
  out["id"] = mid;
  // The prepared facts are preferred; a mission without them gets its name, level and faction
  // worked out directly.
  out["name"] = f ? f->name : mission_name(*cat, mid);
  out["level"] = f ? f->level : mission_level(*cat, mid);
  out["faction"] = f ? f->detail_faction : faction_word(field(*item, "faction"), "Neutral");
  out["start"] = start;
  out["pickup"] = std::move(pickup);
  out["first_destination"] = std::move(first_destination);
  out["steps"] = std::move(steps);
  out["parents"] = std::move(parents);
  out["unlocks"] = std::move(unlocks);
  out["rewards"] = std::move(rewards);
  out["warp"] = whole_or_null(warp);
  out["warp_for_completion"] = whole_or_null(wfc);
  out["warp_note"] = note ? Json(*note) : Json(nullptr);
  out["choice"] = choices::mission_choice(snap, mid);
  out["completed"] = is_done;
  out["alt_path"] = alternate.count(mid) != 0;
  out["branch_lost"] = branch_lost;
  out["chain"] = mission_chain(snap, prog, mid);
  // Moved only now, after the start text has finished reading the requirements.
  out["requires"] = std::move(reqs);
  out["source"] = fmt::format("{}/missions/{}", snap.prefs->site_base, mid);
  return out;
}

}  // namespace quenlow::data
