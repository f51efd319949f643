// The ships view: the account's ships with their next tier and warp range, the ships it could build, and
// its cache; plus the ship file loader and the faction label.
#include "views/ships/ships.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "model/account.h"
#include "model/catalog_files.h"
#include "model/catalog_memo.h"
#include "model/names.h"
#include "model/tables.h"
#include "util/text.h"
#include "views/guide/guide.h"
#include "views/missions/whats_next.h"
#include "views/ships/warp.h"
#include "views/station/station.h"
#include "views/view_cache.h"

namespace quenlow::data {

using json::field;

namespace {

// The order matters: state_rank uses a state's index here as its sort rank, and build_ships counts
// by the same list. The strings must match those catalog_row writes.
constexpr std::string_view kStates[] = {"blueprints_only", "needs_resources", "needs_buildings"};

// A static object, because callers bind const references to it when a ship has no summary, file or
// price, and those references must outlive the call.
const Json& empty_object() {
  static const Json empty = Json::object();
  return empty;
}

// Writes whole amounts as integers, so 1500.0 goes out as 1500 while 2.5 stays a double. The 9e15
// bound lies just under 2^53, up to which a double holds every whole number exactly; it also keeps
// infinities and huge values away from the integer cast.
Json amount(double value) {
  if (std::floor(value) == value && std::fabs(value) < 9e15) return static_cast<int64_t>(value);
  return value;
}

Json number_or_null(const Json& value) { return value.is_number() ? value : Json(nullptr); }

// A ship without a numeric grade counts as 0 and so sorts after those with a positive grade. The
// key itself must be present, since a const lookup can't add it; ship_fields sets it on both kinds
// of row.
double grade_of(const Json& row) {
  const Json& g = row["grade"];
  return g.is_number() ? g.get<double>() : 0.0;
}

// Parts without a price are left out of the next tier's part counts as well as its costs.
bool has_cost(const Json& component) {
  const Json& cost = field(component, "build_cost");
  return cost.is_array() && !cost.empty();
}

// The fields a ship row has whether the account owns the ship or not.
void ship_fields(Json& row, const Catalog& cat, int64_t hull, const Json& summary) {
  row["hull_id"] = hull;
  row["name"] = ship_name(cat, hull);
  row["art"] = number_or_null(field(summary, "art_id"));
  row["grade"] = number_or_null(field(summary, "grade"));
  row["rarity"] = number_or_null(field(summary, "rarity"));
  const auto type = as_int(field(summary, "hull_type"));
  row["type"] = std::string(type ? HULL_TYPES.get(*type, "?") : "?");
  row["faction"] = ship_faction(summary);
}

// The next tier of an owned ship, or null at the top tier or without the file's entry for it.
Json next_tier(const RequirementContext& ctx, const guide::GuideContext& help, const Json& detail, int64_t tier, int64_t max_tier,
               const std::unordered_set<int64_t>& fitted) {
  // `tiers` counts from 0 and ship tiers from 1, so tiers[tier] is the entry of the tier after the
  // current one: a ship at tier 2 reads tiers[2], which is tier 3. The bounds test below guards
  // that index.
  const Json& tiers = field(detail, "tiers");
  if (tier >= max_tier || tier < 0 || !tiers.is_array() || static_cast<size_t>(tier) >= tiers.size()) return nullptr;
  const Json& components = field(tiers[static_cast<size_t>(tier)], "components");
  int64_t total = 0, remaining = 0;
  // A vector searched in line, not a map, because the order in which resources first appear is the
  // order the costs are listed in. Two parts costing 300 and 200 of one resource become a single
  // sum of 500.
  std::vector<std::pair<int64_t, double>> sums;  // resource id -> amount, in the order first met
  if (components.is_array())
    for (const Json& c : components) {
      if (!has_cost(c)) continue;
      ++total;
      const auto id = as_int(field(c, "id"));
      // A fitted part counts in `total` but not in `remaining`, and its cost is skipped. With four
      // priced parts and one of them fitted, parts_done is 1 of 4 and the costs cover the other
      // three. A part without a whole-number id counts as not fitted.
      if (id && fitted.count(*id)) continue;
      ++remaining;
      for (const Json& cost : field(c, "build_cost")) {
        const auto rid = as_int(field(cost, "resource_id"));
        if (!rid) continue;
        const Json& need = field(cost, "amount");
        const double n = need.is_number() ? need.get<double>() : 0.0;
        auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == *rid; });
        if (it == sums.end()) sums.emplace_back(*rid, n);
        else it->second += n;
      }
    }

  std::vector<std::pair<bool, Json>> costs;  // (short, entry)
  for (const auto& [rid, need] : sums) {
    const double have = ctx.amount(rid);
    Json entry = Json::object();
    entry["name"] = resource_name(*ctx.c, rid);
    entry["need"] = amount(need);
    entry["have"] = amount(have);
    const bool is_short = have < need;
    if (is_short) {
      // Help is looked up for short resources only. A failure here costs the row its `how` key and
      // nothing else, because the entry is still added after the catch.
      try {
        const Json tips = field(guide::resource_help(help, rid, need), "tips");
        Json how = nullptr;
        if (tips.is_array())
          for (const Json& tip : tips)
            if (tip.is_string() && tip.get_ref<const std::string&>().rfind("You have", 0) != 0) {
              how = tip;
              break;
            }
        entry["how"] = std::move(how);
      } catch (const std::exception&) {
        // No tip for this cost; the rest of the view stands.
      }
    }
    costs.emplace_back(is_short, std::move(entry));
  }
  // Shortages come first. The sort must be stable to keep the order of first appearance within the
  // short and the covered costs.
  std::stable_sort(costs.begin(), costs.end(), [](const auto& a, const auto& b) { return a.first && !b.first; });
  Json list = Json::array();
  // Starts true, so a tier with nothing left to pay for is ready. One short resource is enough to
  // make it false.
  bool ready = true;
  for (auto& [is_short, entry] : costs) {
    ready = ready && !is_short;
    list.push_back(std::move(entry));
  }
  Json out = Json::object();
  out["tier"] = tier + 1;
  out["parts_done"] = total - remaining;
  out["parts_total"] = total;
  out["costs"] = std::move(list);
  out["ready"] = ready;
  return out;
}

// Builds one row from the account's record, the catalog summary and the ship's file. Either of the
// last two may be absent: the empty object then stands in, and the fields read from it fall back
// to null or a default.
Json owned_row(const Snapshot& snap, const RequirementContext& ctx, const guide::GuideContext& help, const ShipDetails& details,
               const Json& record) {
  const Catalog& cat = snap.cat();
  const int64_t hull = as_int(field(record, "hull_id")).value_or(0);
  const Json* found = cat.ships.find(hull);
  const Json& summary = found ? *found : empty_object();
  auto file = details.find(hull);
  const Json& detail = file == details.end() ? empty_object() : file->second;
  const int64_t tier = as_int(field(record, "tier")).value_or(1);
  // Part ids of zero or below are not taken as fitted parts, so they can't match a component in
  // next_tier.
  std::unordered_set<int64_t> fitted;
  if (const Json& parts = field(record, "components"); parts.is_array())
    for (const Json& p : parts)
      if (auto id = as_int(p); id && *id > 0) fitted.insert(*id);

  Json row = Json::object();
  row["psid"] = id_text(field(record, "psid"));
  ship_fields(row, cat, hull, summary);
  const Json& tiers = field(detail, "tiers");
  // The summary's figure wins over the number of tiers in the file. With neither it is 0, which
  // makes next_tier return null for any tier.
  const int64_t max_tier =
      as_int(field(summary, "max_tier")).value_or(tiers.is_array() ? static_cast<int64_t>(tiers.size()) : 0);
  row["tier"] = tier;
  row["max_tier"] = max_tier;
  row["level"] = as_int(field(record, "level")).value_or(1);
  row["max_level"] = number_or_null(field(summary, "max_level"));
  row["level_pct"] = number_or_null(field(record, "level_percentage"));
  row["battle"] = nullptr;
  // The range is worked out apart from the rest, so an exception there gives this ship a null
  // `warp` and the view still gets built.
  try {
    row["warp"] = warp::ship_warp(snap, record);
  } catch (const std::exception&) {
    row["warp"] = nullptr;
  }
  row["next"] = next_tier(ctx, help, detail, tier, max_tier, fitted);
  return row;
}

// Builds the row of a ship the account doesn't own. Requirements, store price and build cost are
// gathered separately, and the state is then chosen from the two flags they leave behind.
Json catalog_row(const Catalog& cat, const RequirementContext& ctx, const ShipDetails& details, const Json& summary, int64_t hull) {
  Json row = Json::object();
  ship_fields(row, cat, hull, summary);
  row["max_tier"] = number_or_null(field(summary, "max_tier"));

  Json requirements = Json::array();
  bool blocked = false;
  if (const Json& reqs = field(summary, "build_requirements"); reqs.is_array())
    for (const Json& r : reqs) {
      Json entry = ctx.req(r);
      // Only an explicit false blocks the ship; a null `met` leaves it unblocked.
      if (entry["met"] == false) blocked = true;
      requirements.push_back(std::move(entry));
    }

  Json store = nullptr;
  if (auto file = details.find(hull); file != details.end()) {
    const Json& prices = field(file->second, "blueprint_costs");
    // Only the first blueprint price is used. Without one, the empty object has no resource id and
    // `store` stays null.
    const Json& cost = prices.is_array() && !prices.empty() ? field(prices[0], "cost") : empty_object();
    if (auto rid = as_int(field(cost, "resource_id"))) {
      const Json& per = field(cost, "amount");
      store = Json{{"currency", resource_name(cat, *rid)},
                   {"per_blueprint", per.is_number() ? per : Json(0)},
                   {"have", amount(ctx.amount(*rid))}};
    }
  }

  Json build_cost = Json::array();
  bool short_of = false;
  if (const Json& costs = field(summary, "build_cost"); costs.is_array())
    for (const Json& c : costs) {
      const auto rid = as_int(field(c, "resource_id"));
      if (!rid) continue;
      const Json& need = field(c, "amount");
      const double n = need.is_number() ? need.get<double>() : 0.0;
      const double have = ctx.amount(*rid);
      short_of = short_of || have < n;
      build_cost.push_back(Json{{"name", resource_name(cat, *rid)}, {"need", amount(n)}, {"have", amount(have)}});
    }

  // The first obstacle wins: an unmet requirement hides a resource shortage in the state, though
  // both lists still show everything. "blueprints_only" means neither was found; the account's
  // blueprints are not looked at here.
  row["state"] = blocked ? "needs_buildings" : short_of ? "needs_resources" : "blueprints_only";
  row["requirements"] = std::move(requirements);
  row["blueprints_needed"] = as_int(field(summary, "blueprints_required")).value_or(0);
  row["store"] = std::move(store);
  row["build_cost"] = std::move(build_cost);
  return row;
}

// Lower ranks sort first, so ships held back by blueprints alone lead the list. A state outside
// kStates would get 3, the list's size, and sort last.
size_t state_rank(const Json& row) {
  for (size_t i = 0; i < std::size(kStates); ++i)
    if (row["state"] == kStates[i]) return i;
  return std::size(kStates);
}

// warp::best gives the ship's name as the catalog lookup returned it, so the casing is done here.
// Null when no ship has a range.
Json best_warp_row(const Snapshot& snap) {
  const Json best = warp::best(snap);
  if (!best.is_object()) return nullptr;
  return Json{{"warp", best["warp"]}, {"ship", text::title_case(best["ship"].get<std::string>())}};
}

// Counts the missions that carry a text `warp_note`, over five lists of the missions view. Each
// list is counted on its own, so a mission present in two of them counts twice. If that view
// throws, the count is 0 and the ships view still works.
int64_t out_of_range(const Snapshot& snap) {
  try {
    const auto view = whats_next(snap);
    int64_t n = 0;
    for (const char* list : {"missed", "stretch", "current", "upcoming", "holodeck"})
      if (const Json& rows = field(*view, list); rows.is_array())
        for (const Json& m : rows)
          if (const Json& note = field(m, "warp_note"); note.is_string()) ++n;
    return n;
  } catch (const std::exception&) {
    return 0;
  }
}

ShipDetails load_details(const Catalog& cat) { return read_detail_folder(cat, "ship"); }

}  // namespace

std::shared_ptr<const ShipDetails> ship_details(const Catalog& cat) {
  static CatalogMemo<ShipDetails> memo(load_details);
  return memo.get(cat);
}

// Accepts `faction` as a bare code or as an object holding `id`. A missing value is settled before
// the conversion to a number, so that it gives "Neutral" and not the "Other" of an unreadable or
// unlisted code.
std::string ship_faction(const Json& summary) {
  const Json& value = field(summary, "faction");
  const Json& code = value.is_object() ? field(value, "id") : value;
  if (code.is_null()) return "Neutral";
  const auto id = as_int(code);
  if (id && *id == -1) return "Neutral";
  if (id)
    if (const auto* name = FACTIONS.find(*id)) return std::string(*name);
  return "Other";
}

std::shared_ptr<const Json> ships(const Snapshot& snap) {
  static ViewCache<Json> cache;
  return cache.get(memo_key(snap, "ships"), [&] { return detail::build_ships(snap); });
}

// Owned ships are done first because their hull ids decide which catalog ships are left for
// `unowned`. The requirement and help contexts are built once and shared by all rows, as they
// depend on the snapshot and not on the ship.
Json detail::build_ships(const Snapshot& snap) {
  const Catalog& cat = snap.cat();
  const auto details = ship_details(cat);
  const RequirementContext ctx(snap);
  guide::GuideContext help(snap);

  Json owned = Json::array();
  std::unordered_set<int64_t> owned_hulls;
  int64_t tier_ready = 0, maxed = 0;
  each_record(*snap.state, "ship", [&](const Json& record) {
    // The set holds hull ids, so two ships of one hull make two owned rows but remove a single
    // catalog entry from `unowned`.
    if (auto hull = as_int(field(record, "hull_id"))) owned_hulls.insert(*hull);
    Json row = owned_row(snap, ctx, help, *details, record);
    // A reference into `row`, so the counting has to come before the row is moved into the list.
    const Json& next = row["next"];
    if (next.is_null()) ++maxed;
    else if (next["ready"] == true) ++tier_ready;
    owned.push_back(std::move(row));
  });
  // Highest grade first, then highest tier, then name. Being stable, the sort leaves two identical
  // ships in record order.
  std::stable_sort(owned.begin(), owned.end(), [](const Json& a, const Json& b) {
    if (grade_of(a) != grade_of(b)) return grade_of(a) > grade_of(b);
    if (a["tier"] != b["tier"]) return a["tier"].get<int64_t>() > b["tier"].get<int64_t>();
    return a["name"].get_ref<const std::string&>() < b["name"].get_ref<const std::string&>();
  });

  Json unowned = Json::array();
  for (const Json& summary : cat.ships) {
    const auto hull = as_int(field(summary, "id"));
    if (!hull || owned_hulls.count(*hull)) continue;
    unowned.push_back(catalog_row(cat, ctx, *details, summary, *hull));
  }
  // What stands in the way comes before grade here: a low-grade ship that lacks only blueprints is
  // listed above a high-grade one that needs buildings.
  std::stable_sort(unowned.begin(), unowned.end(), [](const Json& a, const Json& b) {
    if (state_rank(a) != state_rank(b)) return state_rank(a) < state_rank(b);
    if (grade_of(a) != grade_of(b)) return grade_of(a) > grade_of(b);
    return a["name"].get_ref<const std::string&>() < b["name"].get_ref<const std::string&>();
  });
  // States without ships get no key, so a reader must treat an absent key as zero.
  Json counts = Json::object();
  for (std::string_view state : kStates) {
    const auto n = std::count_if(unowned.begin(), unowned.end(), [&](const Json& r) { return r["state"] == state; });
    if (n) counts[std::string(state)] = n;
  }

  Json out = Json::object();
  out["owned"] = std::move(owned);
  out["unowned"] = std::move(unowned);
  out["counts"] = std::move(counts);
  out["tier_ready"] = tier_ready;
  out["maxed"] = maxed;
  out["best_warp"] = best_warp_row(snap);
  out["out_of_range"] = out_of_range(snap);
  return out;
}

}  // namespace quenlow::data
