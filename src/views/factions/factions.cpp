/*
 * Builds one row per faction from the account's resource records, the progress history and the
 * mission list. The catalog's resource table turns each record's resource id into a faction and a
 * kind of holding, and mission rows looked up by id give catalog missions their status and level.
 * For each faction met, the rep readings yield the day and week changes, the day change can add a
 * warning, and the missions rewarding its rep are ranked, deduplicated and cut to a short list.
 * Sorting comes last, so record order only breaks ties.
 */
#include "views/factions/factions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "model/catalog_files.h"
#include "model/names.h"
#include "model/tables.h"
#include "util/numbers.h"
#include "views/history/history.h"
#include "views/missions/missions.h"

namespace quenlow::data {

using json::field;

namespace {

constexpr int64_t kDay = 86400, kWeek = 604800, kHistoryDays = 31;
constexpr size_t kSeries = 120, kRaise = 6;

// Empty means no record was met, which differs from a recorded 0: a faction with a rep record of 0
// still gets a row, one with only zero balances doesn't.
struct Holding {
  std::optional<int64_t> rep, credits, tokens, elite;
};

// Clamps before the cast, because converting a double outside the int64 range is undefined; 9e18
// lies just inside it. Fractions are cut toward zero (2.9 gives 2), and anything not a finite
// number counts as 0.
int64_t whole(const Json& value) {
  if (!value.is_number()) return 0;
  const double v = value.get<double>();
  if (!std::isfinite(v)) return 0;
  return static_cast<int64_t>(std::clamp(v, -9e18, 9e18));
}

// The first faction_info text that names the faction as a whole word ("Karvan," doesn't count).
std::map<std::string, std::string> infos(const Catalog& cat, const std::vector<std::string>& names) {
  std::map<std::string, std::string> out;
  std::vector<std::string> texts;
  try {
    if (const auto table = read_catalog_json(cat, "translations/factions.json"); table && table->is_array())
      for (const Json& e : *table)
        if (field(e, "key") == "faction_info" && field(e, "text").is_string()) texts.push_back(e["text"].get<std::string>());
  } catch (const std::exception&) {
    // An unreadable translation file only costs the hint: with an empty map each row's `info`
    // becomes null.
    return out;
  }
  for (const std::string& name : names)
    for (const std::string& text : texts)
      if ((" " + text + " ").find(" " + name + " ") != std::string::npos) {
        out.emplace(name, text);
        break;
      }
  return out;
}

// Lower ranks sort first. An unknown status gets 9, which the filter on ranks above 3 then drops
// from the missions that raise rep.
int status_rank(const std::string& status) {
  static const std::map<std::string, int> ranks = {{"active", 0}, {"available", 1}, {"special", 2}, {"locked", 3}};
  auto it = ranks.find(status);
  return it == ranks.end() ? 9 : it->second;
}

// Names outside the fixed order share 99, so among themselves they are sorted by rep.
size_t order_of(const std::string& name) {
  const auto it = std::find(FACTION_ORDER.begin(), FACTION_ORDER.end(), name);
  return it == FACTION_ORDER.end() ? 99 : static_cast<size_t>(it - FACTION_ORDER.begin());
}

}  // namespace

Json factions(const Snapshot& snap) {
  const Catalog& cat = snap.cat();
  const auto resources = faction_resources(cat);

  // Holdings, factions in the order their first record is met.
  std::vector<std::string> order;
  std::map<std::string, Holding> held;
  std::map<std::string, int64_t> rep_resource;  // faction -> its reputation resource id
  for (const auto& [rid, fk] : *resources)
    if (fk.second == "rep") rep_resource.emplace(fk.first, rid);
  each_record(*snap.state, "resource", [&](const Json& r) {
    const auto rid = as_int(field(r, "rid"));
    auto it = rid ? resources->find(*rid) : resources->end();
    if (it == resources->end()) return;
    const auto& [faction, kind] = it->second;
    // Must run before `held[faction]`, which creates the entry; afterwards the faction would
    // already count as met and never enter `order`.
    if (!held.count(faction)) order.push_back(faction);
    Holding& h = held[faction];
    const int64_t amount = whole(field(r, "amount"));
    if (kind == "rep") h.rep = amount;
    else if (kind == "credits") h.credits = amount;
    else if (kind == "tokens") h.tokens = amount;
    else h.elite = amount;
  });

  // The history of the last 31 days, oldest first.
  std::vector<const Json*> snaps;
  for (const Json& s : *snap.history) {
    const Json& t = field(s, "t");
    if (t.is_number() && t.get<double>() >= static_cast<double>(snap.now - kHistoryDays * kDay)) snaps.push_back(&s);
  }

  // `rows` points into this list, so `list` has to stay in scope as long as the rows are used.
  const auto list = mission_list(snap);
  std::map<int64_t, const Json*> rows;
  for (const Json& row : (*list)["missions"]) rows.emplace(row["id"].get<int64_t>(), &row);
  const auto names = faction_names(cat);
  const auto info = infos(cat, *names);
  const int64_t ops = snap.account->ops;

  struct Row {
    Json json;
    size_t order;
    int64_t rep;
  };
  std::vector<Row> out;
  for (const std::string& faction : order) {
    const Holding& h = held[faction];
    const bool any = (h.credits && *h.credits != 0) || (h.tokens && *h.tokens != 0) || (h.elite && *h.elite != 0);
    if (!h.rep && !any) continue;

    std::vector<std::pair<int64_t, int64_t>> series;
    for (const Json* s : snaps) {
      const Json& rep = field(field(*s, "rep"), faction.c_str());
      if (rep.is_number()) series.emplace_back(whole(field(*s, "t")), whole(rep));
    }
    // The base is the last reading at or before the start of the span; when history doesn't reach
    // back that far, the oldest reading stands in. With rep 1,000 now, 700 two days ago and 900
    // twelve hours ago, the day change is 300, and the week change is also 300, measured from the
    // 700. Readings must be oldest first for this to hold.
    auto change = [&](int64_t span) -> Json {
      if (!h.rep || series.empty()) return nullptr;
      std::optional<int64_t> base;
      for (const auto& [t, v] : series)
        if (t <= snap.now - span) base = v;
      return *h.rep - base.value_or(series.front().second);
    };
    const Json day = change(kDay), week = change(kWeek);

    Json warnings = Json::array();
    if (h.rep && *h.rep < 0) {
      int64_t offered = 0;
      for (const auto& [id, row] : rows)
        if ((*row)["faction"] == faction && (*row)["status"] == "available") ++offered;
      std::string text = fmt::format("Hostile ({} rep): {} ships may attack you in their space",
                                     numbers::thousands(*h.rep), faction);
      if (offered) text += fmt::format(", and {} of their missions may not be offered", offered);
      warnings.push_back(Json{{"level", "serious"}, {"kind", "hostile"}, {"text", text + "."}});
    }
    // `day` is null without a rep record or any reading, so the type is checked before the value
    // is read.
    if (day.is_number_integer() && day.get<int64_t>() < 0)
      warnings.push_back(Json{{"level", "warning"},
                              {"kind", "drop"},
                              {"text", fmt::format("Lost {} {} rep in the last day. Destroying their ships, or siding "
                                                   "against them in story choices, lowers it.",
                                                   numbers::thousands(-day.get<int64_t>()), faction)}});

    // Missions that raise it: doable now first, one per name.
    std::vector<Json> sources;
    if (auto rr = rep_resource.find(faction); rr != rep_resource.end())
      for (const Json& m : cat.missions) {
        const auto id = as_int(field(m, "id"));
        auto row = id ? rows.find(*id) : rows.end();
        if (row == rows.end() || status_rank((*row->second)["status"].get<std::string>()) > 3) continue;
        const Json& rewards = field(m, "total_rewards");
        if (!rewards.is_array()) continue;
        for (const Json& reward : rewards) {
          const int64_t amount = whole(field(reward, "amount"));
          if (as_int(field(reward, "resource_id")) != rr->second || amount <= 0) continue;
          const Json& r = *row->second;
          sources.push_back(Json{{"id", *id}, {"name", r["name"]}, {"amount", amount}, {"status", r["status"]},
                                 {"level", r["level"]}});
        }
      }
    // This order decides which entry survives the name check below: the best status wins, then the
    // largest amount.
    std::stable_sort(sources.begin(), sources.end(), [](const Json& a, const Json& b) {
      const int ra = status_rank(a["status"]), rb = status_rank(b["status"]);
      if (ra != rb) return ra < rb;
      return a["amount"].get<int64_t>() > b["amount"].get<int64_t>();
    });
    std::vector<Json> unique;
    for (Json& s : sources)
      if (std::none_of(unique.begin(), unique.end(), [&](const Json& u) { return u["name"] == s["name"]; }))
        unique.push_back(std::move(s));
    Json raise = Json::array();
    size_t doable = 0;
    for (const Json& s : unique) {
      // An active mission counts at any level, an available one up to three levels above ops: at
      // ops 20, level 23 is listed and level 24 is left for later.
      const bool now = s["status"] == "active" ||
                       (s["status"] == "available" && s["level"].is_number() && s["level"].get<int64_t>() <= ops + 3);
      if (!now) continue;
      // Counted even once the list is full, so `raise_later` holds just the missions not doable
      // now. With 10 unique missions, 8 of them doable, `raise` shows 6 and `raise_later` is 2.
      ++doable;
      if (raise.size() < kRaise) raise.push_back(s);
    }

    Json series_json = Json::array();
    // Keeps the newest readings: of 150, the first 30 are skipped. `history_since` still gives the
    // oldest of the full series.
    const size_t from = series.size() > kSeries ? series.size() - kSeries : 0;
    for (size_t i = from; i < series.size(); ++i) series_json.push_back(Json::array({series[i].first, series[i].second}));
    auto opt = [](const std::optional<int64_t>& v) { return v ? Json(*v) : Json(nullptr); };
    Json row = Json::object();
    row["name"] = faction;
    row["rep"] = opt(h.rep);
    row["points"] = opt(h.rep);
    row["credits"] = opt(h.credits);
    row["tokens"] = opt(h.tokens);
    row["elite"] = opt(h.elite);
    row["hostile"] = h.rep && *h.rep < 0;
    row["change_24h"] = day;
    row["change_7d"] = week;
    row["history_since"] = series.empty() ? Json(nullptr) : Json(series.front().first);
    row["series"] = std::move(series_json);
    row["warnings"] = std::move(warnings);
    auto i = info.find(faction);
    row["info"] = i == info.end() ? Json(nullptr) : Json(i->second);
    row["raise"] = std::move(raise);
    row["raise_later"] = static_cast<int64_t>(unique.size() - doable);
    out.push_back({std::move(row), order_of(faction), h.rep.value_or(0)});
  }
  // A faction without a rep record sorts as if its rep were 0, so it comes before hostile ones of
  // the same order.
  std::stable_sort(out.begin(), out.end(), [](const Row& a, const Row& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.rep > b.rep;
  });
  Json result = Json::array();
  for (Row& r : out) result.push_back(std::move(r.json));
  return result;
}

}  // namespace quenlow::data
