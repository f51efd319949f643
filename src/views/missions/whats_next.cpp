// What's next: the missions to accept now, the tougher ones within reach, the mission log, what opens
// soon and the storylines to claim in the Holodeck, each with why it is listed and how to start it.
#include "views/missions/whats_next.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "model/mission_graph.h"
#include "model/names.h"
#include "model/tables.h"
#include "util/numbers.h"
#include "util/text.h"
#include "views/missions/choices.h"
#include "views/missions/completion.h"
#include "views/guide/guide.h"
#include "views/missions/missions.h"
#include "views/missions/missions_facts.h"
#include "views/view_cache.h"

namespace quenlow::data {

namespace {

using json::field;

// Warp needs above this are regions with their own access, not a matter of range.
constexpr int64_t SPECIAL_REGION_WARP = 500;

// Overflow needs both operands to have the same sign, so the sign of `b` alone tells which end was
// passed. Adding 1 to the largest int64_t gives that largest value back instead of undefined
// behaviour, so a huge yellow offset still yields a usable band.
int64_t add_clamped(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return out;
}

// The default value means reachable. For the other two outcomes `special` selects which counter
// goes up in pass 1, and `why` becomes the item's reason when it is listed under upcoming.
struct Reach {
  bool reachable = true;
  bool special = false;
  std::string why;
};

// The warp in the detail file wins over the one in the facts, and a need found in neither counts
// as 0. With no known range nothing is rejected for distance, so needs up to SPECIAL_REGION_WARP
// all count as reachable.
Reach reach_of(const Catalog& cat, const MissionFacts& f, const std::optional<double>& best) {
  int64_t need = 0;
  if (const Json* detail = cat.detail(f.id); detail && as_int(field(*detail, "warp")))
    need = *as_int(field(*detail, "warp"));
  else
    need = as_int(f.warp).value_or(0);
  // This test has to come before the range test: a need of 501 is a matter of access even for a
  // ship with a longer range, while a need of 500 is still compared with the range.
  if (need > SPECIAL_REGION_WARP)
    return {false, true, "Offered in a special region that needs its own access (for example Mirror or regional space)."};
  if (best && static_cast<double>(need) > *best)
    return {false, false, fmt::format("Needs warp {} to reach; your longest range is {}.", need, numbers::display(*best))};
  return {};
}

// How to accept a mission offered in a system.
std::string how_to_accept(const Catalog& cat, const PickupMap& points, int64_t mid) {
  // The planet-level text is the more precise answer, so the system labels below are only a
  // fallback for missions without one.
  if (auto text = pickup_text(cat, points, mid)) return *text;
  std::vector<Json> labels;
  if (const Json* item = cat.missions.find(mid))
    if (const Json& ps = field(*item, "pickup_systems"); ps.is_array())
      for (const Json& sid : ps)
        if (Json label = system_label(cat, sid); label.is_object()) labels.push_back(std::move(label));
  if (labels.empty()) return "It should already be in your mission log; open Missions in game.";
  std::string more;
  if (labels.size() > 1) {
    std::vector<std::string> others;
    // The first label is the destination in the main sentence, and at most two more follow in
    // brackets. With five labelled systems, the second and third are named here and the last two
    // are dropped.
    for (size_t i = 1; i < labels.size() && i < 3; ++i) others.push_back(labels[i]["name"].get<std::string>());
    more = fmt::format(" (also offered in {})", text::join(others, ", "));
  }
  const Json& level = labels[0]["level"];
  return fmt::format("Warp to {} (system level {}) and tap the mission marker to accept it{}.",
                     labels[0]["name"].get<std::string>(), level.is_null() ? std::string("?") : value_text(level), more);
}

// Up to three rewards worth naming; the same resource given twice reads as one sum.
Json reward_lines(const Catalog& cat, int64_t mid) {
  Json out = Json::array();
  const Json* item = cat.missions.find(mid);
  if (!item) return out;
  const Json& rewards = field(*item, "total_rewards");
  if (!rewards.is_array()) return out;
  std::vector<std::pair<std::string, double>> named;  // name -> amount, in first-seen order
  for (const Json& r : rewards) {
    const Json& amount = field(r, "amount");
    // A reward without a positive numeric amount is skipped before its name is looked up, so it
    // takes up none of the three places.
    if (!amount.is_number() || !(amount.get<double>() > 0)) continue;
    if (as_int(field(r, "type")) == REWARD_UNLOCKS_MISSION) continue;
    const auto rid = as_int(field(r, "resource_id"));
    std::string name = rid ? resource_name(cat, *rid) : std::string("Resource ?");
    // Names starting this way are treated as placeholders rather than real names. The "Resource ?"
    // fallback above is worded to be caught here too, so a reward without a resource id never
    // reaches the player.
    if (name.rfind("Resource ", 0) == 0 || name.rfind("Mission ", 0) == 0) continue;
    auto same = std::find_if(named.begin(), named.end(), [&](const auto& n) { return n.first == name; });
    // Merging is tried before the limit of three, so a late repeat still counts. Rewards A 10, B
    // 5, C 1, D 7, A 20 give A 30, B 5, C 1: D finds no room, but the second A is added to the
    // first.
    if (same != named.end())
      same->second += amount.get<double>();
    else if (named.size() < 3)
      named.emplace_back(std::move(name), amount.get<double>());
  }
  for (const auto& [name, amount] : named) {
    const std::string n = numbers::thousands(amount);
    // A name that begins with a digit would run into the amount, so it gets a multiplication sign:
    // 2 of "10 Minute Boost" reads "2 × 10 Minute Boost" and not "2 10 Minute Boost".
    const bool digit = !name.empty() && name[0] >= '0' && name[0] <= '9';
    out.push_back(digit ? fmt::format("{} × {}", n, name) : fmt::format("{} {}", n, name));
  }
  return out;
}

// A level that isn't an integer sorts as 0, which puts the item first in the ascending lists and
// last in the descending ones.
int64_t level_of(const Json& item) { return as_int(item["level"]).value_or(0); }
const std::string& name_of(const Json& item) { return item["name"].get_ref<const std::string&>(); }

}  // namespace

WhatsNextInputs whats_next_inputs(const Snapshot& snap) {
  WhatsNextInputs in;
  // The Holodeck cards and the wallet are filled here by that feature; until then they stay empty.
  // Missions waiting on an earlier one name the mission to do first; what's next lists what each opens.
  const auto tracker = completion(snap);
  // Only the two ids are kept. _whats_next() turns the pairs round into "what does this mission
  // open" and looks up names and levels itself.
  for (const Json& group : (*tracker)["buckets"]["needs_earlier"])
    for (const Json& row : group["missions"])
      if (row.contains("first")) in.needs_earlier.push_back(Json{{"id", row["id"]}, {"first", row["first"]["id"]}});
  for (int64_t mid : *choices::choice_ids(snap.cat()))
    if (Json brief = choices::choice_brief(snap, mid); !brief.is_null()) in.choice_briefs.emplace(mid, std::move(brief));
  // A failing goal costs the view its priorities and nothing else. Only exceptions derived from
  // std::exception are absorbed; others still leave this function.
  try {
    in.goal = guide::ops_goal(snap);
  } catch (const std::exception&) {
    in.goal = nullptr;  // no goal: no item gets a priority
  }
  return in;
}

// Splits the mission rows by status in three passes, sorts the resulting lists, then adds
// priorities and the missions each item opens. The order matters: later steps use stable
// partitions that rely on the earlier sorting, and the lists are moved into the result at the very
// end. `prog` must carry a pickup map, as it is dereferenced at once.
Json _whats_next(const Snapshot& snap, const Progression& prog, const WhatsNextInputs& in, int64_t yellow) {
  const Catalog& cat = snap.cat();
  const auto facts = mission_facts(cat);
  const auto list = mission_list(snap, 0, yellow);
  const Json& rows = (*list)["missions"];
  const int64_t ops = snap.account->ops;
  // The band is the highest level still treated as near. With Ops 30 and a yellow offset of 3 it
  // is 33: levels up to 30 are at or below Ops, 31 to 33 are just above, and 34 onwards is a
  // stretch or left out.
  const int64_t band = add_clamped(ops, yellow);
  const IdSet& done = snap.account->done;
  const IdSet& active = snap.account->active;
  const PickupMap& points = *prog.pickup_points;
  const std::optional<double> best =
      prog.longest_range ? std::optional<double>(prog.longest_range->warp) : std::nullopt;

  // Works on a copy of the row, because the mission list is shared and read-only. The additions
  // are display fields; `first_step`, `warp_note` and `choice_brief` are null when there is
  // nothing to show, so the keys are present either way.
  auto make_item = [&](const Json& row, std::string why, std::string how) {
    const int64_t mid = row["id"].get<int64_t>();
    Json item = row;
    item["why"] = std::move(why);
    item["how"] = std::move(how);
    const Json steps = mission_steps(cat, mid);
    item["first_step"] = steps.empty() ? Json(nullptr) : steps[0]["text"];
    item["rewards"] = reward_lines(cat, mid);
    const auto note = warp_note(cat, mid, prog.longest_range);
    item["warp_note"] = note ? Json(*note) : Json(nullptr);
    Json brief = nullptr;
    if (row["choice"] == true)
      if (auto it = in.choice_briefs.find(mid); it != in.choice_briefs.end()) brief = it->second;
    item["choice_brief"] = std::move(brief);
    return item;
  };

  Json missed = Json::array(), stretch = Json::array(), upcoming = Json::array(), current = Json::array(),
       holodeck = Json::array();
  int64_t out_warp = 0, out_special = 0, hidden = 0, branches_not_taken = 0;

  // Pass 1: what can be accepted now.
  for (const Json& row : rows) {
    if (row["status"] != "available") continue;
    const int64_t mid = row["id"].get<int64_t>();
    const MissionFacts* f = facts->find(mid);
    if (!f) continue;
    // Pickup systems count only when the catalog knows them (a label); else there is nowhere to go.
    if (!points.count(mid) && f->pickup.empty()) {
      ++branches_not_taken;
      continue;
    }
    const Reach r = reach_of(cat, *f, best);
    const int64_t level = f->level;
    if (r.reachable) {
      if (level <= ops)
        missed.push_back(make_item(row, "At or below your Ops level, ready to accept", how_to_accept(cat, points, mid)));
      else if (level <= band)
        missed.push_back(make_item(row, fmt::format("Just above your Ops (level {}), ready to accept", level),
                                   how_to_accept(cat, points, mid)));
      else
        stretch.push_back(make_item(row, fmt::format("Level {}: you can reach and accept it now, but it's tougher", level),
                                    how_to_accept(cat, points, mid)));
    } else {
      // Every mission out of reach is counted, but only those within the band are listed. With a
      // band of 33, a level 40 mission beyond the ship's range raises `out_of_reach` without
      // appearing in upcoming.
      ++(r.special ? out_special : out_warp);
      if (level <= band) upcoming.push_back(make_item(row, r.why, how_to_accept(cat, points, mid)));
    }
  }

  // Pass 2: storylines that no planet offers.
  std::vector<int64_t> unchained;  // detail files without a chain, found on first need
  bool unchained_known = false;
  // A chain of -1 means the mission has none. The returned reference points either into the facts
  // or at `unchained`, which is filled once and not changed afterwards, so it stays valid for the
  // rest of the pass.
  auto group_of = [&](const MissionFacts& f) -> const std::vector<int64_t>& {
    if (f.chain != -1)
      if (auto it = facts->chain_groups.find(f.chain); it != facts->chain_groups.end()) return it->second;
    if (!unchained_known) {
      for (const MissionFacts& m : facts->missions)
        if (m.has_detail && m.chain == -1) unchained.push_back(m.id);
      unchained_known = true;
    }
    return unchained;
  };
  std::unordered_set<std::string> seen_names;
  for (const Json& row : rows) {
    if (row["status"] != "special") continue;
    const int64_t mid = row["id"].get<int64_t>();
    const MissionFacts* f = facts->find(mid);
    if (!f) continue;
    auto t_it = snap.triggers->find(f->name);
    const StorylineTrigger* t = t_it == snap.triggers->end() ? nullptr : &t_it->second;
    // Without a trigger, only the row marked as the story's start can stand for the storyline;
    // with one, the name match is enough.
    if (row["story_start"] != true && !t) continue;
    if (seen_names.count(f->name)) continue;
    const std::vector<int64_t>& group = group_of(*f);
    // One mission of the group done or in the log means the storyline has already begun, so it
    // isn't offered as something to start.
    if (std::any_of(group.begin(), group.end(), [&](int64_t id) { return done.count(id) || active.count(id); }))
      continue;
    if (f->level > band) continue;
    // The name is recorded only after the checks above have passed. A same-named storyline that
    // was already begun or lies above the band therefore doesn't block a later one that can still
    // be started.
    seen_names.insert(f->name);
    const size_t n = group.size();
    const std::string starts = fmt::format("Starts a {}-mission storyline", n);
    const std::optional<std::string> kind = t ? t->kind : std::nullopt;

    // A matching Holodeck card outranks the trigger notes, and its own level, when shown, replaces
    // the mission's. This branch ends in `continue` even when the card's level is above the band,
    // so such a storyline is neither listed nor counted as hidden.
    if (auto card = in.cards.find(mid); card != in.cards.end()) {
      const int64_t level = card->second.level.value_or(f->level);
      if (level <= ops) {
        Json item = make_item(row, starts, card->second.how);
        item["cost"] = card->second.cost;
        item["afford"] = card->second.afford;
        holodeck.push_back(std::move(item));
      } else if (level <= band) {
        upcoming.push_back(make_item(row, fmt::format("{} at Ops {}", starts, level), card->second.how));
      }
      continue;
    }
    // An empty `kind` equals no string, so reaching the level test implies that `t` is set. The
    // level limit matters because a storyline above the player's Ops would not be expected among
    // the cards yet; it goes on to the next branch instead.
    if (kind == "holodeck" && !in.holodeck_checked.empty() && (t->level ? *t->level : f->level) <= ops) {
      ++hidden;  // looked for in the Holodeck and not there
      continue;
    }
    if (t && (kind == "holodeck" || t->obtainable == true) && kind != "ops_level" && kind != "after_mission") {
      const int64_t level = t->level.value_or(f->level);
      // This also supplies the full stop for the how text. The "Confirmed in game" wording is
      // searched for again when the Holodeck list is ordered, so the two places have to change
      // together.
      std::string conf = ".";
      if (t->confidence == "confirmed")
        conf = " ✓ Confirmed in game.";
      else if (t->confidence)
        conf = fmt::format(" Based on community sources ({} confidence).", *t->confidence);
      // A battle pass arc gets the Holodeck's hint for its arc once the Holodeck cards are read.
      const std::string arc;
      if (level <= ops) {
        std::string how = arc + t->how + conf;
        if (!in.holds_claim_currency)
          how += in.holodeck_wallet.empty()
                     ? std::string(" You have no Holodeck currency right now.")
                     : fmt::format(" You have no Holodeck currency right now ({}).", in.holodeck_wallet);
        Json item = make_item(row, starts, std::move(how));
        // No price is known without a card, so holding any claim currency stands in for being able
        // to pay, and no `cost` is set.
        item["afford"] = in.holds_claim_currency;
        holodeck.push_back(std::move(item));
      } else if (level <= band) {
        upcoming.push_back(make_item(row, fmt::format("{} at Ops {}", starts, level), t->how + conf));
      }
      continue;
    }
    static const std::unordered_set<std::string_view> cannot_act = {
        "unknown", "retired", "event", "internal", "battle_pass", "alliance_reward", "bundle", "choice"};
    // The test for an empty `kind` must stay first, since the next one dereferences it. What gets
    // past this condition has a level above Ops and within the band, and a kind the player can
    // still wait for.
    if (!kind || cannot_act.count(*kind) || (kind == "ops_level" && f->level <= ops) || kind == "after_mission" ||
        f->level <= ops) {
      ++hidden;
      continue;
    }
    // `kind` has a value here, and it can only come from a trigger, so `t` is not null when its
    // text is appended.
    upcoming.push_back(make_item(
        row, starts,
        fmt::format("Should start by itself when you reach Ops {}, if this arc is still in the game. Arcs your account "
                    "was already past when they launched often never appear. ",
                    f->level) +
            t->how));
  }

  // Pass 3: the mission log.
  for (const Json& row : rows) {
    if (row["status"] != "active") continue;
    const int64_t mid = row["id"].get<int64_t>();
    std::string how = "Open it from Missions in game and follow the steps below.";
    const auto& kids = cat.children_of(mid);
    // Only the first child is named, even when the mission unlocks several, and nothing is added
    // when the facts don't know that child.
    if (!kids.empty())
      if (const MissionFacts* next = facts->find(*kids.begin()))
        how += fmt::format(" Next in the storyline: {}.", next->name);
    current.push_back(make_item(row, "In your mission log now", std::move(how)));
  }
  int64_t untracked = 0, tutorials = 0;
  for (int64_t id : active) {
    // Log entries the facts don't know can't become items, so they are only counted. Those with a
    // tutorial-like name are counted a second time in `tutorials`, which makes that number a
    // subset of `untracked`.
    if (facts->find(id)) continue;
    ++untracked;
    const std::string name = mission_name(cat, id);
    if (name.find("Tutorial") != std::string::npos || name.find("First Time View") != std::string::npos) ++tutorials;
  }

  // Orderings.
  auto by = [](bool level_descending) {
    // Names break ties between equal levels in ascending order, whichever way the levels run.
    return [level_descending](const Json& a, const Json& b) {
      const int64_t la = level_of(a), lb = level_of(b);
      if (la != lb) return level_descending ? la > lb : la < lb;
      return name_of(a) < name_of(b);
    };
  };
  std::stable_sort(missed.begin(), missed.end(), by(true));
  std::stable_sort(stretch.begin(), stretch.end(), by(false));
  std::stable_sort(upcoming.begin(), upcoming.end(), by(false));
  std::stable_sort(current.begin(), current.end(),
                   [](const Json& a, const Json& b) { return level_of(a) < level_of(b); });
  std::stable_sort(holodeck.begin(), holodeck.end(), by(true));
  // The partitions run from the weakest criterion to the strongest, each keeping the order left by
  // the one before. The result is affordable items first, within them those seen or confirmed, and
  // within those the highest level first. Swapping the two partitions would let confirmation
  // outrank affordability.
  std::stable_partition(holodeck.begin(), holodeck.end(), [](const Json& item) {
    const auto& how = item["how"].get_ref<const std::string&>();
    return how.find("Seen in your Holodeck") != std::string::npos || how.find("Confirmed in game") != std::string::npos;
  });
  std::stable_partition(holodeck.begin(), holodeck.end(), [](const Json& item) { return item.value("afford", false); });

  // What each mission opens: the missions waiting for it as the one to do first.
  struct Waiting {
    int64_t id, level;
    std::string name;
    bool direct;
  };
  std::unordered_map<int64_t, std::vector<Waiting>> opens;
  // Turns "this mission waits for that one" round, so that looking up a mission gives all those
  // waiting for it. An entry lacking either id is ignored.
  for (const Json& entry : in.needs_earlier) {
    const auto id = as_int(field(entry, "id"));
    const auto first = as_int(field(entry, "first"));
    if (!id || !first) continue;
    const MissionFacts* f = facts->find(*id);
    // True when `first` unlocks the waiting mission itself, false when it is only an earlier step
    // on the way there.
    const bool direct = cat.parents_of(*id).count(*first) != 0;
    opens[*first].push_back({*id, f ? f->level : 0, f ? f->name : mission_name(cat, *id), direct});
  }
  for (auto& [first, waiting] : opens)
    std::sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) {
      // The order decides what is shown, since only the first four entries are listed: direct
      // unlocks first, then lower levels, then names.
      if (a.direct != b.direct) return a.direct;
      if (a.level != b.level) return a.level < b.level;
      return a.name < b.name;
    });

  // The next Ops goal: items that reward what it is short of go first.
  const Json& rewarding = field(in.goal, "rewarding");
  const std::string goal_level = in.goal.is_object() ? value_text(in.goal["level"]) : "";
  for (Json* items : {&missed, &stretch, &current, &upcoming, &holodeck}) {
    for (Json& item : *items)
      if (const Json& lines = field(rewarding, std::to_string(item["id"].get<int64_t>()).c_str());
          lines.is_array() && !lines.empty()) {
        std::vector<std::string> texts;
        for (const Json& l : lines)
          if (l.is_string()) texts.push_back(l.get<std::string>());
        item["priority"] = fmt::format("Helps Ops {}: {}", goal_level, text::join(texts, ", "));
      }
    // Being stable, this keeps the earlier ordering inside both halves. It also means that in the
    // Holodeck list a priority item comes before an affordable one without a priority.
    std::stable_partition(items->begin(), items->end(), [](const Json& item) { return item.contains("priority"); });
    for (Json& item : *items) {
      Json list_opens = Json::array();
      size_t total = 0;
      if (auto it = opens.find(item["id"].get<int64_t>()); it != opens.end()) {
        // The total is taken before the cut to four, so a mission with seven waiting lists four of
        // them and reports 7.
        total = it->second.size();
        for (size_t i = 0; i < it->second.size() && i < 4; ++i)
          list_opens.push_back(
              Json{{"id", it->second[i].id}, {"name", it->second[i].name}, {"level", it->second[i].level}});
      }
      item["opens"] = std::move(list_opens);
      item["opens_total"] = total;
    }
  }

  Json goal = in.goal;
  // The reward lines have already been copied into the items' priorities, so the lookup table is
  // dropped from the copy that goes out.
  if (goal.is_object()) goal.erase("rewarding");
  // Has to be counted before the Holodeck list is moved into the result. An item without `afford`
  // counts as not affordable.
  const int64_t holodeck_affordable = std::count_if(holodeck.begin(), holodeck.end(),
                                                    [](const Json& item) { return item.value("afford", false); });

  Json out = Json::object();
  out["ops"] = ops;
  out["goal"] = std::move(goal);
  out["missed"] = std::move(missed);
  out["stretch"] = std::move(stretch);
  out["out_of_reach"] = Json{{"warp", out_warp}, {"special", out_special}};
  // The fraction is cut off, not rounded: a range of 45.9 is reported as 45, although the reach
  // tests used the full value.
  out["best_warp"] = best ? Json(static_cast<int64_t>(*best)) : Json(nullptr);
  out["band"] = band;
  out["current"] = std::move(current);
  out["upcoming"] = std::move(upcoming);
  out["holodeck"] = std::move(holodeck);
  out["holodeck_checked"] = in.holodeck_checked;
  out["holodeck_wallet"] = in.holodeck_wallet;
  out["holodeck_affordable"] = holodeck_affordable;
  out["hidden_storylines"] = hidden;
  out["branches_not_taken"] = branches_not_taken;
  out["untracked_active"] = untracked;
  out["untracked_tutorials"] = tutorials;
  return out;
}

std::shared_ptr<const Json> whats_next(const Snapshot& snap, int64_t yellow) {
  static ViewCache<Json> cache;
  // The progression and the inputs are computed inside the lambda, so a cached result doesn't pay
  // for them.
  return cache.get(memo_key(snap, "whats_next", yellow),
                   [&] { return _whats_next(snap, progression(snap), whats_next_inputs(snap), yellow); });
}

}  // namespace quenlow::data
