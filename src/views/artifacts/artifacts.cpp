// The artifact view around the entries: order, totals, the gallery, currencies, mastery, the best upgrades for
// power and the token plan; its cache, the single-artifact answer, the alert lines and the power tables.
#include "views/artifacts/artifacts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "model/account.h"
#include "model/catalog_memo.h"
#include "model/names.h"
#include "util/text.h"
#include "views/artifacts/artifacts_internal.h"
#include "views/research/research.h"
#include "views/station/station.h"
#include "views/view_cache.h"

namespace quenlow::data {

using json::field;
using namespace artifact_parts;

namespace {

// A resource code to look up in the catalog, with the text shown for what it buys.
struct Currency {
  std::string_view code, what;
};
// The view lists the currencies in this order; a code the catalog doesn't know is passed over.
constexpr Currency kCurrencies[] = {
    {"Resource_Artifact_Standard_Gacha", "Artifact Restoration chests (Store \u2192 Artifacts)"},
    {"Resource_Artifact_Premium_Gacha", "Premium Artifact Restoration (at least one Rare or Epic shard)"},
    {"Resource_M55_Isolytic_Gacha_Currency", "Isolytic Artifact Restoration"},
    {"Resource_Temporal_Artifact_ShardTokens", "Temporal Restoration: shards for any temporal artifact"},
    {"Resource_Artifact_Choice_Token_Unc", "Shards for an Uncommon artifact you pick"},
    {"Resource_Artifact_Choice_Token_Rare", "Shards for a Rare artifact you pick"},
    {"Resource_M80_Artifact_Conversion_Tokens", "Artifact conversion"},
    {"Resource_Artifact_Dust", "Regular artifacts, levels 16\u201320"},
    {"Resource_Temporal_Artifact_Dust", "Temporal artifacts, levels 9\u201312"},
    {"Resource_Artifact_Hall_Upgrade", "Artifact Gallery upgrades"},
};

// The position is the sort rank in build(), so reordering these names reorders the view. They must
// match the states that entry() sets.
constexpr std::string_view kStates[] = {"ready", "needs_shards", "needs_requirements", "maxed", "ops_locked"};
// Caps the best_power list alone; the token plan still works from all candidates.
constexpr size_t kBestPower = 60;

// An unknown state ranks after all listed ones.
size_t state_rank(const Json& a) {
  for (size_t i = 0; i < std::size(kStates); ++i)
    if (a["state"] == kStates[i]) return i;
  return std::size(kStates);
}

// Maxed artifacts have no "next" and count as 0.
double progress_of(const Json& a) { return a.contains("next") ? a["next"]["progress"].get<double>() : 0.0; }

Json whole(double value) {
  if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9e15) return static_cast<int64_t>(value);
  return value;
}

Json round1(double value) { return whole(std::round(value * 10) / 10); }

// Creates the counter for a key on first use, so the result holds just the rarities and kinds that
// occur.
void tally(Json& by, const std::string& key, bool owned) {
  if (!by.contains(key)) by[key] = Json{{"owned", 0}, {"total", 0}};
  by[key]["total"] = by[key]["total"].get<int64_t>() + 1;
  if (owned) by[key]["owned"] = by[key]["owned"].get<int64_t>() + 1;
}

// Totals over the released artifacts. Unreleased ones are counted in their own field and touch
// none of the other numbers, so owned/total and levels/max_levels stay comparable.
Json summary_of(const Json& list) {
  int64_t total = 0, owned = 0, maxed = 0, ready = 0, unreleased = 0, levels = 0, max_levels = 0;
  double power = 0;
  Json by_rarity = Json::object(), by_kind = Json::object();
  for (const Json& a : list) {
    if (a["released"] != true) {
      ++unreleased;
      continue;
    }
    const bool has = a["level"].get<int64_t>() > 0;
    ++total;
    owned += has;
    maxed += a["state"] == "maxed";
    ready += a["state"] == "ready";
    levels += a["level"].get<int64_t>();
    max_levels += a["max"].get<int64_t>();
    power += a["power"].get<double>();
    tally(by_rarity, a["rarity"], has);
    tally(by_kind, a["kind"], has);
  }
  return Json{{"total", total},   {"owned", owned},           {"maxed", maxed},         {"ready", ready},
              {"unreleased", unreleased}, {"levels", levels}, {"max_levels", max_levels}, {"power", whole(power)},
              {"by_rarity", by_rarity}, {"by_kind", by_kind}};
}

// Builds the gallery's level, bonuses and next upgrade from its building file. As with artifacts,
// levels[level] is the step to level + 1. With no level rows max is 0, and "next" stays null.
Json gallery_of(const Snapshot& snap, const Tables& tables, const Account& account) {
  const Catalog& cat = snap.cat();
  const auto files = building_files(cat);
  const Json& levels = _building_levels(*files, GALLERY);
  auto file = files->find(GALLERY);
  static const Json no_buffs = Json::array();
  const Json& buffs = file == files->end() ? no_buffs : field(file->second, "buffs");
  // A negative level is raised to 0, because the level serves as an index below.
  const int64_t level = std::max<int64_t>(0, account.ctx.building_level(GALLERY));
  const auto max = static_cast<int64_t>(levels.size());

  Json buff_rows = Json::array();
  if (buffs.is_array())
    for (const Json& b : buffs) {
      const std::string loca = id_text(field(b, "loca_id"));
      const Json& values = field(b, "values");
      const auto n = values.is_array() ? static_cast<int64_t>(values.size()) : 0;
      // Takes a level counted from 1 and doesn't check it; the three uses below test the range
      // before they call it.
      auto value_at = [&](int64_t l) { return field(values[static_cast<size_t>(l - 1)], "value"); };
      auto name = tables.buff_names.find(loca);
      auto about = tables.buff_about.find(loca);
      Json row = Json::object();
      row["name"] = name == tables.buff_names.end() ? "Bonus" : text::plain_text(name->second);
      row["about"] = about == tables.buff_about.end() ? "" : text::plain_text(about->second);
      // A bonus can have fewer values than the gallery has levels. The current value then falls
      // back to "0%", while the next and top values become null.
      row["now"] = level >= 1 && level <= n ? artifact_text::pct(value_at(level)) : Json("0%");
      row["next"] = level < max && level + 1 <= n ? artifact_text::pct(value_at(level + 1)) : Json(nullptr);
      row["max"] = max > 0 && n >= max ? artifact_text::pct(value_at(max)) : Json(nullptr);
      buff_rows.push_back(std::move(row));
    }

  Json next = nullptr;
  if (level < max) {
    const Json& entry = levels[static_cast<size_t>(level)];
    Json costs = account.ctx.costs(entry);
    Json reqs = Json::array();
    if (const Json& rs = field(entry, "requirements"); rs.is_array())
      for (const Json& r : rs) reqs.push_back(req(cat, account, r));
    // Affordable needs both every cost covered and no requirement unmet. Both tests pass on an
    // empty list, so a level without costs or requirements is affordable.
    const bool covered = std::all_of(costs.begin(), costs.end(),
                                     [](const Json& c) { return !(c["have"].get<double>() < c["need"].get<double>()); });
    const bool met = std::none_of(reqs.begin(), reqs.end(), [](const Json& r) { return r["met"] == false; });
    const Json& seconds = field(entry, "build_time_in_seconds");
    next = Json{{"level", level + 1}, {"costs", std::move(costs)}, {"reqs", std::move(reqs)},
                {"seconds", seconds.is_number() ? seconds : Json(0)}, {"affordable", covered && met}};
  }
  return Json{{"level", level}, {"max", max}, {"buffs", std::move(buff_rows)}, {"next", std::move(next)}};
}

Json currencies_of(const Catalog& cat, const Tables& tables, const Account& account) {
  Json out = Json::array();
  for (const Currency& c : kCurrencies)
    if (auto id = tables.code(c.code)) {
      const Json* item = cat.resources.find(*id);
      // With an item the conditional copies its art id, without one it makes a null; either way
      // the result is a temporary that the reference keeps alive to the end of the loop body.
      const Json& art = item ? field(*item, "art_id") : Json();
      out.push_back(Json{{"id", *id}, {"name", resource_name(cat, *id)}, {"what", c.what},
                         {"have", whole(account.ctx.amount(*id))}, {"art", art.is_number() ? art : Json(nullptr)}});
    }
  return out;
}

// The digits of a name read as one number, used to order "Artifacts at level 5+" before "Artifacts
// at level 10+", which plain text order would reverse. No digits give 0, and so do more than 18,
// since 19 digits can overflow int64_t and make std::stoll throw.
int64_t digits_of(const std::string& name) {
  std::string digits;
  for (char ch : name)
    if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
  return digits.empty() || digits.size() > 18 ? 0 : std::stoll(digits);
}

// Lists the released mastery artifacts with their tiers, plus how many artifacts the player has at
// each level threshold that the tiers name. It reads the "levels" rows, so build() must call it
// before it strips them.
Json mastery_of(const Json& full_list, int64_t gallery_level) {
  Json list = Json::array();
  std::vector<std::pair<std::string, Json>> steps;  // name -> the first entry's have, in the order met
  for (const Json& a : full_list) {
    if (a["released"] != true || a["kind"] != "Mastery") continue;
    Json tiers = Json::array();
    for (const Json& row : a["levels"]) {
      Json reqs = Json::array();
      for (const Json& r : row["reqs"]) {
        const bool gallery = r["kind"] == "building" && field(r, "id") == GALLERY;
        // A tier shows just the artifact counts and the gallery level; other requirements, such as
        // Operations on the first row, are left out here and so don't affect "met" below either.
        if (r["kind"] != "artifacts" && !gallery) continue;
        if (r["kind"] == "artifacts") {
          const std::string name = r["name"];
          // The same threshold can appear in several tiers, always with the same count for one
          // account, so the first one found is enough.
          if (std::none_of(steps.begin(), steps.end(), [&](const auto& s) { return s.first == name; }))
            steps.emplace_back(name, r["have"]);
        }
        reqs.push_back(r);
      }
      double shards = 0;
      // Adds up all costs of the tier, whichever resource they are in.
      for (const Json& c : row["costs"]) shards += c["need"].get<double>();
      const bool met = std::none_of(reqs.begin(), reqs.end(), [](const Json& r) { return r["met"] == false; });
      const int64_t tier = row["level"].get<int64_t>();
      tiers.push_back(Json{{"tier", tier}, {"reqs", std::move(reqs)}, {"met", met}, {"shards", whole(shards)},
                           {"done", tier <= a["level"].get<int64_t>()}});
    }
    list.push_back(Json{{"id", a["id"]}, {"name", a["name"]}, {"level", a["level"]}, {"max", a["max"]},
                        {"art", a["art"]}, {"shard", a["shard"]}, {"tiers", std::move(tiers)}});
  }
  std::stable_sort(steps.begin(), steps.end(),
                   [](const auto& a, const auto& b) { return digits_of(a.first) < digits_of(b.first); });
  Json counts = Json::object();
  for (auto& [name, have] : steps) counts[name] = have;
  return Json{{"artifacts", std::move(list)}, {"counts", std::move(counts)}, {"gallery", gallery_level}};
}

// Every upgrade candidate, ordered: ready ones by power, then the others by power per missing unit.
std::vector<Json> candidates_of(const Json& list) {
  // Keeps the artifacts whose next level lacks at most resources; those held back by requirements
  // or Operations are left out. Because entry() sets "needs_shards" for a real shortage,
  // everything in `others` has a shortfall above 0.
  std::vector<Json> ready, others;
  for (const Json& a : list) {
    if (a["released"] != true || !a.contains("next")) continue;
    if (a["state"] != "ready" && a["state"] != "needs_shards") continue;
    const Json& next = a["next"];
    const double power = next["power"].get<double>();
    // Written as a negation so that a NaN is dropped along with zero and negative power.
    if (!(power > 0)) continue;
    double shards = 0, shortfall = 0;
    Json others_short = Json::array();
    for (const Json& c : next["costs"]) {
      const double gap = c["need"].get<double>() - c["have"].get<double>();
      // The shortfall adds up what is missing of every resource, the shard included, while
      // others_short names the missing resources apart from the shard.
      if (gap > 0) shortfall += gap;
      if (c["id"] == a["shard"]["id"]) shards = c["need"].get<double>();
      else if (gap > 0) others_short.push_back(c["name"]);
    }
    const bool is_ready = a["state"] == "ready";
    Json c = Json::object();
    c["id"] = a["id"];
    c["name"] = a["name"];
    c["rarity"] = a["rarity"];
    c["kind"] = a["kind"];
    c["combat"] = combat(a["categories"]);
    c["action"] = next["action"];
    c["level"] = next["level"];
    c["power"] = next["power"];
    c["shards"] = whole(shards);
    c["short"] = whole(shortfall);
    c["ready"] = is_ready;
    // Null where the divisor would be 0. For 500 power, 40 shards needed and 15 units missing in
    // all, per_shard is 12.5 and per_short is 33.3.
    c["per_shard"] = shards > 0 ? round1(power / shards) : Json(nullptr);
    c["per_short"] = shortfall > 0 ? round1(power / shortfall) : Json(nullptr);
    c["others"] = std::move(others_short);
    (is_ready ? ready : others).push_back(std::move(c));
  }
  std::stable_sort(ready.begin(), ready.end(),
                   [](const Json& a, const Json& b) { return a["power"].get<double>() > b["power"].get<double>(); });
  auto per_short = [](const Json& c) { return c["per_short"].is_number() ? c["per_short"].get<double>() : 0.0; };
  std::stable_sort(others.begin(), others.end(), [&](const Json& a, const Json& b) { return per_short(a) > per_short(b); });
  // token_plan_of relies on this order: it takes the first fitting targets it meets, so the
  // non-ready part must stay sorted by power per missing unit.
  ready.insert(ready.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
  return ready;
}

// Suggests what to spend tokens on. Choice tokens get up to three targets each, picked from the
// candidates; the random chests get a count of the artifacts that still lack something.
Json token_plan_of(const Catalog& cat, const Tables& tables, const Account& account, const std::vector<Json>& candidates) {
  // `fits` is a plain function pointer, so the lambdas below can't capture anything and must
  // decide from the candidate alone.
  struct Choice {
    std::string_view code, how;
    bool (*fits)(const Json& candidate);
  };
  static const Choice choices[] = {
      {"Resource_Artifact_Choice_Token_Unc",
       "Pick an Uncommon artifact in the Transogen Refinery for a batch of its shards.",
       [](const Json& c) { return c["rarity"] == "Uncommon" && c["kind"] != "Temporal"; }},
      {"Resource_Artifact_Choice_Token_Rare", "Pick a Rare artifact in the Transogen Refinery for a batch of its shards.",
       [](const Json& c) { return c["rarity"] == "Rare" && c["kind"] != "Temporal"; }},
      {"Resource_Temporal_Artifact_ShardTokens",
       "Exchange for shards of a temporal artifact you pick (Store \u2192 Artifacts \u2192 Temporal Restoration).",
       [](const Json& c) { return c["kind"] == "Temporal"; }},
  };
  Json plan = Json::array();
  for (const Choice& choice : choices) {
    const auto id = tables.code(choice.code);
    if (!id) continue;
    Json targets = Json::array(), combat_targets = Json::array();
    for (const Json& c : candidates) {
      // Ready artifacts already have the resources for their next level, so tokens go to those
      // still short.
      if (c["ready"] == true || !choice.fits(c)) continue;
      if (targets.size() < 3) targets.push_back(c);
      // Filled separately from `targets`, so a combat artifact that comes after the first three
      // fitting candidates can still be listed. With fits ordered A, B, C, D and just D for
      // combat, targets holds A to C and combat_targets holds D.
      if (combat_targets.size() < 3 && c["combat"] == true) combat_targets.push_back(c);
    }
    plan.push_back(Json{{"id", *id}, {"name", resource_name(cat, *id)}, {"have", whole(account.ctx.amount(*id))},
                        {"how", choice.how}, {"targets", std::move(targets)}, {"combat_targets", std::move(combat_targets)}});
  }
  int64_t useful = 0, useful_combat = 0;
  // Counts every non-ready candidate whatever its rarity or kind, as both chest entries below show
  // the same numbers.
  for (const Json& c : candidates)
    if (c["ready"] != true) {
      ++useful;
      useful_combat += c["combat"] == true;
    }
  // These entries carry "random" and no target lists, so a reader has to tell them apart from the
  // choice tokens above.
  for (std::string_view code : {"Resource_Artifact_Standard_Gacha", "Resource_Artifact_Premium_Gacha"}) {
    const auto id = tables.code(code);
    if (!id) continue;
    plan.push_back(Json{
        {"id", *id},
        {"name", resource_name(cat, *id)},
        {"have", whole(account.ctx.amount(*id))},
        {"random", true},
        {"how", fmt::format("Opens random restoration chests. Shards for {} of the artifacts you can work on now would "
                            "count.",
                            useful)},
        {"how_combat", fmt::format("Opens random restoration chests. Shards for {} of the combat artifacts you can work "
                                   "on now would count.",
                                   useful_combat)}});
  }
  return plan;
}

// The one cache entry behind the view and the single-artifact answer.
struct Full {
  std::shared_ptr<const Json> light;           // the view, without the level tables
  std::unordered_map<int64_t, Json> entries;   // artifact id -> its full entry
};

// Computes the whole view for a snapshot in one pass: entries first, then their order, then the
// parts derived from the sorted list. The steps depend on that order, because the later ones read
// the list and the last one strips it.
Full build(const Snapshot& snap) {
  const Catalog& cat = snap.cat();
  const auto tabs = tables(cat);
  const auto details = _research_details(cat);
  const Account account(snap);

  Json list = Json::array();
  for (const Json& item : cat.research) {
    if (as_int(field(field(item, "research_tree"), "id")) != ARTIFACT_TREE) continue;
    auto detail = details->find(as_int(field(item, "id")).value_or(0));
    if (detail == details->end()) continue;
    Json e = entry(cat, *tabs, account, item, detail->second);
    // entry() returns null for an artifact without level rows; it must not reach the sort, which
    // reads keys of each element.
    if (!e.is_null()) list.push_back(std::move(e));
  }
  // Each line decides only when the two differ, so the next one breaks its ties: released first,
  // then owned, state rank, higher progress, lower Operations level and finally the name.
  std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
    if (a["released"] != b["released"]) return a["released"] == true;
    const bool ao = a["level"].get<int64_t>() > 0, bo = b["level"].get<int64_t>() > 0;
    if (ao != bo) return ao;
    if (state_rank(a) != state_rank(b)) return state_rank(a) < state_rank(b);
    if (progress_of(a) != progress_of(b)) return progress_of(a) > progress_of(b);
    if (a["ops"] != b["ops"]) return a["ops"].get<int64_t>() < b["ops"].get<int64_t>();
    return a["name"].get_ref<const std::string&>() < b["name"].get_ref<const std::string&>();
  });

  Json gallery = gallery_of(snap, *tabs, account);
  // Takes the gallery level before the gallery object is moved into the view below.
  Json mastery = mastery_of(list, gallery["level"].get<int64_t>());
  // Made from the sorted list, so candidates that tie on power keep the view's order through the
  // stable sorts.
  const std::vector<Json> candidates = candidates_of(list);
  Json best = Json::array();
  for (size_t i = 0; i < candidates.size() && i < kBestPower; ++i) best.push_back(candidates[i]);

  Full full;
  Json view = Json::object();
  view["ops"] = account.ctx.ops;
  view["summary"] = summary_of(list);
  view["gallery"] = std::move(gallery);
  view["currencies"] = currencies_of(cat, *tabs, account);
  view["mastery"] = std::move(mastery);
  view["best_power"] = std::move(best);
  view["token_plan"] = token_plan_of(cat, *tabs, account, candidates);
  for (Json& a : list) {
    // Copies the full entry before its level table is erased. Swapping these two lines would leave
    // artifact_detail without levels; running the loop earlier would break mastery_of, which needs
    // them.
    full.entries.emplace(a["id"].get<int64_t>(), a);
    a.erase("levels");
  }
  // Rebuilds the object with "ops" and "artifacts" inserted first and the other parts after them;
  // their values are moved, so `view` is spent afterwards.
  Json out = Json::object();
  out["ops"] = view["ops"];
  out["artifacts"] = std::move(list);
  for (auto& [key, value] : view.items())
    if (key != "ops") out[key] = std::move(value);
  full.light = std::make_shared<const Json>(std::move(out));
  return full;
}

// The view and the single-artifact answer both come from this entry, so they always describe the
// same build for a given key, and asking for a detail after the view costs no second build.
std::shared_ptr<const Full> full(const Snapshot& snap) {
  static ViewCache<Full> cache;
  return cache.get(memo_key(snap, "artifacts"), [&] { return build(snap); });
}

// Running power totals for each artifact, with index n holding the power at level n. It covers all
// level rows in the research details and doesn't apply the catalog's max_level as entry() does.
PowerTables load_power(const Catalog& cat) {
  PowerTables out;
  const auto details = _research_details(cat);
  for (const Json& item : cat.research) {
    if (as_int(field(field(item, "research_tree"), "id")) != ARTIFACT_TREE) continue;
    const auto id = as_int(field(item, "id"));
    auto detail = id ? details->find(*id) : details->end();
    if (detail == details->end()) continue;
    // Starts with level 0, so the vector is never empty and power_from can take size - 1 as the
    // last valid level.
    std::vector<double> powers{0.0};
    if (const Json& levels = field(detail->second, "levels"); levels.is_array())
      for (const Json& l : levels) {
        const Json& p = field(l, "strength_increase");
        powers.push_back(powers.back() + (p.is_number() ? p.get<double>() : 0.0));
      }
    out.emplace(*id, std::move(powers));
  }
  return out;
}

}  // namespace

// Hands out a shared pointer, so a caller's view stays valid for as long as it holds on to it.
std::shared_ptr<const Json> artifacts(const Snapshot& snap) { return full(snap)->light; }

// The full entry with its level rows, returned as a copy, or null for an id without one.
Json artifact_detail(const Snapshot& snap, int64_t id) {
  const auto f = full(snap);
  auto it = f->entries.find(id);
  return it == f->entries.end() ? Json(nullptr) : it->second;
}

// The lines for upgrades the player can start now, such as "Restore <name> (to level 1)" for an
// artifact not yet owned. They keep the view's order, and the gallery comes last. A "ready" state
// implies that "next" exists, since a maxed artifact is never ready.
std::vector<std::string> ready_names(const Snapshot& snap) {
  const auto view = artifacts(snap);
  std::vector<std::string> out;
  for (const Json& a : (*view)["artifacts"])
    if (a["released"] == true && a["state"] == "ready")
      out.push_back(fmt::format("{} {} (to level {})", a["next"]["action"].get<std::string>(),
                                a["name"].get<std::string>(), a["next"]["level"].get<int64_t>()));
  const Json& next = (*view)["gallery"]["next"];
  // "next" is null at the gallery's top level, so the type test has to precede the key lookup.
  if (next.is_object() && next["affordable"] == true)
    out.push_back(fmt::format("Upgrade the Artifact Gallery (to level {})", next["level"].get<int64_t>()));
  return out;
}

std::shared_ptr<const PowerTables> power_tables(const Catalog& cat) {
  static CatalogMemo<PowerTables> memo(load_power);
  return memo.get(cat);
}

// Total artifact power and total levels in a bare state, without a snapshot or the cached view.
// Research records outside the artifact tables are skipped, which confines both sums to artifacts.
std::pair<double, int64_t> power_from(const Catalog& cat, const Json& state) {
  const auto tables = power_tables(cat);
  double power = 0;
  int64_t levels = 0;
  each_record(state, "research", [&](const Json& r) {
    const auto rid = as_int(field(r, "rid"));
    auto it = rid ? tables->find(*rid) : tables->end();
    if (it == tables->end()) return;
    const auto last = static_cast<int64_t>(it->second.size()) - 1;
    // Kept inside the table: with totals 0, 100, 250 a recorded level of 2 adds 250 power and 2
    // levels, and a recorded 9 is treated as 2 as well. A missing level counts as 0.
    const int64_t level = std::clamp<int64_t>(as_int(field(r, "level")).value_or(0), 0, last);
    power += it->second[static_cast<size_t>(level)];
    levels += level;
  });
  return {power, levels};
}

}  // namespace quenlow::data
