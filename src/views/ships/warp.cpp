// Warp range per ship, the fleet's longest ranges and the advice built from them.
#include "views/ships/warp.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "model/account.h"
#include "model/names.h"
#include "util/numbers.h"
#include "util/text.h"
#include "views/ships/ships.h"
#include "views/ships/warp_internal.h"
#include "views/view_cache.h"

namespace quenlow::warp {

using data::as_int;
using data::Snapshot;
using json::field;

namespace {

using Levels = std::unordered_map<int64_t, int64_t>;

// Whole values below 9e15 in size go out as integers, so 12.0 is written as 12 and 12.5 stays as
// it is. The bound keeps the cast within what a double holds exactly.
Json amount(double value) {
  if (std::floor(value) == value && std::fabs(value) < 9e15) return static_cast<int64_t>(value);
  return value;
}

std::string shown(double value) { return numbers::display(value); }

// Research id -> level, once per account state.
std::shared_ptr<const Levels> research_levels(const Snapshot& snap) {
  static data::ViewCache<Levels> cache;
  return cache.get(data::memo_key(snap, "warp_levels"), [&] {
    Levels out;
    data::each_record(*snap.state, "research", [&](const Json& r) {
      // A record without a whole-number `rid` is skipped, and one without a level counts as 0. If
      // an id appears twice, the later record wins.
      if (auto rid = as_int(field(r, "rid"))) out[*rid] = as_int(field(r, "level")).value_or(0);
    });
    return out;
  });
}

// What compute hands on: `base` from the engine, `bonus` as the sum of research values in force,
// the research rows sorted best first, and the nearest better tier or null. tip_from relies on
// that sorting.
struct Breakdown {
  double base = 0, bonus = 0;
  Json research = Json::array();
  Json next_tier = nullptr;
};

// The one place where a range is worked out; ship_warp, fleet and raise_tip all go through it.
// Missing fields fall back to tier 1 and hull 0. The result isn't cached here, though the research
// levels it reads are.
Breakdown compute(const Snapshot& snap, const Json& record) {
  const data::Catalog& cat = snap.cat();
  const int64_t tier = as_int(field(record, "tier")).value_or(1);
  std::unordered_set<int64_t> installed;
  if (const Json& parts = field(record, "components"); parts.is_array())
    for (const Json& p : parts)
      if (auto id = as_int(p); id && *id > 0) installed.insert(*id);
  const int64_t hull = as_int(field(record, "hull_id")).value_or(0);
  const auto engines = detail::hull_warp(cat, hull);

  Breakdown b;
  b.base = detail::engine_range(*engines, tier, installed);

  const Json* summary = cat.ships.find(hull);
  static const Json no_summary = Json::object();
  // Lower-cased for the substring test below, so a research entry's `faction` must be in lower
  // case to match. A hull the catalog doesn't list is labelled from an empty summary and counts as
  // "neutral".
  const std::string faction = text::lower(data::ship_faction(summary ? *summary : no_summary));
  const auto levels = research_levels(snap);
  struct Row {
    Json json;
    bool has_next;
    double gain;
  };
  std::vector<Row> rows;
  for (const auto& r : *detail::warp_research(cat)) {
    const bool applies = r.scope == "all" || (r.scope == "ship" && r.hull == hull) ||
                         (r.scope == "faction" && faction.find(r.faction) != std::string::npos);
    if (!applies) continue;
    const auto found = levels->find(r.rid);
    const int64_t level = found == levels->end() ? 0 : found->second;
    const auto count = static_cast<int64_t>(r.values.size());
    // values[level - 1] is the bonus in force and values[level] the one after it. With values 1,
    // 2, 4 and a maximum of 3, level 1 gives now 1, next 2 and gain 1; level 0 gives now 0 and
    // next 1; level 3 gives now 4 and no next.
    const double now = level >= 1 && level <= count ? r.values[static_cast<size_t>(level - 1)] : 0.0;
    std::optional<double> next;
    // A next level counts only if it raises the range. One with the same value leaves `next` null
    // and the gain at 0, so it is never suggested.
    if (level >= 0 && level < r.max && level < count && r.values[static_cast<size_t>(level)] > now)
      next = r.values[static_cast<size_t>(level)];
    const double gain = next ? *next - now : 0.0;
    // The values are totals per level, not steps, so just the current one is added for each
    // project.
    b.bonus += now;
    Json row = Json::object();
    row["rid"] = r.rid;
    row["name"] = r.name;
    row["level"] = level;
    row["max"] = r.max;
    row["now"] = amount(now);
    row["next"] = next ? amount(*next) : Json(nullptr);
    row["gain"] = amount(gain);
    row["consumes"] = r.consumes;
    row["scope"] = r.scope;
    rows.push_back({std::move(row), next.has_value(), gain});
  }
  // Projects that can still add range come first, largest gain first. Equal gains keep the order
  // of the research list.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& c) {
    if (a.has_next != c.has_next) return a.has_next;
    return a.gain > c.gain;
  });
  for (Row& r : rows) b.research.push_back(std::move(r.json));

  // Takes the first later entry whose range beats the present base, passing over tiers that add
  // nothing. At tier 2 with base 10, a tier 3 range of 10 is skipped and a tier 4 range of 14
  // gives tier 4 with gain 4. Research is left out of the comparison.
  for (const auto& [t, range] : engines->tier_engines)
    if (t > tier && range > b.base) {
      b.next_tier = Json{{"tier", t}, {"warp", amount(range)}, {"gain", amount(range - b.base)}};
      break;
    }
  return b;
}

// Offers the tier-up and at most two research projects, joined by "or", as in "tier it up to 4
// (+4) or research A (+3)". The rows arrive best first, so the two taken have the largest gains.
// With nothing to offer the text is empty, which mining_reach_tip tests for.
std::string tip_from(const Breakdown& b) {
  std::vector<std::string> parts;
  if (b.next_tier.is_object())
    parts.push_back(fmt::format("tier it up to {} (+{})", numbers::display(b.next_tier["tier"]),
                                numbers::display(b.next_tier["gain"])));
  int taken = 0;
  for (const Json& row : b.research) {
    if (taken == 2) break;
    if (!(row["gain"].get<double>() > 0)) continue;
    ++taken;
    parts.push_back(fmt::format("research {} (+{}{})", row["name"].get<std::string>(), numbers::display(row["gain"]),
                                row["consumes"].get<bool>() ? ", uses a Warp Particle" : ""));
  }
  return text::join(parts, " or ");
}

// The account's ships that have a range, in record order, once per catalog and account state.
struct Ranged {
  std::string psid, name, nice;
  double total = 0;
  bool survey = false;
};
using Fleet = std::vector<Ranged>;

// Shared by best, miner and mining_reach_tip, so compute runs over the whole fleet once per key.
// Callers must hold the returned pointer while they use the Ranged pointers that longest gives
// them.
std::shared_ptr<const Fleet> fleet(const Snapshot& snap) {
  static data::ViewCache<Fleet> cache;
  return cache.get(data::memo_key(snap, "warp_fleet"), [&] {
    Fleet out;
    data::each_record(*snap.state, "ship", [&](const Json& record) {
      const Breakdown b = compute(snap, record);
      const double total = b.base + b.bonus;
      // Tests the sum, so a ship whose engine gives 0 still counts if research gives it a bonus. A
      // ship left out here can't be named in any tip.
      if (!(total != 0)) return;
      const int64_t hull = as_int(field(record, "hull_id")).value_or(0);
      Ranged r;
      r.psid = data::id_text(field(record, "psid"));
      r.name = data::ship_name(snap.cat(), hull);
      r.nice = nice(r.name);
      r.total = total;
      r.survey = detail::hull_warp(snap.cat(), hull)->hull_type == 1;
      out.push_back(std::move(r));
    });
    return out;
  });
}

// The first ship of the largest total among those `keep` accepts.
const Ranged* longest(const Fleet& ships, bool survey_only) {
  // The strict comparison keeps the earlier ship on a tie. The result points into `ships`, or is
  // null when the list is empty or has no survey ship where one is asked for.
  const Ranged* best = nullptr;
  for (const Ranged& r : ships)
    if ((!survey_only || r.survey) && (!best || r.total > best->total)) best = &r;
  return best;
}

// Takes the list by value because it sorts it. Names the three longest ranges at most, so a fourth
// ship is dropped without a mention.
std::string names(std::vector<const Ranged*> ships) {
  std::stable_sort(ships.begin(), ships.end(), [](const Ranged* a, const Ranged* b) { return a->total > b->total; });
  std::vector<std::string> parts;
  for (const Ranged* r : ships) {
    if (parts.size() == 3) break;
    parts.push_back(fmt::format("{} (warp {})", r->nice, shown(r->total)));
  }
  return text::join(parts, ", ");
}

}  // namespace

Json ship_warp(const Snapshot& snap, const Json& record) {
  Breakdown b = compute(snap, record);
  Json out = Json::object();
  out["base"] = amount(b.base);
  out["bonus"] = amount(b.bonus);
  // Must be read before the moves below only as far as the numbers go: `base` and `bonus` are
  // plain values, while `research` and `next_tier` are emptied into the result.
  out["total"] = amount(b.base + b.bonus);
  out["research"] = std::move(b.research);
  out["next_tier"] = std::move(b.next_tier);
  return out;
}

// Gives the name as stored, while miner gives the `nice` form, so a caller that shows this one has
// to case it.
Json best(const Snapshot& snap) {
  const auto ships = fleet(snap);
  const Ranged* top = longest(*ships, false);
  if (!top) return nullptr;
  return Json{{"warp", amount(top->total)}, {"ship", top->name}, {"psid", top->psid}};
}

Json miner(const Snapshot& snap) {
  const auto ships = fleet(snap);
  const Ranged* top = longest(*ships, true);
  if (!top) return nullptr;
  return Json{{"warp", amount(top->total)}, {"ship", top->nice}};
}

// Works from the account record, not the cached fleet, because the tip needs the full breakdown.
// The walk over the records isn't cut short; `found` makes the first match win and skips the work
// for the rest. An unknown psid gives an empty text.
std::string raise_tip(const Snapshot& snap, std::string_view psid) {
  std::string tip;
  bool found = false;
  data::each_record(*snap.state, "ship", [&](const Json& record) {
    if (found || data::id_text(field(record, "psid")) != psid) return;
    found = true;
    tip = tip_from(compute(snap, record));
  });
  return tip;
}

std::string nice(std::string_view name) {
  static const std::unordered_set<std::string_view> kept = {"II", "III", "IV", "ECS", "ISC", "ISS", "USS"};
  std::vector<std::string> words;
  size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && std::isspace(static_cast<unsigned char>(name[i]))) ++i;
    size_t end = i;
    while (end < name.size() && !std::isspace(static_cast<unsigned char>(name[end]))) ++end;
    if (end == i) break;
    std::string word(name.substr(i, end - i));
    // Listed words and words with a dot stay as they are; others keep their first character and
    // have the rest lower-cased. "USS FRANKLIN II" becomes "USS Franklin II". Runs of spaces
    // shrink to one, since the words are joined again.
    if (!kept.count(word) && word.find('.') == std::string::npos) word = word.substr(0, 1) + text::lower(word.substr(1));
    words.push_back(std::move(word));
    i = end;
  }
  return text::join(words, " ");
}

// Tries three answers in turn: survey ships that reach the range, then any ships that do, then how
// to raise the longest range. No value comes back when no ship has a range at all, which also
// ensures that `top` further down isn't null.
std::optional<std::string> mining_reach_tip(const Snapshot& snap, double need) {
  const auto ships = fleet(snap);
  if (ships->empty()) return std::nullopt;
  const std::string n = shown(need);
  std::vector<const Ranged*> survey_reach, any_reach;
  // Reaching exactly `need` is enough. The two lists hold pointers into `ships`, which stays alive
  // until the return.
  for (const Ranged& r : *ships)
    if (r.total >= need) {
      any_reach.push_back(&r);
      if (r.survey) survey_reach.push_back(&r);
    }
  if (!survey_reach.empty())
    return fmt::format("This mission needs warp {}. Survey ships that reach it: {}.", n, names(survey_reach));
  if (!any_reach.empty()) {
    // No survey ship reaches the range at this point, so the longest of them is quoted as the
    // limit, or the text says there is none.
    const Ranged* top_survey = longest(*ships, true);
    const std::string top = top_survey ? fmt::format("your survey ships reach warp {} at most ({})",
                                                     shown(top_survey->total), top_survey->nice)
                                       : "you have no survey ship";
    return fmt::format("This mission needs warp {} and {}. Any ship can mine, just more slowly, so send {}.", n, top,
                       names(any_reach));
  }
  const Ranged* top = longest(*ships, false);
  std::string text = fmt::format(
      "This mission needs warp {} and none of your ships reach it yet; your longest range is {} (warp {}).", n,
      top->nice, shown(top->total));
  if (const std::string tip = raise_tip(snap, top->psid); !tip.empty()) text += " To raise it: " + tip + ".";
  return text;
}

}  // namespace quenlow::warp
