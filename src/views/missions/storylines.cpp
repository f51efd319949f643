// Where a mission is picked up, how a mission no planet offers starts, and the storyline around it.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "model/names.h"
#include "util/text.h"
#include "views/missions/missions.h"
#include "views/missions/missions_facts.h"
#include "views/missions/whats_next.h"

namespace quenlow::data {

namespace {

using json::field;

// " (X .., Y ..)" as stored, or nothing when either is missing.
std::string coordinates(const Json& x, const Json& y) {
  // Both values are needed, since one coordinate alone wouldn't locate anything.
  if (x.is_null() || y.is_null()) return "";
  return fmt::format(" (X {}, Y {})", value_text(x), value_text(y));
}

// The planet's own name, or nothing when the catalog doesn't name it.
std::optional<std::string> planet_name(const Catalog& cat, const Json& planet) {
  if (auto it = cat.system_names.find(id_text(planet)); it != cat.system_names.end()) return it->second;
  return std::nullopt;
}

// The missions of the mission's storyline: those whose detail file carries the same chain, or the
// mission alone when it has none (or chain 0).
std::vector<int64_t> storyline_group(const MissionCatalogFacts& facts, int64_t mid) {
  // Falling back to a group of one lets callers loop over the result or check its size without a
  // special case for missions outside a storyline.
  const MissionFacts* f = facts.find(mid);
  if (f && f->has_detail && f->chain != -1 && f->chain != 0)
    if (auto it = facts.chain_groups.find(f->chain); it != facts.chain_groups.end()) return it->second;
  return {mid};
}

// Triggers are looked up by mission name, not id, so copies of a mission with the same name share
// one. The pointer refers into the snapshot's trigger map and is null when there is no entry.
const StorylineTrigger* trigger_for(const Snapshot& snap, const MissionCatalogFacts& facts, int64_t mid) {
  const MissionFacts* f = facts.find(mid);
  const std::string name = f ? f->name : mission_name(snap.cat(), mid);
  auto it = snap.triggers->find(name);
  return it == snap.triggers->end() ? nullptr : &it->second;
}

}  // namespace

// The first pickup point gets full directions and the others are just named. Returns nothing when
// the mission has no points, so the caller can tell that case from a text.
std::optional<std::string> pickup_text(const Catalog& cat, const PickupMap& points, int64_t mid) {
  auto it = points.find(mid);
  if (it == points.end() || !it->second.is_array() || it->second.empty()) return std::nullopt;
  const Json& list = it->second;
  const Json& main = list[0];
  const Json label = system_label(cat, field(main, "system"));
  const Json& sid = field(main, "system");
  // Without a label the system is shown by its stored value, or as "system ?" when that is null
  // too.
  const std::string system =
      label.is_object() ? label["name"].get<std::string>() : "system " + (sid.is_null() ? std::string("?") : value_text(sid));
  const std::string level = label.is_object() && !label["level"].is_null() ? value_text(label["level"]) : "?";
  const auto planet = planet_name(cat, field(main, "planet"));
  std::string out = fmt::format("Warp to {} (system level {}), fly to {}{}, tap it and choose View Missions.", system,
                                level, planet ? "the planet " + *planet : std::string("the marked planet"),
                                coordinates(field(main, "x"), field(main, "y")));
  if (list.size() > 1) {
    std::vector<std::string> more;
    // Names at most two more places. With five points, the first is described, the second and
    // third are named and the last two are left out.
    for (size_t i = 1; i < list.size() && i < 3; ++i) {
      const Json other = system_label(cat, field(list[i], "system"));
      const auto name = planet_name(cat, field(list[i], "planet"));
      std::string place = name ? *name : "another planet";
      if (other.is_object()) place += " in " + other["name"].get<std::string>();
      more.push_back(std::move(place));
    }
    out += " Also offered at " + text::join(more, ", ") + ".";
  }
  return out;
}

// Builds one line through the mission graph: back through parents to the nearest completed
// mission, then up to six follow-ups. Where the graph branches, one mission is picked per step, so
// the result is a single path and not the whole tree.
Json mission_chain(const Snapshot& snap, const Progression& prog, int64_t mid) {
  const Catalog& cat = snap.cat();
  const IdSet& done = snap.account->done;
  const IdSet& active = snap.account->active;
  const IdSet alternate = alternate_storyline_missions(cat, done, active);
  const auto facts = mission_facts(cat);

  // Among candidates (ascending ids): the first completed, else the first on the player's storyline.
  auto pick = [&](const std::set<int64_t>& candidates) -> std::optional<int64_t> {
    if (candidates.empty()) return std::nullopt;
    for (int64_t id : candidates)
      if (done.count(id)) return id;
    for (int64_t id : candidates)
      if (!alternate.count(id)) return id;
    return *candidates.begin();
  };

  std::unordered_set<int64_t> seen = {mid};
  std::vector<int64_t> back;  // newest first
  for (int64_t cur = mid;;) {
    const auto p = pick(cat.parents_of(cur));
    // `seen` is shared by all three walks, so a loop in the graph ends a walk and no mission is
    // listed twice.
    if (!p || seen.count(*p)) break;
    back.push_back(*p);
    seen.insert(*p);
    // The completed mission is already in `back` here, so it becomes the start of the line. With 1
    // and 2 done, 3 open and `mid` 4 in a row, back holds 3 and 2, and earlier_done becomes 1.
    if (done.count(*p)) break;
    cur = *p;
  }

  // The completed missions before the line, counted but not listed.
  int64_t earlier_done = 0;
  if (!back.empty())
    for (int64_t cur = back.back(); done.count(cur);) {
      const auto p = pick(cat.parents_of(cur));
      // pick prefers completed candidates, so an uncompleted result means no parent is completed
      // and the count ends.
      if (!p || seen.count(*p) || !done.count(*p)) break;
      seen.insert(*p);
      ++earlier_done;
      cur = *p;
    }

  std::vector<int64_t> forward;
  for (int64_t cur = mid; forward.size() < 6;) {
    std::vector<int64_t> kids(cat.children_of(cur).begin(), cat.children_of(cur).end());
    if (kids.empty()) break;
    // Follow-ups on the player's storyline move ahead of alternate ones, and the stable sort keeps
    // the existing order within each part. The front one is then followed.
    std::stable_sort(kids.begin(), kids.end(),
                     [&](int64_t a, int64_t b) { return !alternate.count(a) && alternate.count(b); });
    if (seen.count(kids.front())) break;
    forward.push_back(kids.front());
    seen.insert(kids.front());
    cur = kids.front();
  }

  // Decided separately from the list's statuses and without alt_path. The order matters: completed
  // and active win over an unmet gate, and an unmet gate wins over a completed parent.
  auto status = [&](int64_t id) -> const char* {
    if (done.count(id)) return "completed";
    if (active.count(id)) return "active";
    if (auto g = prog.gates->find(id); g != prog.gates->end() && !gate_met(g->second, done)) return "locked";
    const auto& parents = cat.parents_of(id);
    if (std::any_of(parents.begin(), parents.end(), [&](int64_t p) { return done.count(p) != 0; })) return "available";
    const MissionFacts* f = facts->find(id);
    if (parents.empty() && f && f->has_pickup_systems) return "available";
    if (parents.empty()) return "special";
    return "locked";
  };

  Json items = Json::array();
  Json next_up = nullptr;
  auto add = [&](int64_t id, bool is_this) {
    const MissionFacts* f = facts->find(id);
    const std::string st = status(id);
    Json item = {{"id", id},
                 {"name", f ? f->name : mission_name(cat, id)},
                 {"level", f ? Json(f->level) : Json(nullptr)},
                 {"status", st},
                 {"is_this", is_this}};
    // next_up is the first open mission in line order, which can come before or after `mid`. It
    // must be copied before the item is moved into the list.
    if (next_up.is_null() && (st == "active" || st == "available" || st == "special")) next_up = item;
    items.push_back(std::move(item));
  };
  // `back` runs from `mid` towards the past, so it is read in reverse to put the oldest mission
  // first.
  for (auto it = back.rbegin(); it != back.rend(); ++it) add(*it, false);
  add(mid, true);
  for (int64_t id : forward) add(id, false);
  return Json{{"items", std::move(items)}, {"earlier_done", earlier_done}, {"next_up", std::move(next_up)}};
}

// True when the account has reached the mission's level and no mission of its storyline is
// completed or active. A level equal to Ops counts as reached; a single touched member makes it
// false.
bool missed_auto_start(const Snapshot& snap, int64_t mid) {
  const auto facts = mission_facts(snap.cat());
  const MissionFacts* f = facts->find(mid);
  const int64_t level = f ? f->level : mission_level(snap.cat(), mid);
  if (level > snap.account->ops) return false;
  for (int64_t id : storyline_group(*facts, mid))
    if (snap.account->done.count(id) || snap.account->active.count(id)) return false;
  return true;
}

// Tries the explanations from most to least specific and returns the first that fits: already
// active, a missed level trigger, a known trigger, the opening of a longer storyline, then a
// general text. Reordering the checks changes which text a mission gets.
std::string start_hint(const Snapshot& snap, int64_t mid) {
  if (snap.account->active.count(mid))
    return "It's already in your mission log (in progress) — open it from the Missions screen in game.";
  const auto facts = mission_facts(snap.cat());
  const StorylineTrigger* t = trigger_for(snap, *facts, mid);
  const std::string src = t && t->source ? fmt::format(" (source: {})", *t->source) : "";

  // Must come before the next check, which could also match this trigger and would give its plain
  // text without saying that the start was missed.
  if (t && t->kind == "ops_level" && missed_auto_start(snap, mid)) {
    const MissionFacts* f = facts->find(mid);
    return fmt::format(
               "You won't get this one by playing on. It's supposed to start by itself at Ops {}, and you're already "
               "Ops {} without it ever appearing. Story arcs like this were usually released for a limited time, or "
               "with a game update you'd already passed, so accounts that were past the level when it came out "
               "often never receive it. It has no pickup planet, so there's nowhere to go and get it. First check "
               "the Holodeck in game: many older story arcs were added there and can be claimed with Pattern "
               "Buffers. If it isn't there, ask Pellmoor support whether it can be granted.",
               f ? f->level : mission_level(snap.cat(), mid), snap.account->ops) +
           fmt::format(" Community notes: {}{}", t->how, src);
  }
  // The trigger's text is used when it isn't empty and there is either a kind other than "unknown"
  // or a stated confidence.
  if (t && !t->how.empty() && ((t->kind && *t->kind != "unknown") || t->confidence)) {
    std::string out = t->how;
    // Only "low" and "medium" are spelled out; any other confidence, or none, adds nothing.
    if (t->confidence == "low" || t->confidence == "medium") out += fmt::format(" Confidence: {}.", *t->confidence);
    return out + src;
  }

  const std::vector<int64_t> group = storyline_group(*facts, mid);
  // Needs at least four missions. One without a usable chain forms a group of one and falls
  // through to the general text below.
  if (group.size() > 3) {
    const auto k = std::count_if(group.begin(), group.end(), [&](int64_t id) { return snap.account->done.count(id) != 0; });
    std::string out = fmt::format(
        "Auto-start mission: it opens a {}-mission storyline and is added to your mission log automatically once you "
        "finish the story mission that comes before it. ",
        group.size());
    out += k == 0 ? "You haven't completed any mission in this storyline, so it hasn't triggered for you yet. "
                  : fmt::format("You've completed {} of its missions. ", k);
    return out +
           "The game data doesn't say which earlier mission triggers it, so the quickest way to unlock it is to keep "
           "finishing your green and yellow story missions (use the \"What's next\" filter).";
  }
  return "Not picked up in a system and no earlier mission is recorded: it's given by an event, daily, bundle or "
         "story trigger, and appears in your mission log when that happens.";
}

}  // namespace quenlow::data
