// The officers view: one row per catalog officer, sorted, with the counts, and its cache.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/account.h"
#include "model/names.h"
#include "model/tables.h"
#include "views/missions/missions.h"
#include "views/officers/officers.h"
#include "views/view_cache.h"

namespace quenlow::data {

using json::field;

namespace {

// All zeros stands for an officer the account has no record of, so a lookup that finds nothing can
// use a default Holding.
struct Holding {
  int64_t rank = 0, level = 0, shards = 0;
};

// Filled by position with a braced list in _officers, so the order of these fields must match that
// list.
struct ShardMission {
  int64_t id = 0, amount = 0, level = 0;
  std::string name;
  std::string status;
};

// The position in the list is the sort key: "active" gives 0, "completed" gives 5, and a status
// not listed gives 6 and so sorts last.
int status_order(std::string_view status) {
  static constexpr std::string_view order[] = {"active", "available", "special", "locked", "alt_path", "completed"};
  for (int i = 0; i < 6; ++i)
    if (order[i] == status) return i;
  return 6;
}

// A whole number when the value is one, else the value; 0 for anything that isn't a number.
Json number_json(const Json& value) {
  if (!value.is_number()) return 0;
  if (auto whole = as_int(value)) return *whole;
  return value;
}

// Below 9e15 a double with no fraction converts exactly to int64_t, so 250.0 is written as 250.
// Fractions, huge values and non-finite ones stay doubles.
Json amount_json(double amount) {
  if (std::floor(amount) == amount && std::fabs(amount) < 9e15) return static_cast<int64_t>(amount);
  return amount;
}

double number_or(const Json& value, double fallback) { return value.is_number() ? value.get<double>() : fallback; }

// The label of a table code, or `fallback` when the value is no whole number the table knows.
template <typename Table>
std::string label(const Table& table, const Json& value, std::string_view fallback) {
  // The value may be the bare code or an object that carries it under "id"; both forms end in the
  // same table lookup.
  const Json& code = value.is_object() ? field(value, "id") : value;
  const auto id = as_int(code);
  return std::string(id ? table.get(*id, fallback) : fallback);
}

Json optional_number(const Json& value) { return value.is_number() ? value : Json(nullptr); }

// The ability from the detail file when it has one, else from the summary.
const Json& pick_ability(const Json* detail, const Json& summary, const char* key) {
  // A null or absent ability in the detail file falls through to the summary. The result is a
  // reference, not a copy, so the catalog item and the detail map must outlive its use.
  if (detail) {
    const Json& own = field(*detail, key);
    if (!own.is_null()) return own;
  }
  return field(summary, key);
}

// Null when the ability is no object, has no usable loca_id or has no texts. Otherwise the pointer
// leads into `texts`, which must stay alive while it is used.
const AbilityText* texts_for(const AbilityTexts& texts, const Json& ability) {
  if (!ability.is_object()) return nullptr;
  const std::string loca = id_text(field(ability, "loca_id"));
  auto it = loca.empty() ? texts.end() : texts.find(loca);
  return it == texts.end() ? nullptr : &it->second;
}

// The sort keys sit beside the finished JSON so the comparator needn't look them up in it.
struct Row {
  Json json;
  bool owned = false;
  int64_t rank = 0, level = 0, rarity = 0;
  std::string name;
};

}  // namespace

// Works in three passes: index the account's records and the missions by id, build one row per
// catalog officer from those indexes, then sort the rows and derive the counts, suggestions, crews
// and credits from the sorted list.
Json _officers(const Snapshot& snap) {
  const Catalog& cat = snap.cat();
  const Json& state = *snap.state;
  const auto details = _officer_details(cat);
  const auto texts = _officer_ability_text(cat);
  const auto sources = _shard_sources(cat);
  const auto missions = mission_list(snap);

  std::unordered_map<int64_t, Holding> held;
  each_record(state, "officer", [&](const Json& r) {
    const auto oid = as_int(field(r, "oid"));
    if (!oid) return;
    // A record without a whole-number oid is skipped, and a later record with the same oid
    // replaces the earlier one.
    held[*oid] = {as_int(field(r, "rank")).value_or(0), as_int(field(r, "level")).value_or(0),
                  as_int(field(r, "shard_count")).value_or(0)};
  });
  std::unordered_map<int64_t, double> amounts;
  each_record(state, "resource", [&](const Json& r) {
    if (auto rid = as_int(field(r, "rid"))) amounts[*rid] = number_or(field(r, "amount"), 0);
  });

  // The missions that give each officer's shards, in catalog order.
  std::unordered_map<int64_t, const Json*> mission_rows;
  // The map stores pointers into *missions, so that object has to outlive it. emplace keeps the
  // first row when an id repeats.
  for (const Json& m : (*missions)["missions"]) mission_rows.emplace(m["id"].get<int64_t>(), &m);
  std::unordered_map<int64_t, std::vector<ShardMission>> shard_missions;
  for (const Json& m : cat.missions) {
    const Json& rewards = field(m, "total_rewards");
    if (!rewards.is_array()) continue;
    const auto mid = as_int(field(m, "id"));
    auto row = mid ? mission_rows.find(*mid) : mission_rows.end();
    // A mission without an id, or one the missions view has no row for, is left out, since its
    // level, name and status come from that row.
    if (row == mission_rows.end()) continue;
    for (const Json& r : rewards) {
      // A reward whose type is missing or no whole number compares unequal to 11 too, so it is
      // skipped here.
      if (as_int(field(r, "type")) != 11) continue;
      const Json& amount = field(r, "amount");
      const auto officer = as_int(field(r, "resource_id"));
      if (!officer || !amount.is_number() || amount.get<double>() <= 0) continue;
      const Json& mrow = *row->second;
      // The cast drops any fraction, so an amount of 2.5 is stored as 2.
      shard_missions[*officer].push_back({*mid, static_cast<int64_t>(amount.get<double>()),
                                          as_int(mrow["level"]).value_or(0), mrow["name"].get<std::string>(),
                                          mrow["status"].get<std::string>()});
    }
  }

  std::vector<Row> rows;
  rows.reserve(cat.officers.size());
  for (const Json& item : cat.officers) {
    const int64_t id = *as_int(item["id"]);
    auto found = details->find(id);
    const Json* detail = found == details->end() ? nullptr : &found->second;
    // A named null lets `ranks` bind by reference in both cases; a temporary here would make the
    // conditional copy the whole list.
    static const Json no_ranks;
    const Json& ranks = detail ? field(*detail, "ranks") : no_ranks;
    const int64_t rank_count = ranks.is_array() ? static_cast<int64_t>(ranks.size()) : 0;
    const Holding h = [&] {
      auto it = held.find(id);
      return it == held.end() ? Holding{} : it->second;
    }();
    const bool owned = h.rank >= 1;
    const int64_t max_rank = [&] {
      // A missing or zero max_rank falls back to the number of ranks in the detail file, which is
      // itself 0 without one.
      const int64_t given = as_int(field(item, "max_rank")).value_or(0);
      return given != 0 ? given : rank_count;
    }();
    const Json& rarity = field(item, "rarity");

    Row row;
    row.owned = owned;
    row.rank = h.rank;
    row.level = h.level;
    row.rarity = as_int(rarity).value_or(0);
    row.name = officer_name(cat, id);

    const Json& captain = pick_ability(detail, item, "captain_ability");
    const Json& ability = pick_ability(detail, item, "ability");
    const Json& below = pick_ability(detail, item, "below_decks_ability");
    const AbilityText *captain_texts = texts_for(*texts, captain), *ability_texts = texts_for(*texts, ability),
                      *below_texts = texts_for(*texts, below);
    // An officer not yet owned shows the values of rank 1.
    const int64_t at_rank = owned ? h.rank : 1;

    // Shard missions: by status, then level; the open ones listed, the completed ones counted.
    std::vector<ShardMission> list;
    if (auto it = shard_missions.find(id); it != shard_missions.end()) list = it->second;
    // The sort is stable, so missions equal in status and level keep catalog order.
    std::stable_sort(list.begin(), list.end(), [](const ShardMission& a, const ShardMission& b) {
      const int sa = status_order(a.status), sb = status_order(b.status);
      if (sa != sb) return sa < sb;
      return a.level < b.level;
    });
    Json open = Json::array();
    int64_t done = 0;
    for (const ShardMission& m : list) {
      if (m.status == "completed") ++done;
      // Skips instead of breaking at six, because completed missions sort after the open ones and
      // must still be counted: eight open and two completed give six listed and `done` 2.
      if (m.status == "completed" || m.status == "alt_path" || open.size() >= 6) continue;
      Json sm = json::object_with_room(5);
      json::append_member(sm, "id", m.id);
      json::append_member(sm, "name", m.name);
      json::append_member(sm, "amount", m.amount);
      json::append_member(sm, "status", m.status);
      json::append_member(sm, "level", m.level);
      open.push_back(std::move(sm));
    }

    // The next promotion, when the detail file lists the rank above.
    Json next = nullptr;
    bool promote_ready = false, shards_ready = false;
    // Entries count from zero, so the held rank is also the index of the next one. At rank 2 of 5,
    // ranks[2] describes rank 3 and ranks[1] holds the current level cap; at rank 5 the test fails
    // and `next` stays null. The rank_count test keeps the index inside the list when max_rank is
    // larger.
    if (h.rank >= 0 && h.rank < max_rank && h.rank < rank_count) {
      const Json& entry = ranks[static_cast<size_t>(h.rank)];
      const int64_t needed = as_int(field(entry, "shards_required")).value_or(0);
      // The index rank - 1 is valid only because owned means a rank of at least 1; an unowned
      // officer has no cap, so 0 is reported.
      const int64_t cap =
          owned ? as_int(field(ranks[static_cast<size_t>(h.rank - 1)], "max_level")).value_or(0) : 0;
      const bool at_cap = !owned || h.level >= cap;
      Json costs = Json::array();
      bool covered = true;
      if (const Json& list_costs = field(entry, "costs"); list_costs.is_array())
        for (const Json& c : list_costs) {
          const auto rid = as_int(field(c, "resource_id"));
          // A cost without a resource id is neither listed nor held against `covered`.
          if (!rid) continue;
          const auto have = amounts.find(*rid);
          const double have_v = have == amounts.end() ? 0 : have->second;
          Json cost = json::object_with_room(3);
          json::append_member(cost, "name", resource_name(cat, *rid));
          json::append_member(cost, "need", number_json(field(c, "amount")));
          json::append_member(cost, "have", amount_json(have_v));
          // One resource short is enough to clear this for good: 100 held against 150 needed makes
          // it false, whatever the later costs are. A need that is no number counts as 0.
          covered = covered && have_v >= number_or(field(c, "amount"), 0);
          costs.push_back(std::move(cost));
        }
      // Looks at shards alone, so it can be true while the level or the costs still block
      // promote_ready.
      shards_ready = h.shards >= needed;
      promote_ready = shards_ready && at_cap && covered;
      next = json::object_with_room(5);
      json::append_member(next, "rank", h.rank + 1);
      json::append_member(next, "shards_needed", needed);
      json::append_member(next, "level_cap", cap);
      json::append_member(next, "at_level_cap", at_cap);
      json::append_member(next, "costs", std::move(costs));
    }

    Json& j = row.json;
    // Room for the 23 members appended below; keep the number in step when adding or removing one.
    j = json::object_with_room(23);
    json::append_member(j, "id", id);
    json::append_member(j, "name", row.name);
    // The order matters: when two nicknames are used equally often, officer_aka takes the one
    // found first, so the captain text goes before the others.
    json::append_member(j, "aka", officer_aka(row.name, {captain_texts, ability_texts, below_texts}));
    json::append_member(j, "art", optional_number(field(item, "art_id")));
    json::append_member(j, "rarity", label(RARITY, rarity, "?"));
    json::append_member(j, "rarity_n", optional_number(rarity));
    json::append_member(j, "class", label(OFFICER_CLASS, field(item, "class"), "?"));
    json::append_member(j, "faction", label(FACTIONS, field(item, "faction"), "Neutral"));
    json::append_member(j, "synergy", optional_number(field(item, "synergy_id")));
    json::append_member(j, "rank", h.rank);
    json::append_member(j, "max_rank", max_rank);
    json::append_member(j, "level", h.level);
    json::append_member(j, "shards", h.shards);
    json::append_member(j, "owned", owned);
    json::append_member(j, "collecting", h.rank == 0 && h.shards > 0);
    json::append_member(j, "captain", _fmt_ability(captain, captain_texts, 1, true));
    json::append_member(j, "ability", _fmt_ability(ability, ability_texts, at_rank, false));
    json::append_member(j, "below_decks", _fmt_ability(below, below_texts, at_rank, false));
    json::append_member(j, "shard_missions", std::move(open));
    json::append_member(j, "shard_missions_done", done);
    json::append_member(j, "next", std::move(next));
    json::append_member(j, "promote_ready", promote_ready);
    json::append_member(j, "shards_ready", shards_ready);
    rows.push_back(std::move(row));
  }

  // Owned officers first, then higher rank, level and rarity, then name. The plans below take the
  // rows in this order, so sorting has to come before them.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.owned != b.owned) return a.owned;
    if (a.rank != b.rank) return a.rank > b.rank;
    if (a.level != b.level) return a.level > b.level;
    if (a.rarity != b.rarity) return a.rarity > b.rarity;
    return a.name < b.name;
  });

  Json list = Json::array();
  list.get_ref<Json::array_t&>().reserve(rows.size());
  int64_t owned = 0, collecting = 0, promote = 0, recruit = 0, shards = 0;
  for (Row& r : rows) {
    const Json& j = r.json;
    // The flags must be read before the push_back below moves the JSON out of the row; `j` refers
    // to that same object.
    const bool ready = j["shards_ready"].get<bool>();
    owned += r.owned;
    collecting += j["collecting"].get<bool>();
    promote += j["promote_ready"].get<bool>();
    // Ready shards count as a recruit for an unowned officer and under shards_ready for an owned
    // one, never both. promote_ready is tallied separately and can overlap with either.
    recruit += !r.owned && ready;
    shards += r.owned && ready;
    list.push_back(std::move(r.json));
  }
  Json counts = json::object_with_room(6);
  json::append_member(counts, "owned", owned);
  json::append_member(counts, "collecting", collecting);
  json::append_member(counts, "total", static_cast<int64_t>(list.size()));
  json::append_member(counts, "promote_ready", promote);
  json::append_member(counts, "recruit_ready", recruit);
  json::append_member(counts, "shards_ready", shards);

  // These three read `list`, so they have to run before it is moved into `out`.
  Json suggestions = officer_detail::suggestions(list);
  Json crews = officer_detail::crews(list);
  Json credits = promo_credits(list, *details, amounts, cat, *sources);
  Json out = json::object_with_room(5);
  json::append_member(out, "officers", std::move(list));
  json::append_member(out, "counts", std::move(counts));
  json::append_member(out, "suggestions", std::move(suggestions));
  json::append_member(out, "crews", std::move(crews));
  json::append_member(out, "credits", std::move(credits));
  return out;
}

std::shared_ptr<const Json> officers(const Snapshot& snap) {
  // A function-local static, so all calls share one cache and it is set up on the first call. The
  // builder is passed as a lambda, which leaves it to the cache whether _officers runs.
  static ViewCache<Json> cache;
  return cache.get(memo_key(snap, "officers"), [&] { return _officers(snap); });
}

}  // namespace quenlow::data
