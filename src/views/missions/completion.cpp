// The completion tracker: resolves every mission of the list into one bucket with its reason and
// blocker, then groups what is listed by storyline.
#include "views/missions/completion.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "model/names.h"
#include "model/pickups.h"
#include "util/text.h"
#include "views/missions/gates.h"
#include "views/missions/missions.h"
#include "views/missions/missions_facts.h"
#include "views/view_cache.h"
#include "views/missions/whats_next.h"

namespace quenlow::data {

namespace {

using json::field;

// The listed buckets come first, in order of preference; their position is their rank.
enum Bucket : uint8_t { NOW, LATER, NEEDS_EARLIER, UNKNOWN, GONE, DONE, DUPLICATE };
constexpr size_t BUCKETS = 7;
// The loops over listed buckets run up to this, so a new listed bucket has to go before DONE and
// raise it.
constexpr size_t LISTED = 5;  // NOW .. GONE
// Indexed by Bucket, so the names must stay in the order of the enum; they become the keys of
// `buckets` and `counts` in the result.
constexpr std::array<std::string_view, BUCKETS> BUCKET_NAME = {"now",  "later", "needs_earlier", "unknown",
                                                               "gone", "done",  "duplicate"};

// An UNKNOWN mission isn't counted as open, so what follows it becomes UNKNOWN too rather than
// NEEDS_EARLIER.
bool still_open(Bucket b) { return b == NOW || b == LATER || b == NEEDS_EARLIER; }

// `blocker` is the id of the mission to do first; the rules set it for NEEDS_EARLIER results and
// leave it empty otherwise.
struct Resolution {
  Bucket bucket = UNKNOWN;
  std::string reason;
  std::optional<int64_t> blocker;
};

// The fields of a list row that the rules read, taken out of the JSON once.
struct Row {
  // `json`, `status` and `name` point into the mission list's JSON, so a Row is valid only as long
  // as that list is held and unchanged.
  const Json* json = nullptr;
  int64_t id = 0;
  int64_t level = 0;
  int64_t chain = -1;
  std::string_view status;
  const std::string* name = nullptr;
  bool gated = false;
  bool story_start = false;
  std::vector<int64_t> parents;  // ascending
};

// Distinct values in first-seen order.
void add_distinct(std::vector<std::string>& out, std::string value) {
  if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(std::move(value));
}

// Sorts missions into buckets by memoised recursion: resolve looks for a stored answer, by_status
// picks the rule, and the rules call resolve again for the missions they depend on. It keeps
// references to the snapshot, the inputs and the rows, so all three must outlive it and `rows`
// must not change. One instance can't be shared between threads without a lock, since resolve
// writes its stores.
class Resolver {
 public:
  Resolver(const Snapshot& snap, const CompletionInputs& in, const std::vector<Row>& rows)
      : snap_(snap),
        in_(in),
        rows_(rows),
        facts_(mission_facts(snap.cat())),
        points_(pickup_points(snap.cat())),
        gates_(gates::gates(snap)),
        ops_(snap.account->ops),
        state_(rows.size(), UNSEEN),
        memo_(rows.size()) {
    index_.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      // With a repeated id the first row wins here, while by_name_ collects each row of a shared
      // name.
      index_.emplace(rows[i].id, i);
      by_name_[*rows[i].name].push_back(i);
    }
    if (!in_.holds_claim_currency)
      broke_ = in_.holodeck_wallet.empty()
                   ? std::string(" You have no Holodeck currency right now.")
                   : fmt::format(" You have no Holodeck currency right now ({}).", in_.holodeck_wallet);
  }

  // Memoised for this build. A mission met again while its own resolution is under way is part of a
  // loop in the storyline data; neither that answer nor the one for an unknown id is kept.
  const Resolution& resolve(int64_t mid) {
    // Static, so the returned reference outlives the call. `circular` isn't written to memo_,
    // because the outer call still under way stores the mission's real answer there.
    static const Resolution not_in_catalog{UNKNOWN, "Not in the game catalog.", std::nullopt};
    static const Resolution circular{UNKNOWN, "Circular storyline data.", std::nullopt};
    auto it = index_.find(mid);
    if (it == index_.end()) return not_in_catalog;
    const size_t i = it->second;
    if (state_[i] == RESOLVED) return memo_[i];
    if (state_[i] == UNDER_WAY) return circular;
    // Marked before the rules run, because they may come back to this mission. Example: A and B
    // are each other's locked parent; resolving A asks B, B asks A and gets `circular`, so B turns
    // UNKNOWN and then A does too.
    state_[i] = UNDER_WAY;
    Resolution r = by_status(rows_[i]);
    memo_[i] = std::move(r);  // sized up front: references to entries stay valid
    state_[i] = RESOLVED;
    return memo_[i];
  }

  const Row* row(int64_t mid) const {
    auto it = index_.find(mid);
    return it == index_.end() ? nullptr : &rows_[it->second];
  }

 private:
  enum : uint8_t { UNSEEN, UNDER_WAY, RESOLVED };

  Resolution by_status(const Row& r) {
    if (r.status == "completed") return {DONE, "", std::nullopt};
    if (r.status == "alt_path") return {DUPLICATE, "Parallel copy of a storyline you already did.", std::nullopt};
    if (r.status == "active") return {NOW, "In your mission log now.", std::nullopt};
    if (r.status == "available") return available(r);
    if (r.status == "locked") return parent_rule(r);
    return special_rule(r);
  }

  // Pickup text wins over system labels. With neither a pickup text nor a pickup system the
  // mission counts as GONE. A level equal to the Ops level is already open: at Ops 24 a level 24
  // mission is NOW, a level 25 one LATER.
  Resolution available(const Row& r) {
    const MissionFacts* f = facts_->find(r.id);
    const auto text = pickup_text(snap_.cat(), *points_, r.id);
    if (!text && !(f && f->has_pickup_systems))
      return {GONE,
              "Follows a story choice you didn't pick (another branch or faction). The game won't offer it now.",
              std::nullopt};
    std::string where = text ? *text : where_in_system(r.id);
    if (r.level <= ops_) return {NOW, std::move(where), std::nullopt};
    return {LATER, fmt::format("Opens at Ops {}. ", r.level) + where, std::nullopt};
  }

  // Where to accept a mission that no planet names: the first labelled pickup system.
  std::string where_in_system(int64_t mid) const {
    if (const Json* item = snap_.cat().missions.find(mid))
      if (const Json& ps = field(*item, "pickup_systems"); ps.is_array())
        for (const Json& sid : ps)
          if (const Json label = system_label(snap_.cat(), sid); label.is_object()) {
            const Json& level = label["level"];
            return fmt::format("Warp to {} (system level {}) and tap the mission marker to accept it.",
                               label["name"].get<std::string>(), level.is_null() ? std::string("?") : value_text(level));
          }
    return "Should already be in your mission log; open Missions in game.";
  }

  // What the game's hidden requirements say, when the mission has one it has not met.
  std::string gate_text(const Row& r) const {
    // An empty result means there is no gate to name, and parent_rule relies on that. With names A
    // and B and no notes the text is "The game requires A or B first.", the blank left by the
    // missing notes being trimmed.
    if (!r.gated) return "";
    auto g = gates_->find(r.id);
    if (g == gates_->end() || !g->second.is_array() || g->second.empty()) return "";
    std::vector<std::string> names, notes;
    for (const Json& entry : g->second) {
      if (const Json& name = field(entry, "name"); name.is_string()) add_distinct(names, name.get<std::string>());
      if (const Json& note = field(entry, "note"); note.is_string() && !note.get_ref<const std::string&>().empty())
        add_distinct(notes, note.get<std::string>());
    }
    return text::trim(fmt::format("The game requires {} first. {}", text::join(names, " or "), text::join(notes, " ")));
  }

  Resolution parent_rule(const Row& r) {
    struct Candidate {
      Bucket bucket;
      std::optional<int64_t> blocker;
    };
    std::optional<Candidate> best;
    for (int64_t parent : r.parents) {
      const Resolution& p = resolve(parent);
      // Done parents and parallel copies block nothing; if no other parent is left, only the gate
      // text can explain the lock.
      if (p.bucket == DONE || p.bucket == DUPLICATE) continue;
      // A parent that itself waits hands on its own blocker, so the player is pointed to the
      // mission at the start of the wait. Example: A is NOW, B follows A and C follows B: B's
      // blocker is A, and C gets A as well, not B.
      Candidate c{p.bucket, p.bucket == NEEDS_EARLIER && p.blocker ? p.blocker : std::optional<int64_t>(parent)};
      // The lower bucket value is the better prospect. The strict comparison keeps the first
      // parent on a tie, which is the lowest id.
      if (!best || c.bucket < best->bucket) best = c;
    }
    const std::string gate = gate_text(r);
    if (!best) return {UNKNOWN, gate.empty() ? "Locked behind missions we can't place." : gate, std::nullopt};
    // The gate text goes into the reason when the best parent is GONE or still open; with an
    // UNKNOWN one it is not used and the last return applies.
    if (!gate.empty() && best->bucket == GONE)
      return {GONE, gate + " You can't get that one anymore, so this is closed to you.", std::nullopt};
    if (!gate.empty() && still_open(best->bucket)) return {NEEDS_EARLIER, gate, best->blocker};
    if (still_open(best->bucket))
      return {NEEDS_EARLIER, "Unlocks after earlier missions in its storyline.", best->blocker};
    if (best->bucket == GONE) return {GONE, "Only follows missions you most likely can't get anymore.", std::nullopt};
    return {UNKNOWN, "Follows missions with no pickup point; depends on whether the game gives you those.",
            std::nullopt};
  }

  // Whether anything of the mission's storyline is done or in the log (detail files by chain; the
  // missions without a chain count as one storyline, as everywhere else).
  bool storyline_touched(int64_t chain) {
    if (auto it = touched_.find(chain); it != touched_.end()) return it->second;
    const IdSet& done = snap_.account->done;
    const IdSet& active = snap_.account->active;
    auto any = [&](int64_t id) { return done.count(id) || active.count(id); };
    bool out = false;
    if (chain != -1) {
      if (auto g = facts_->chain_groups.find(chain); g != facts_->chain_groups.end())
        out = std::any_of(g->second.begin(), g->second.end(), any);
    } else {
      for (const MissionFacts& m : facts_->missions)
        if (m.has_detail && m.chain == -1 && any(m.id)) {
          out = true;
          break;
        }
    }
    touched_.emplace(chain, out);
    return out;
  }

  Resolution special_rule(const Row& r) {
    // A Holodeck card comes before any trigger data, and its own level, when set, replaces the
    // row's. The wallet wording is used only once the level is reached.
    if (auto card = in_.cards.find(r.id); card != in_.cards.end()) {
      const int64_t level = card->second.level.value_or(r.level);
      if (level > ops_) return {LATER, fmt::format("Opens at Ops {}. ", level) + card->second.claim, std::nullopt};
      return {NOW, card->second.claim_with_wallet, std::nullopt};
    }
    // Triggers are keyed by mission name, not id, so missions sharing a name share the trigger.
    auto t_it = snap_.triggers->find(*r.name);
    const StorylineTrigger* t = t_it == snap_.triggers->end() ? nullptr : &t_it->second;
    // research_rule returns nothing for ops_level and after_mission, which are settled further
    // down, and for research without a verdict or text.
    if (t)
      if (auto found = research_rule(r, *t)) return std::move(*found);
    // The trigger kinds below apply to rows flagged story_start; the rest end here as UNKNOWN,
    // with a text that depends on whether the storyline has been touched.
    if (!r.story_start) {
      if (storyline_touched(r.chain))
        return {UNKNOWN,
                "Part of a storyline you've started, but the game hands this one out itself (no pickup planet).",
                std::nullopt};
      return {UNKNOWN,
              "Event, daily, bundle or other triggered mission with no pickup planet. Shows up only if the game "
              "gives it to you.",
              std::nullopt};
    }
    const std::optional<std::string> kind = t ? t->kind : std::nullopt;
    if (!kind || *kind == "unknown")
      return {UNKNOWN,
              "Storyline with no pickup planet and no published trigger. It may still come from an event or bundle.",
              std::nullopt};
    // An event gets this far only when research_rule found neither a verdict on `obtainable` nor
    // any text about it; otherwise it has already been answered.
    if (*kind == "event" || *kind == "retired")
      return {GONE, "Came from a limited-time event or Battle Pass. Only obtainable if that event runs again.",
              std::nullopt};
    if (*kind == "ops_level") {
      if (r.level <= ops_)
        return {UNKNOWN,
                fmt::format("Should have started by itself at Ops {} but never arrived for your account. Check the "
                            "Holodeck in game first (many older arcs can be claimed there with Pattern Buffers); "
                            "otherwise only Pellmoor support could grant it.",
                            r.level),
                std::nullopt};
      return {LATER, fmt::format("Should start by itself when you reach Ops {}, if the arc is still in the game.", r.level),
              std::nullopt};
    }
    if (*kind == "after_mission") return after_mission(t->after_mission);
    // `t` is non-null here: `kind` can only hold a value that came from it.
    return {UNKNOWN, t->how, std::nullopt};
  }

  Resolution after_mission(const std::string& prev) {
    static const std::vector<size_t> none;
    auto named = by_name_.find(prev);
    const std::vector<size_t>& rows = named == by_name_.end() ? none : named->second;
    // Several missions can share the name, so each row is looked at; one completed row settles the
    // matter before any buckets are compared.
    for (size_t i : rows)
      if (rows_[i].status == "completed")
        return {UNKNOWN, fmt::format("Should start after {}, which you've done, but it never appeared.", prev),
                std::nullopt};
    std::optional<int64_t> best_id;
    const Resolution* best = nullptr;
    for (size_t i : rows) {
      // Pointers to earlier answers stay good while further rows are resolved, because memo_
      // doesn't grow. On a tie the earlier list row is kept.
      const Resolution& res = resolve(rows_[i].id);
      if (!best || res.bucket < best->bucket) {
        best = &res;
        best_id = rows_[i].id;
      }
    }
    // The blocker of the best candidate is passed on as in parent_rule; a candidate without one is
    // itself the blocker.
    if (best && still_open(best->bucket))
      return {NEEDS_EARLIER, fmt::format("Starts by itself after you finish {}.", prev),
              best->blocker ? best->blocker : best_id};
    // With no row of that name `best` is null and the answer is UNKNOWN.
    return {best && best->bucket == GONE ? GONE : UNKNOWN, fmt::format("Starts after {}.", prev), std::nullopt};
  }

  // The community's research on how the storyline starts, when it settles the question.
  std::optional<Resolution> research_rule(const Row& r, const StorylineTrigger& t) {
    const std::string how = text::trim(t.how);
    std::string conf;
    if (t.confidence == "low" || t.confidence == "medium") conf = fmt::format(" ({} confidence)", *t.confidence);
    const std::string kind = t.kind.value_or("");
    if (kind == "internal") return Resolution{DUPLICATE, "Internal or test mission; not something players get.", std::nullopt};
    if (kind == "ops_level" || kind == "after_mission") return std::nullopt;
    if (t.obtainable == false || kind == "retired" || kind == "choice")
      return Resolution{GONE, how.empty() ? std::string("No longer obtainable.") : how, std::nullopt};
    const int64_t level = t.level.value_or(r.level);
    // special_rule has already looked for a card, so this mission had none when the Holodeck was
    // checked; with the level reached, the claim is then doubtful rather than NOW. Without a check
    // date it falls through to the claim below.
    if (kind == "holodeck" && !in_.holodeck_checked.empty() && level <= ops_)
      return Resolution{UNKNOWN,
                        fmt::format("Community sources say this is a Holodeck claim, but it wasn't in your Holodeck when "
                                    "you checked on {}. It may be retired or need something else first. ",
                                    in_.holodeck_checked) +
                            how,
                        std::nullopt};
    if (t.obtainable == true || kind == "holodeck") {
      // A battle pass arc gets the Holodeck's hint for its arc once the Holodeck cards are read.
      const std::string arc;
      if (level > ops_) return Resolution{LATER, fmt::format("Opens at Ops {}. ", level) + arc + how + conf, std::nullopt};
      return Resolution{NOW, arc + how + conf + (kind == "holodeck" ? broke_ : std::string()), std::nullopt};
    }
    if (!how.empty()) return Resolution{UNKNOWN, how + conf, std::nullopt};
    return std::nullopt;
  }

  const Snapshot& snap_;
  const CompletionInputs& in_;
  const std::vector<Row>& rows_;
  std::shared_ptr<const MissionCatalogFacts> facts_;
  std::shared_ptr<const PickupMap> points_;
  std::shared_ptr<const GateMap> gates_;
  const int64_t ops_;
  std::string broke_;  // the note for a Holodeck claim when no claim currency is held
  std::unordered_map<int64_t, size_t> index_;
  std::unordered_map<std::string, std::vector<size_t>> by_name_;  // list positions, in list order
  std::unordered_map<int64_t, bool> touched_;
  std::vector<uint8_t> state_;
  std::vector<Resolution> memo_;
};

// Level 1 or less last (placeholder levels), then level, then name.
bool before(int64_t la, const std::string& na, int64_t lb, const std::string& nb) {
  // Example: levels 1, 30 and 12 sort as 12, 30, 1.
  const bool a_low = la <= 1, b_low = lb <= 1;
  if (a_low != b_low) return !a_low;
  if (la != lb) return la < lb;
  return na < nb;
}

}  // namespace

CompletionInputs completion_inputs(const Snapshot& snap) {
  // The Holodeck's cards and wallet are filled here by that feature; until then they stay empty.
  return {};
}

Json _completion(const Snapshot& snap, const CompletionInputs& in) {
  // Held to the end of the function, because the rows point into its JSON.
  const auto list = mission_list(snap, 0, 3);
  const Json& list_rows = (*list)["missions"];
  const auto facts = mission_facts(snap.cat());

  std::vector<Row> rows;
  rows.reserve(list_rows.size());
  for (const Json& j : list_rows) {
    Row r;
    r.json = &j;
    r.id = j["id"].get<int64_t>();
    r.level = j["level"].get<int64_t>();
    r.chain = j["chain"].get<int64_t>();
    r.status = j["status"].get_ref<const std::string&>();
    r.name = &j["name"].get_ref<const std::string&>();
    r.gated = j["gated"].get<bool>();
    r.story_start = j["story_start"].get<bool>();
    r.parents = j["parents"].get<std::vector<int64_t>>();
    rows.push_back(std::move(r));
  }

  // Built only after `rows` is complete, because the resolver refers to it and the groups keep the
  // addresses of its elements.
  Resolver resolver(snap, in, rows);
  std::array<int64_t, BUCKETS> counts{};

  // Groups of one bucket, by storyline; a mission without one forms its own group.
  struct Group {
    // For a mission without a chain this holds the mission's own id, which is also what the
    // output's `chain` member then carries.
    int64_t chain;
    bool own;  // keyed by the mission's own id (no chain)
    std::string name;
    std::vector<std::pair<const Row*, const Resolution*>> rows;
  };
  std::array<std::vector<Group>, LISTED> groups;
  // Two maps per bucket keep a chain id and a mission id of the same number apart: chain 500 and
  // chainless mission 500 form two groups.
  std::array<std::unordered_map<int64_t, size_t>, LISTED> chain_slot, own_slot;

  for (const Row& r : rows) {
    const Resolution& res = resolver.resolve(r.id);
    ++counts[res.bucket];
    if (res.bucket == DONE || res.bucket == DUPLICATE) continue;
    const bool own = r.chain == -1;
    const int64_t key = own ? r.id : r.chain;
    auto& slots = own ? own_slot[res.bucket] : chain_slot[res.bucket];
    // The slot stores a position, not a pointer, since the vector moves its groups as it grows.
    // One storyline can have a group in several buckets.
    auto [slot, fresh] = slots.try_emplace(key, groups[res.bucket].size());
    if (fresh) {
      // The chain id is looked up as a mission id, so the group takes that mission's name; when it
      // isn't found, the first row met lends its own.
      const MissionFacts* named = own ? nullptr : facts->find(r.chain);
      groups[res.bucket].push_back(Group{key, own, named ? named->name : *r.name, {}});
    }
    groups[res.bucket][slot->second].rows.emplace_back(&r, &res);
  }

  const IdSet& done = snap.account->done;
  Json buckets = Json::object();
  for (size_t b = 0; b < LISTED; ++b) {
    std::vector<Group>& list_groups = groups[b];
    // The rows inside each group are sorted before the groups are, because the group order reads
    // the level of the first row.
    for (Group& g : list_groups)
      std::stable_sort(g.rows.begin(), g.rows.end(), [](const auto& x, const auto& y) {
        return before(x.first->level, *x.first->name, y.first->level, *y.first->name);
      });
    std::stable_sort(list_groups.begin(), list_groups.end(), [](const Group& x, const Group& y) {
      return before(x.rows.front().first->level, x.name, y.rows.front().first->level, y.name);
    });
    Json out = Json::array();
    for (const Group& g : list_groups) {
      // Progress covers the whole storyline, not this bucket's share: a chain of 10 with 4 done
      // and 3 rows here shows 3 missions, done 4, total 10. A chainless group keeps done 0.
      int64_t chain_done = 0, total = static_cast<int64_t>(g.rows.size());
      if (!g.own)
        if (auto members = facts->chain_groups.find(g.chain); members != facts->chain_groups.end()) {
          total = static_cast<int64_t>(members->second.size());
          chain_done = std::count_if(members->second.begin(), members->second.end(),
                                     [&](int64_t id) { return done.count(id) != 0; });
        }
      Json missions = Json::array();
      for (const auto& [r, res] : g.rows) {
        const Json& j = *r->json;
        Json m = json::object_with_room(7);
        json::append_member(m, "id", r->id);
        json::append_member(m, "name", *r->name);
        json::append_member(m, "level", r->level);
        json::append_member(m, "faction", json::field(j, "faction"));
        json::append_member(m, "colour", json::field(j, "colour"));
        json::append_member(m, "reason", res->reason);
        if (res->blocker)
          if (const Row* first = resolver.row(*res->blocker))
            json::append_member(m, "first", Json{{"id", first->id}, {"name", *first->name}, {"level", first->level}});
        missions.push_back(std::move(m));
      }
      Json group = json::object_with_room(6);
      json::append_member(group, "chain", g.chain);
      json::append_member(group, "name", g.name);
      json::append_member(group, "missions", std::move(missions));
      json::append_member(group, "level", g.rows.front().first->level);
      json::append_member(group, "done", chain_done);
      json::append_member(group, "total", total);
      out.push_back(std::move(group));
    }
    buckets[std::string(BUCKET_NAME[b])] = std::move(out);
  }

  Json count_json = Json::object();
  // Counts cover the unlisted buckets too but leave out zeros, whereas `buckets` has a key for
  // each listed bucket even when it is empty.
  for (size_t b = 0; b < BUCKETS; ++b)
    if (counts[b]) count_json[std::string(BUCKET_NAME[b])] = counts[b];
  // UNKNOWN, GONE and parallel copies don't count towards the total, so the percentage can reach
  // 100 while some of them remain.
  const int64_t achievable = counts[DONE] + counts[NOW] + counts[LATER] + counts[NEEDS_EARLIER];
  // One decimal, halves rounded up, in whole numbers so no binary fraction tips a half either way.
  const int64_t tenths = achievable ? (2000 * counts[DONE] + achievable) / (2 * achievable) : 0;

  Json out = Json::object();
  out["ops"] = snap.account->ops;
  out["counts"] = std::move(count_json);
  out["achievable"] = achievable;
  // Example: 1 done of 16 is 6.25 percent; (2000 + 16) / 32 gives 63 tenths, shown as 6.3. With
  // nothing achievable the division is skipped and the result is 0.
  out["pct"] = static_cast<double>(tenths) / 10.0;
  out["buckets"] = std::move(buckets);
  return out;
}

std::shared_ptr<const Json> completion(const Snapshot& snap) {
  static ViewCache<Json> cache;
  return cache.get(memo_key(snap), [&] { return _completion(snap, completion_inputs(snap)); });
}

}  // namespace quenlow::data
