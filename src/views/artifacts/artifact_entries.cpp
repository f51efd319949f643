// One artifact's entry: its kind, categories, shard, level rows, what is left to the top level, its state and
// next step; and the catalog tables the entries read.
#include <algorithm>
#include <cmath>
#include <regex>

#include "model/account.h"
#include "model/catalog_files.h"
#include "model/catalog_memo.h"
#include "model/names.h"
#include "util/numbers.h"
#include "util/text.h"
#include "views/artifacts/artifacts_internal.h"
#include "views/research/research.h"

namespace quenlow::data {

using json::field;

namespace artifact_text {

// Turns a fraction into percent text, or null when the value is no number. From 0.1 up, in either
// direction, it rounds to whole percents (0.256 gives "26%"); below that it keeps one decimal
// (0.025 gives "2.5%").
Json pct(const Json& value) {
  if (!value.is_number()) return nullptr;
  const double v = value.get<double>() * 100;
  if (std::fabs(value.get<double>()) >= 0.1) return numbers::thousands(std::round(v)) + "%";
  std::string text = fmt::format("{:.1f}", v);
  // Drops a zero decimal, so 0.05 reads "5%". A tiny negative such as -0.0001 formats as "-0.0",
  // becomes "-0" here and loses its sign on the next line.
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  if (text == "-0") text = "0";
  return text + "%";
}

// Labels a description by searching it for each row's pattern. Several labels can apply, and they
// come out in the order of the rows: "Increases hull health and weapon damage" gives "Health &
// defense", then "Damage". The result is never empty, because "Other" stands in when nothing
// matches. The patterns are compiled once, on the first call.
std::vector<std::string> categories(std::string_view description) {
  static const std::vector<std::pair<std::string, std::regex>> patterns = [] {
    const std::pair<const char*, const char*> rows[] = {
        {"Mining", R"(mining|\bore\b|crystal|\bgas\b|survey)"},
        {"Cargo", R"(cargo)"},
        {"Speed", R"(speed|warp|faster|reduces? .*time)"},
        {"Cost", R"(cost|efficien)"},
        {"Isolytic", R"(isolytic)"},
        {"Apex", R"(apex)"},
        {"Armadas", R"(armada|invading|incursion)"},
        {"PvP", R"(player|pvp|takeover|station)"},
        {"Hostiles", R"(hostile|\bpve\b)"},
        {"Health & defense", R"(hull|shield|mitigation|health|defen)"},
        {"Damage", R"(damage|piercing|critical|crit\b|weapon)"},
        {"Loot", R"(loot|reward|credits|medals|\bxp\b)"},
    };
    std::vector<std::pair<std::string, std::regex>> out;
    for (const auto& [name, pattern] : rows) out.emplace_back(name, std::regex(pattern));
    return out;
  }();
  // The patterns are written in lower case and match case-sensitively, so the text has to be
  // lowered first.
  const std::string low = text::lower(description);
  std::vector<std::string> out;
  for (const auto& [name, pattern] : patterns)
    if (std::regex_search(low, pattern)) out.push_back(name);
  if (out.empty()) out.push_back("Other");
  return out;
}

}  // namespace artifact_text

namespace artifact_parts {

namespace {

constexpr std::string_view kShipWords[] = {"Battleship", "Explorer", "Interceptor", "Survey"};
// Compared as text with the labels from artifact_text::categories, so a label renamed there must
// be renamed here too or combat() stops seeing it.
constexpr std::string_view kCombat[] = {"PvP", "Apex", "Damage", "Armadas", "Hostiles", "Isolytic", "Health & defense"};

// Maps 1 to 4 onto the names; the range check also protects the array index. A missing or other
// value gives "?".
std::string rarity_label(const Json& value) {
  static constexpr std::string_view names[] = {"Common", "Uncommon", "Rare", "Epic"};
  const auto n = as_int(value);
  return std::string(n && *n >= 1 && *n <= 4 ? names[*n - 1] : "?");
}

// Stores a whole number as a JSON integer, so 12.0 becomes 12 while 12.5 stays a double. The bound
// of 9e15 lies just under 2^53, where doubles still hold every integer exactly, and well inside
// int64_t.
Json whole(double value) {
  if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9e15) return static_cast<int64_t>(value);
  return value;
}

double num(const Json& value) { return value.is_number() ? value.get<double>() : 0.0; }

// Gathers the catalog lookups that don't depend on a player, so tables() can build them once and
// share them between accounts. A translation file that can't be read leaves its map empty, and the
// entries then fall back to empty texts.
Tables load_tables(const Catalog& cat) {
  Tables t;
  for (const Json& r : cat.resources) {
    const Json& code = field(r, "resource_id");
    if (auto id = as_int(field(r, "id")); id && code.is_string()) t.codes[code.get<std::string>()] = *id;
  }
  if (const auto materials = read_catalog_json(cat, "translations/materials.json"))
    for (auto& [loca, text] : translation_lookup(*materials, "resource_description"))
      t.resource_about.emplace(loca, text::plain_text(text));
  if (const auto modules = read_catalog_json(cat, "translations/starbase_modules.json")) {
    t.buff_names = translation_lookup(*modules, "starbase_module_buff_name");
    t.buff_about = translation_lookup(*modules, "starbase_module_buff_description");
  }
  const auto descriptions = _research_descriptions(cat);
  for (const Json& item : cat.research) {
    if (as_int(field(field(item, "research_tree"), "id")) != ARTIFACT_TREE) continue;
    const auto id = as_int(field(item, "id"));
    if (!id) continue;
    const std::string loca = id_text(field(item, "loca_id"));
    // An empty loca_id is not looked up. The artifact still gets its row, with empty text and the
    // category "Other".
    const auto it = loca.empty() ? descriptions->end() : descriptions->find(loca);
    std::string desc = it == descriptions->end() ? "" : text::plain_text(it->second);
    Json categories = Json::array();
    for (std::string& c : artifact_text::categories(desc)) categories.push_back(std::move(c));
    t.described.emplace(*id, std::make_pair(std::move(desc), std::move(categories)));
  }
  return t;
}

// True just for an explicit false; an entry whose "met" is null doesn't count as unmet.
bool unmet(const Json& entry) { return field(entry, "met") == false; }

// Building id 0 is Operations; entry() builds its own requirement with the same id.
bool ops_entry(const Json& entry) { return field(entry, "kind") == "building" && field(entry, "id") == 0; }

}  // namespace

// The resource id behind a code, or nullopt when the catalog doesn't list it. Callers treat that
// as a resource to leave out, not as an error.
std::optional<int64_t> Tables::code(std::string_view c) const {
  auto it = codes.find(std::string(c));
  return it == codes.end() ? std::nullopt : std::optional<int64_t>(it->second);
}

std::shared_ptr<const Tables> tables(const Catalog& cat) {
  static CatalogMemo<Tables> memo(load_tables);
  return memo.get(cat);
}

// Collects what req() needs from the snapshot: the best tier per hull and the level of each
// artifact in the catalog.
Account::Account(const Snapshot& snap) : ctx(snap) {
  each_record(*snap.state, "ship", [&](const Json& r) {
    const auto hull = as_int(field(r, "hull_id"));
    if (!hull) return;
    // Several ships can share a hull, and the highest tier wins. A ship record without a tier
    // counts as tier 1, so it differs from a hull the player doesn't have, which req() reports as
    // 0.
    int64_t& best = ship_tiers[*hull];
    best = std::max(best, as_int(field(r, "tier")).value_or(1));
  });
  for (const Json& item : snap.cat().research)
    if (as_int(field(field(item, "research_tree"), "id")) == ARTIFACT_TREE) {
      auto it = ctx.have_r.find(as_int(field(item, "id")).value_or(0));
      // Artifacts the player lacks go in as 0, so the list has one element per catalog artifact
      // and a requirement can be answered by counting over it.
      artifact_levels.push_back(it == ctx.have_r.end() ? 0 : it->second);
    }
}

// Turns a catalog requirement into an entry with kind, name, need, have and met. Artifact counts
// and ship tiers are answered here from the Account; other types go to the account context, whose
// Operations entry is renamed.
Json req(const Catalog& cat, const Account& account, const Json& requirement) {
  const Json& type = field(requirement, "requirement_type");
  const int64_t need = as_int(field(requirement, "requirement_level")).value_or(0);
  if (type == "ArtifactLevel") {
    // For this type requirement_id is the level to reach and requirement_level is how many
    // artifacts must reach it: id 10 with level 5 asks for five artifacts at level 10 or higher.
    const int64_t at = as_int(field(requirement, "requirement_id")).value_or(0);
    const auto have = std::count_if(account.artifact_levels.begin(), account.artifact_levels.end(),
                                    [&](int64_t level) { return level >= at; });
    return Json{{"kind", "artifacts"}, {"name", fmt::format("Artifacts at level {}+", at)}, {"need", need},
                {"have", have}, {"met", have >= need}};
  }
  if (type == "ShipTier") {
    const int64_t hull = as_int(field(requirement, "requirement_id")).value_or(0);
    auto it = account.ship_tiers.find(hull);
    const int64_t have = it == account.ship_tiers.end() ? 0 : it->second;
    return Json{{"kind", "ship"}, {"name", ship_name(cat, hull) + " tier"}, {"need", need}, {"have", have},
                {"met", have >= need}};
  }
  Json out = account.ctx.req(requirement);
  if (ops_entry(out)) out["name"] = "Operations";
  return out;
}

bool combat(const Json& categories) {
  for (const Json& c : categories)
    for (std::string_view name : kCombat)
      if (c == name) return true;
  return false;
}

// Builds one artifact's JSON from its catalog rows and the account, or null when it has no levels,
// which the caller drops. Row i of `levels` describes the step from level i to level i + 1, so
// rows[level] is the next upgrade throughout this function.
Json entry(const Catalog& cat, const Tables& tables, const Account& account, const Json& summary, const Json& detail) {
  const Json& levels = field(detail, "levels");
  if (!levels.is_array() || levels.empty()) return nullptr;
  const int64_t id = as_int(field(summary, "id")).value_or(0);
  const auto count = static_cast<int64_t>(levels.size());
  const int64_t max_level = as_int(field(summary, "max_level")).value_or(0);
  // The catalog's max_level counts only as far as there are rows: 20 with 15 rows gives 15. Zero
  // or a missing value means all rows. This keeps the row indexes below in range.
  const int64_t max = std::min(max_level > 0 ? max_level : count, count);
  const auto raw = account.ctx.have_r.find(id);
  // Clamped because the level indexes both rows and power_at; a recorded level above max is shown
  // as max.
  const int64_t level = std::clamp<int64_t>(raw == account.ctx.have_r.end() ? 0 : raw->second, 0, max);

  const std::string loca = id_text(field(summary, "loca_id"));
  static const std::pair<std::string, Json> undescribed{"", Json::array({"Other"})};
  const auto described = tables.described.find(id);
  const auto& [desc, categories] = described == tables.described.end() ? undescribed : described->second;
  const auto name_it = loca.empty() ? cat.research_names.end() : cat.research_names.find(loca);
  const std::string raw_name = name_it == cat.research_names.end() ? "" : text::trim(name_it->second);
  const int64_t ops = as_int(field(summary, "unlock_level")).value_or(0);

  // Kind, from what the levels ask for.
  const auto temporal = tables.code("Resource_Temporal_Artifact_Dust");
  const auto regular = tables.code("Resource_Artifact_Dust");
  bool mastery = false, uses_temporal = false, uses_regular = false;
  for (const Json& l : levels) {
    if (const Json& rs = field(l, "requirements"); rs.is_array())
      for (const Json& r : rs) mastery = mastery || field(r, "requirement_type") == "ArtifactLevel";
    if (const Json& cs = field(l, "costs"); cs.is_array())
      for (const Json& c : cs) {
        const auto rid = as_int(field(c, "resource_id"));
        // The check on rid matters: two empty optionals compare equal, so without it a cost with
        // no readable id would match when the catalog lacks the dust resource.
        uses_temporal = uses_temporal || (rid && rid == temporal);
        uses_regular = uses_regular || (rid && rid == regular);
      }
  }
  // The first match wins: an ArtifactLevel requirement outranks any dust cost, and temporal dust
  // outranks regular dust. "12-level" is simply what remains; the number of levels isn't checked.
  const char* kind = mastery ? "Mastery" : uses_temporal ? "Temporal" : uses_regular ? "Regular" : "12-level";

  // The shard: the first cost of level 1.
  Json shard = Json::object();
  std::optional<int64_t> shard_id;
  if (const Json& first = field(levels[0], "costs"); first.is_array() && !first.empty())
    shard_id = as_int(field(first[0], "resource_id"));
  // Null when level 1 has no usable cost or the catalog doesn't know the resource. The shard
  // object still gets all its keys, with null or empty values.
  const Json* shard_item = shard_id ? cat.resources.find(*shard_id) : nullptr;
  shard["id"] = shard_id ? Json(*shard_id) : Json(nullptr);
  shard["name"] = shard_id ? resource_name(cat, *shard_id) : "";
  shard["art"] = shard_item && field(*shard_item, "art_id").is_number() ? field(*shard_item, "art_id") : Json(nullptr);
  shard["have"] = whole(shard_id ? account.ctx.amount(*shard_id) : 0.0);
  const std::string shard_loca = shard_item ? id_text(field(*shard_item, "loca_id")) : "";
  const auto about = shard_loca.empty() ? tables.resource_about.end() : tables.resource_about.find(shard_loca);
  shard["how"] = about == tables.resource_about.end() ? "" : about->second;

  // Level rows; the first begins with the Operations level that unlocks the artifact.
  Json rows = Json::array();
  // Running total: power_at[n] is the power held at level n, starting with 0 for level 0.
  // Increases of 100 and 150 give 0, 100, 250, so the vector has max + 1 elements.
  std::vector<double> power_at{0.0};
  for (int64_t i = 0; i < max; ++i) {
    const Json& l = levels[static_cast<size_t>(i)];
    Json reqs = Json::array();
    if (i == 0)
      reqs.push_back(Json{{"kind", "building"}, {"id", 0}, {"name", "Operations"}, {"need", ops},
                          {"have", account.ctx.ops}, {"met", account.ctx.ops >= ops}});
    if (const Json& rs = field(l, "requirements"); rs.is_array())
      for (const Json& r : rs) {
        // The row above already states the Operations level, taken from unlock_level; the
        // catalog's own copy on the first level would list it twice.
        if (i == 0 && field(r, "requirement_type") == "BuildingLevel" && as_int(field(r, "requirement_id")) == 0) continue;
        reqs.push_back(req(cat, account, r));
      }
    Json costs = Json::array();
    if (const Json& cs = field(l, "costs"); cs.is_array())
      for (const Json& c : cs)
        if (auto rid = as_int(field(c, "resource_id")))
          costs.push_back(Json{{"id", *rid}, {"name", resource_name(cat, *rid)},
                               {"need", static_cast<int64_t>(std::llround(num(field(c, "amount"))))}});
    const double power = num(field(l, "strength_increase"));
    power_at.push_back(power_at.back() + power);
    rows.push_back(Json{{"level", i + 1}, {"value", _buff_value(detail, i + 1)}, {"power", whole(power)},
                        {"costs", std::move(costs)}, {"reqs", std::move(reqs)}});
  }

  // What is left to the top level, per resource in the order first met.
  Json to_max = Json::array();
  // Starts at the current level because rows[level] is the next step: at level 3 of 5 it adds up
  // rows 3 and 4, the costs of levels 4 and 5. A maxed artifact leaves the list empty.
  for (int64_t i = level; i < max; ++i)
    for (const Json& c : rows[static_cast<size_t>(i)]["costs"]) {
      // Merged by resource id. Need is summed over the levels, while have is taken once, on first
      // sight, since it is the same stock each time.
      auto it = std::find_if(to_max.begin(), to_max.end(), [&](const Json& t) { return t["id"] == c["id"]; });
      if (it == to_max.end()) {
        to_max.push_back(Json{{"id", c["id"]}, {"name", c["name"]}, {"need", c["need"]},
                              {"have", whole(account.ctx.amount(c["id"].get<int64_t>()))}});
      } else {
        (*it)["need"] = (*it)["need"].get<int64_t>() + c["need"].get<int64_t>();
      }
    }

  Json out = Json::object();
  out["id"] = id;
  out["name"] = research_name(cat, id);
  out["desc"] = desc;
  out["art"] = field(summary, "art_id").is_number() ? field(summary, "art_id") : Json(nullptr);
  // The rarity is read from the shard's resource, not from the artifact, so an artifact with an
  // unknown shard shows "?".
  out["rarity"] = rarity_label(shard_item ? field(*shard_item, "rarity") : Json());
  out["kind"] = kind;
  out["categories"] = categories;
  Json ships = Json::array();
  const std::string low = text::lower(desc);
  for (std::string_view word : kShipWords)
    if (low.find(text::lower(word)) != std::string::npos) ships.push_back(word);
  out["ships"] = std::move(ships);
  out["ops"] = ops;
  out["level"] = level;
  out["max"] = max;
  // Counts as released when it has a name, a description and a name that doesn't begin with '#'.
  // The test for an empty name must come first, as front() needs a character.
  out["released"] = !raw_name.empty() && !desc.empty() && raw_name.front() != '#';
  out["value_now"] = _buff_value(detail, level);
  out["value_next"] = level < max ? _buff_value(detail, level + 1) : Json(nullptr);
  out["value_max"] = _buff_value(detail, max);
  out["power"] = whole(power_at[static_cast<size_t>(level)]);
  out["power_max"] = whole(power_at[static_cast<size_t>(max)]);
  out["shard"] = std::move(shard);

  // State and the next level.
  std::string state = "maxed";
  Json next;
  if (level < max) {
    const Json& row = rows[static_cast<size_t>(level)];
    Json costs = Json::array(), shorts = Json::array();
    // Progress is the lowest have/need ratio among the costs: 50 of 100 and 30 of 40 give 0.5. It
    // isn't capped, so a surplus goes above 1, and it stays 1 when the level costs nothing.
    double progress = 1;
    bool first_cost = true;
    for (const Json& c : row["costs"]) {
      Json cost = c;
      const double have = account.ctx.amount(c["id"].get<int64_t>());
      const double need = c["need"].get<double>();
      cost["have"] = whole(have);
      const double ratio = have / (need == 0 ? 1.0 : need);
      progress = first_cost ? ratio : std::min(progress, ratio);
      first_cost = false;
      if (have < need) shorts.push_back(cost);
      costs.push_back(std::move(cost));
    }
    const Json& reqs = row["reqs"];
    // The order decides which obstacle is reported: Operations first, then other requirements,
    // then missing resources. So "needs_shards" implies that no requirement is unmet, which the
    // upgrade candidates in artifacts.cpp build on.
    if (std::any_of(reqs.begin(), reqs.end(), [](const Json& r) { return unmet(r) && ops_entry(r); })) state = "ops_locked";
    else if (std::any_of(reqs.begin(), reqs.end(), unmet)) state = "needs_requirements";
    else if (!shorts.empty()) state = "needs_shards";
    else state = "ready";
    next = Json{{"level", level + 1}, {"costs", std::move(costs)},          {"reqs", reqs},
                {"power", row["power"]}, {"action", level == 0 ? "Restore" : "Upgrade"}, {"progress", progress},
                {"short", std::move(shorts)}};
  }
  out["levels"] = std::move(rows);
  out["to_max"] = std::move(to_max);
  out["state"] = state;
  // A maxed artifact has no "next" key at all, so readers must test for it before using it.
  if (!next.is_null()) out["next"] = std::move(next);
  return out;
}

}  // namespace artifact_parts

}  // namespace quenlow::data
