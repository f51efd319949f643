// What the officer rows add up to: suggestions per activity, the community crews and the plan for the
// faction credits that promotions use.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/names.h"
#include "model/tables.h"
#include "views/officers/officers.h"

namespace quenlow::data {

using json::field;

// crews() finds these officers by name, ignoring ASCII case, so a spelling that differs in any
// other way shows the officer as not found and the crew as incomplete. The order here is the order
// of the output.
const std::vector<CommunityCrew> COMMUNITY_CREWS = {
    {"Classic hostile grinder", "Hostiles (PvE)", {"Tamsin Verrow", "Orla Quennet", "Daxen Mirr"}},
    {"Hostile grinder (newer)", "Hostiles (PvE)", {"Ilse Varkov", "Reth Sandar", "Mavo Kell"}},
    {"Early-game hostiles", "Hostiles (PvE)", {"Pell Ardent", "Suni Tarrow", "Gorim Vast"}},
    {"Solo armadas", "Armadas", {"Kestra Vole", "Anwen Doss", "Brak Hollin"}},
};

namespace {

// Changes only A to Z and leaves other bytes alone, so UTF-8 sequences stay intact and the result
// doesn't depend on the locale.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Non-overlapping occurrences of `word` in `text`.
int64_t occurrences(std::string_view text, std::string_view word) {
  // An empty word would match at every position and advance by zero, so the loop below would never
  // end.
  if (word.empty()) return 0;
  int64_t n = 0;
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

std::string ability_text(const Json& row, const char* key) {
  const Json& a = row[key];
  return a.is_object() ? lower(a["text"].get_ref<const std::string&>()) : std::string();
}

// Whole amounts become JSON integers, so 250.0 is written as 250 while 2.5 stays a double. The
// limit of 9e15 lies just below 2^53, up to which a double holds every whole number exactly, and
// keeps the cast well inside int64_t.
Json amount_json(double amount) {
  if (std::floor(amount) == amount && std::fabs(amount) < 9e15) return static_cast<int64_t>(amount);
  return amount;
}

double number_or(const Json& value, double fallback) { return value.is_number() ? value.get<double>() : fallback; }

}  // namespace

namespace officer_detail {

// Ranks the owned officers for each activity by how often its keywords occur in their ability
// texts. The rows must outlive the call's work, because the records below point into them instead
// of copying.
Json suggestions(const Json& rows) {
  // The owned rows' lower-cased ability texts, computed once for every activity.
  struct Owned {
    const Json* row;
    std::string texts[3];
    std::string joined;
  };
  std::vector<Owned> owned;
  for (const Json& r : rows) {
    if (!r["owned"].get<bool>()) continue;
    static constexpr const char* kKeys[] = {"captain", "ability", "below_decks"};
    Owned o{&r, {}, {}};
    bool first = true;
    for (int s = 0; s < 3; ++s) {
      if (!r[kKeys[s]].is_object()) continue;
      o.texts[s] = ability_text(r, kKeys[s]);
      if (!first) o.joined += ' ';
      // The separating space keeps the last word of one text from fusing with the first word of
      // the next and forming a false match.
      o.joined += o.texts[s];
      first = false;
    }
    owned.push_back(std::move(o));
  }

  static constexpr const char* kSlots[] = {"Captain", "Officer", "Below decks"};
  Json out = Json::object();
  for (const auto& [activity, keywords] : ACTIVITIES) {
    struct Candidate {
      // Points into `owned`, which is complete by now; adding to that vector later could move its
      // elements and leave this dangling.
      const Owned* o;
      int64_t hits;
      double score;
    };
    std::vector<Candidate> candidates;
    for (const Owned& o : owned) {
      int64_t hits = 0;
      for (std::string_view k : keywords) hits += occurrences(o.joined, k);
      if (hits == 0) continue;
      const Json& r = *o.row;
      const double rarity = r["rarity_n"].is_number() ? r["rarity_n"].get<double>() : 0;
      // Keyword hits weigh most, then rank, with level and rarity as finer steps. Two hits, rank
      // 3, level 25 and rarity 4 give 20 + 15 + 5 + 4 = 44.
      const double score = static_cast<double>(hits) * 10 + r["rank"].get<double>() * 5 + r["level"].get<double>() / 5 + rarity;
      candidates.push_back({&o, hits, score});
    }
    // Equal scores keep the order of the rows. Sorting has to precede the cut to eight, or the
    // best candidates could be lost.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    if (candidates.size() > 8) candidates.resize(8);
    Json list = Json::array();
    for (const Candidate& c : candidates) {
      const Json& r = *c.o->row;
      Json slots = Json::array();
      // The hits were counted over the joined text, which no longer shows where a match came from,
      // so each ability is searched again to name its slot.
      for (int s = 0; s < 3; ++s)
        if (std::any_of(keywords.begin(), keywords.end(),
                        [&](std::string_view k) { return c.o->texts[s].find(k) != std::string::npos; }))
          slots.push_back(kSlots[s]);
      Json j = json::object_with_room(8);
      json::append_member(j, "id", r["id"]);
      json::append_member(j, "name", r["name"]);
      json::append_member(j, "rank", r["rank"]);
      json::append_member(j, "level", r["level"]);
      json::append_member(j, "rarity", r["rarity"]);
      // Slots are added in the order of kSlots, so Captain can only be in front. This has to be
      // read before the next line but one moves `slots` away.
      json::append_member(j, "as_captain", !slots.empty() && slots.front() == "Captain");
      json::append_member(j, "slots", std::move(slots));
      json::append_member(j, "score", c.score);
      list.push_back(std::move(j));
    }
    out[std::string(activity)] = std::move(list);
  }
  return out;
}

Json crews(const Json& rows) {
  std::unordered_map<std::string, const Json*> by_name;
  // When two rows share a name apart from case, the first one is kept.
  for (const Json& r : rows) by_name.try_emplace(lower(r["name"].get_ref<const std::string&>()), &r);
  Json out = Json::array();
  for (const CommunityCrew& crew : COMMUNITY_CREWS) {
    Json names = Json::array(), members = Json::array();
    bool complete = true;
    for (std::string_view name : crew.officers) {
      names.push_back(std::string(name));
      auto it = by_name.find(lower(name));
      const Json* r = it == by_name.end() ? nullptr : it->second;
      const bool owned = r && (*r)["owned"].get<bool>();
      // An officer without a row counts as not owned, so one unknown or missing member is enough
      // to make the crew incomplete.
      complete = complete && owned;
      Json m = json::object_with_room(6);
      json::append_member(m, "name", std::string(name));
      json::append_member(m, "found", r != nullptr);
      json::append_member(m, "owned", owned);
      json::append_member(m, "rank", r ? (*r)["rank"] : Json(nullptr));
      json::append_member(m, "shards", r ? (*r)["shards"] : Json(nullptr));
      json::append_member(m, "id", r ? (*r)["id"] : Json(nullptr));
      members.push_back(std::move(m));
    }
    Json j = json::object_with_room(5);
    json::append_member(j, "name", std::string(crew.name));
    json::append_member(j, "activity", std::string(crew.activity));
    json::append_member(j, "officers", std::move(names));
    json::append_member(j, "members", std::move(members));
    json::append_member(j, "complete", complete);
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace officer_detail

// Builds one plan per credit resource from the ranks still ahead of the owned officers. A plan
// holds at most one step per officer, while its total covers all the upcoming ranks, so the steps'
// credits need not add up to the total.
Json promo_credits(const Json& rows, const OfficerDetails& details, const std::unordered_map<int64_t, double>& amounts,
                   const Catalog& cat, const ShardSources& sources) {
  // The sort keys are kept beside the JSON, so ordering the steps doesn't have to read them back
  // out of it.
  struct Step {
    Json json;
    bool ready = false;
    double progress = 0, credits = 0;
  };
  struct Entry {
    int64_t id = 0;
    std::string name;
    double have = 0, total = 0;
    std::vector<Step> steps;
  };
  std::vector<Entry> entries;
  std::unordered_map<int64_t, size_t> entry_of;  // resource id -> index in entries
  std::unordered_map<int64_t, bool> is_credit;
  // A resource counts as a credit when its name contains "Credits". The answer is remembered per
  // id, with false as a placeholder until the name has been checked.
  auto credit = [&](int64_t rid) {
    auto [it, fresh] = is_credit.try_emplace(rid, false);
    if (fresh) it->second = resource_name(cat, rid).find("Credits") != std::string::npos;
    return it->second;
  };
  auto have_of = [&](int64_t rid) {
    auto it = amounts.find(rid);
    return it == amounts.end() ? 0.0 : it->second;
  };
  static const Json no_sources = Json::array();

  for (const Json& row : rows) {
    if (!row["owned"].get<bool>()) continue;
    const int64_t id = row["id"].get<int64_t>(), current = row["rank"].get<int64_t>();
    auto detail = details.find(id);
    if (detail == details.end()) continue;
    const Json& ranks = field(detail->second, "ranks");
    if (!ranks.is_array()) continue;
    std::unordered_set<int64_t> met;  // credit resources this officer already has a step for
    for (const Json& entry : ranks) {
      const auto rank = as_int(field(entry, "rank"));
      if (!rank || *rank <= current) continue;
      const Json& costs = field(entry, "costs");
      if (!costs.is_array()) continue;
      for (size_t ci = 0; ci < costs.size(); ++ci) {
        const auto rid = as_int(field(costs[ci], "resource_id"));
        // The insert must come last, so that only credit resources enter `met`. It lets just the
        // first listed upcoming rank make a step: at rank 2, with ranks 3, 4 and 5 all costing the
        // same credit, only rank 3 gets one.
        if (!rid || !credit(*rid) || !met.insert(*rid).second) continue;
        auto [slot, fresh] = entry_of.try_emplace(*rid, entries.size());
        // The map was given the old size as index, which is exactly where this push places the new
        // entry.
        if (fresh) entries.push_back({*rid, resource_name(cat, *rid), have_of(*rid), 0, {}});
        Json others = Json::array();
        for (size_t oi = 0; oi < costs.size(); ++oi) {
          const auto orid = as_int(field(costs[oi], "resource_id"));
          // Only the cost that made the step is left out, so a second kind of credit needed for
          // the same rank is listed among the others.
          if (oi == ci || !orid) continue;
          Json o = json::object_with_room(3);
          json::append_member(o, "name", resource_name(cat, *orid));
          json::append_member(o, "need", amount_json(number_or(field(costs[oi], "amount"), 0)));
          json::append_member(o, "have", amount_json(have_of(*orid)));
          others.push_back(std::move(o));
        }
        Json missions = Json::array();
        for (const Json& m : row["shard_missions"]) {
          if (missions.size() >= 3) break;
          if (m["status"] != "locked") missions.push_back(m);
        }
        auto source = sources.find(row["name"].get<std::string>());
        const double credits = number_or(field(costs[ci], "amount"), 0);
        const int64_t shards = row["shards"].get<int64_t>();
        const int64_t needed = as_int(field(entry, "shards_required")).value_or(0);
        const bool next_rank = *rank == current + 1;
        Step step;
        // The row's `promote_ready` is applied to the very next rank only; a step for a later rank
        // is never marked ready.
        step.ready = next_rank && row["promote_ready"].get<bool>();
        step.credits = credits;
        // The share of shards collected, capped at 1: 45 of 60 gives 0.75 and 90 of 60 gives 1. A
        // requirement of 0 is replaced by 1 to avoid dividing by zero.
        step.progress = std::min(1.0, static_cast<double>(shards) / static_cast<double>(needed == 0 ? 1 : needed));
        Json& j = step.json;
        j = json::object_with_room(15);
        json::append_member(j, "officer", id);
        json::append_member(j, "name", row["name"]);
        json::append_member(j, "aka", row["aka"]);
        json::append_member(j, "faction", row["faction"]);
        json::append_member(j, "from_rank", current);
        json::append_member(j, "rank", *rank);
        json::append_member(j, "credits", amount_json(credits));
        json::append_member(j, "shards", shards);
        json::append_member(j, "shards_needed", needed);
        json::append_member(j, "next_rank", next_rank);
        json::append_member(j, "ready", step.ready);
        json::append_member(j, "others", std::move(others));
        json::append_member(j, "missions", std::move(missions));
        json::append_member(j, "sources", source == sources.end() ? no_sources : source->second);
        entries[slot->second].steps.push_back(std::move(step));
      }
      // Every credit cost of an upcoming rank counts toward its plan's total.
      for (const Json& c : costs) {
        const auto rid = as_int(field(c, "resource_id"));
        if (!rid || !credit(*rid)) continue;
        // Unlike the steps, this is not limited by `met`. Ranks 3, 4 and 5 costing 100, 200 and
        // 300 add 600 to the total, though only rank 3 has a step.
        if (auto e = entry_of.find(*rid); e != entry_of.end()) entries[e->second].total += number_or(field(c, "amount"), 0);
      }
    }
  }

  struct Done {
    Json json;
    int64_t ready;
    double total;
  };
  std::vector<Done> done;
  for (Entry& e : entries) {
    // Steps that can be taken now come first, then those closest to their shard requirement, then
    // the cheaper ones.
    std::stable_sort(e.steps.begin(), e.steps.end(), [](const Step& a, const Step& b) {
      if (a.ready != b.ready) return a.ready;
      if (a.progress != b.progress) return a.progress > b.progress;
      return a.credits < b.credits;
    });
    double spend = 0;
    int64_t ready = 0;
    Json steps = Json::array();
    for (Step& s : e.steps) {
      if (s.ready) {
        // Only ready steps count toward `spend_now`, and the sum is not limited to what the player
        // holds.
        spend += s.credits;
        ++ready;
      }
      steps.push_back(std::move(s.json));
    }
    Json j = json::object_with_room(7);
    json::append_member(j, "id", e.id);
    json::append_member(j, "name", e.name);
    json::append_member(j, "have", amount_json(e.have));
    json::append_member(j, "steps", std::move(steps));
    json::append_member(j, "total", amount_json(e.total));
    json::append_member(j, "spend_now", amount_json(spend));
    json::append_member(j, "ready", ready);
    done.push_back({std::move(j), ready, e.total});
  }
  // The plan with the most ready promotions leads, and a larger total need decides between equals.
  std::stable_sort(done.begin(), done.end(), [](const Done& a, const Done& b) {
    if (a.ready != b.ready) return a.ready > b.ready;
    return a.total > b.total;
  });
  Json out = Json::array();
  for (Done& d : done) out.push_back(std::move(d.json));
  return out;
}

}  // namespace quenlow::data
