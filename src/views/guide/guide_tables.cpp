// The guide's hand-written tables, token names, hooks and the tables derived from the catalog.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>

#include "base/paths.h"
#include "base/settings.h"
#include "model/names.h"
#include "model/catalog_memo.h"
#include "util/files.h"
#include "views/guide/guide_internal.h"

namespace quenlow::guide {

using data::as_int;
using json::field;

const data::CodeTable<std::string_view, Conversion> CONVERSIONS{
    {"Augment Credits",
     {{"Corrupted Data", "Decoded Data"},
      "Augment Credits are earned as you mine data in Augment space: players see the balance go up each time they "
      "finish a node and move to the next (about 35 credits a step in synced accounts, with occasional bigger "
      "jumps). Your stored Corrupted and Decoded Data isn't spent. So the fastest route is to keep a mining ship "
      "cycling Corrupted Data nodes in Augment space. Older guides describe an 'Augment Credits' claim offer in "
      "Factions \u2192 Augment; it may no longer exist or may need a higher Augment reputation rank."}},
};

const data::CodeTable<std::string_view, ResearchSource> RESOURCE_RESEARCH{
    {"Ascend Key",
     {"Rapid Ascension",
      "Ascend Keys come from researching Rapid Ascension in the Ascension research tree. The Ascension Commission "
      "Approval it costs arrives as a gift at Ops 39 when your server is eligible. Pellmoor's help page also "
      "mentions a weekly Friday event, so check the Events screen too."}},
};

// Gives 1 for no unit letter (char 0), so a plain count passes through unchanged. A letter outside
// K, M, B and T gives 0, which turns the product in parse_token into 0 instead of a plausible
// wrong amount.
double unit_factor(char unit) {
  switch (unit) {
    case 0: return 1;
    case 'K': return 1e3;
    case 'M': return 1e6;
    case 'B': return 1e9;
    case 'T': return 1e12;
    default: return 0;
  }
}

// ^(\d+)([KMBT]?) (.+) Token$
std::optional<Token> parse_token(std::string_view name) {
  // The leading space is part of the suffix, so cutting it off leaves the resource name without a
  // trailing blank. For "250K Parsteel Token" the steps below give amount 250, unit 'K', resource
  // "Parsteel" and per_piece 250 * 1000 = 250000.
  static constexpr std::string_view suffix = " Token";
  size_t i = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  if (i == 0) return std::nullopt;
  Token t;
  // The characters up to i are known to be digits, so the conversion can fail only when the number
  // doesn't fit the type of t.amount; such a name isn't taken as a token.
  if (std::from_chars(name.data(), name.data() + i, t.amount).ec != std::errc()) return std::nullopt;
  if (i < name.size() && std::string_view("KMBT").find(name[i]) != std::string_view::npos) t.unit = name[i++];
  // A letter glued to the number that isn't a unit stops here, since a space must follow the
  // amount and its optional unit.
  if (i >= name.size() || name[i] != ' ') return std::nullopt;
  ++i;
  const std::string_view rest = name.substr(i);
  // The <= also turns down a rest that is nothing but the suffix, so the resource name has at
  // least one character.
  if (rest.size() <= suffix.size() || rest.substr(rest.size() - suffix.size()) != suffix) return std::nullopt;
  t.resource = std::string(rest.substr(0, rest.size() - suffix.size()));
  t.per_piece = static_cast<double>(t.amount) * unit_factor(t.unit);
  return t;
}

// ---- small text helpers ----

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Numeric text isn't converted: anything but a JSON number gives nullopt, and the caller picks the
// default that suits its field.
std::optional<double> number(const Json& obj, const char* key) {
  const Json& v = field(obj, key);
  if (!v.is_number()) return std::nullopt;
  return v.get<double>();
}

// ---- derived tables ----

namespace {

namespace fs = std::filesystem;

// A catalog file that may be missing or broken: null then.
Json read_optional(const fs::path& path) {
  auto text = files::read(path);
  if (!text) return nullptr;
  Json value = json::try_parse(*text);
  return value.is_discarded() ? Json(nullptr) : value;
}

}  // namespace

// The caches that const GuideTables methods fill on demand. GuideTables holds them through a
// shared_ptr, so copies of one set of tables share the same caches and the same mutex.
struct GuideTables::Lazy {
  std::mutex mutex;  // guards every member below
  // Most recently asked first.
  std::list<std::pair<int64_t, std::shared_ptr<const NodeSizes>>> nodes;
  // Has no size limit, unlike `nodes`: it gains one entry for each distinct hull asked for.
  std::unordered_map<int64_t, std::shared_ptr<const Json>> ship_abilities;
};

static constexpr size_t kNodeSizeResources = 64;

// Maps each system to the largest amount of `rid` among its mines, reading one file per system
// that build_tables listed in `mines`. The result is shared, so a caller can go on using it after
// the cache has dropped the entry.
std::shared_ptr<const NodeSizes> GuideTables::node_sizes(const data::Catalog& cat, int64_t rid) const {
  {
    std::lock_guard lock(lazy->mutex);
    for (auto it = lazy->nodes.begin(); it != lazy->nodes.end(); ++it)
      if (it->first == rid) {
        // splice relinks the list node without copying it, so `it` stays valid for the return on
        // the next line.
        lazy->nodes.splice(lazy->nodes.begin(), lazy->nodes, it);
        return it->second;
      }
  }
  // Read outside the lock: two threads asking for the same resource both read, the later one wins.
  auto sizes = std::make_shared<NodeSizes>();
  // A resource no system lists gives an empty map, which is cached like any other result.
  if (auto m = mines.find(rid); m != mines.end())
    for (int64_t sid : m->second) {
      const Json file = read_optional(cat.dir / "system" / (std::to_string(sid) + ".json"));
      const Json& list = field(file, "mines");
      // A missing or broken system file arrives as null and ends here; that system is left out and
      // the others still count.
      if (!list.is_array()) continue;
      // Mines of 500, 1200 and 900 in one system give 1200. A largest of 0 means no usable amount
      // was found, and the system then gets no entry.
      double largest = 0;
      for (const Json& mine : list)
        if (as_int(field(mine, "resource")) == rid)
          if (auto amount = number(mine, "amount")) largest = std::max(largest, *amount);
      if (largest > 0) (*sizes)[sid] = largest;
    }
  std::lock_guard lock(lazy->mutex);
  // Another thread may have stored the same resource while the files were being read. Removing its
  // entry first keeps one entry per resource, which the size limit and the lookup above count on.
  std::erase_if(lazy->nodes, [&](const auto& e) { return e.first == rid; });
  lazy->nodes.emplace_front(rid, sizes);
  while (lazy->nodes.size() > kNodeSizeResources) lazy->nodes.pop_back();
  return sizes;
}

std::shared_ptr<const Json> GuideTables::ship_abilities(const data::Catalog& cat, int64_t hull) const {
  {
    std::lock_guard lock(lazy->mutex);
    if (auto it = lazy->ship_abilities.find(hull); it != lazy->ship_abilities.end()) return it->second;
  }
  const Json file = read_optional(cat.dir / "ship" / (std::to_string(hull) + ".json"));
  const Json& list = field(file, "ability");
  // The array is copied out because `file` dies with this call. A hull without a usable file is
  // stored as an empty array, so it isn't read again the next time.
  auto value = std::make_shared<const Json>(list.is_array() ? list : Json::array());
  std::lock_guard lock(lazy->mutex);
  lazy->ship_abilities[hull] = value;
  return value;
}

// Turns the catalog inside out: from records that list resources to tables keyed by resource, for
// hostile drops, mines and mission rewards, plus lookups from names to ids. Each source is
// optional or checked for its shape, so a missing summary or translation file leaves its table
// empty.
GuideTables build_tables(const data::Catalog& cat) {
  GuideTables t;
  t.lazy = std::make_shared<GuideTables::Lazy>();

  const Json hostiles = read_optional(cat.dir / "summary" / "hostile.json");
  if (hostiles.is_array())
    for (const Json& h : hostiles) {
      if (!h.is_object()) continue;
      Hostile x;
      x.id = as_int(field(h, "id")).value_or(0);
      x.level = as_int(field(h, "level")).value_or(0);
      x.strength = number(h, "strength").value_or(0);
      const Json& faction = field(h, "faction");
      // The faction comes either as an object with an `id` or as the bare id; both end up as the
      // same optional number.
      x.faction = as_int(faction.is_object() ? field(faction, "id") : faction);
      // The type test comes first because it also proves the key exists, which operator[] on a
      // const object requires.
      x.scout = field(h, "is_scout").is_boolean() && h["is_scout"].get<bool>();
      x.outpost = field(h, "is_outpost").is_boolean() && h["is_outpost"].get<bool>();
      if (const Json& systems = field(h, "systems"); systems.is_array())
        for (const Json& s : systems)
          if (auto sid = as_int(s)) x.systems.push_back(*sid);
      // Taken before the push_back below, so it is the position this hostile is about to get.
      // `drops` stores these positions, so t.hostiles must not be reordered afterwards.
      const size_t index = t.hostiles.size();
      if (const Json& drops = field(h, "resources"); drops.is_array())
        for (const Json& d : drops) {
          const auto rid = as_int(field(d, "resource_id"));
          if (!rid || !(number(d, "max").value_or(0) > 0)) continue;
          auto& list = t.drops[*rid];
          // Hostiles are handled in rising index order, so comparing with the last entry is enough
          // to keep out repeats: a hostile at index 4 that lists a resource twice adds a single 4.
          if (list.empty() || list.back() != index) list.push_back(index);
        }
      t.hostiles.push_back(std::move(x));
    }

  for (const Json& sys : cat.systems) {
    const auto sid = as_int(field(sys, "id"));
    const Json& mined = field(sys, "mine_resources");
    if (!sid || !mined.is_array()) continue;
    for (const Json& r : mined)
      if (auto rid = as_int(r)) {
        auto& list = t.mines[*rid];
        // The same check on the last entry, here for a system that names a resource more than
        // once.
        if (list.empty() || list.back() != *sid) list.push_back(*sid);
      }
  }

  for (const Json& m : cat.missions) {
    const auto mid = as_int(field(m, "id"));
    const Json& rewards = field(m, "total_rewards");
    if (!mid || !rewards.is_array()) continue;
    for (const Json& r : rewards) {
      if (as_int(field(r, "type")) == data::REWARD_UNLOCKS_MISSION) continue;
      const auto rid = as_int(field(r, "resource_id"));
      const double amount = number(r, "amount").value_or(0);
      if (!rid || !(amount > 0)) continue;
      auto& list = t.rewards[*rid];
      // A mission's rewards are handled together, so an earlier entry for it can only be the last
      // one. Two rewards of 100 and 50 of the same resource become one entry of 150.
      if (!list.empty() && list.back().mission == *mid)
        list.back().amount += amount;
      else
        list.push_back({*mid, amount});
    }
  }

  const fs::path tr = cat.dir / "translations";
  for (auto& [id, text] : data::translation_lookup(read_optional(tr / "materials.json"), "resource_description"))
    t.descriptions.emplace(id, plain_text(text));
  const Json ship_buffs = read_optional(tr / "ship_buffs.json");
  // The three lookups fill the same record under one id, so a text with no translation just leaves
  // its own field as it was.
  for (auto& [id, text] : data::translation_lookup(ship_buffs, "ship_ability_desc")) t.ship_texts[id].desc = plain_text(text);
  for (auto& [id, text] : data::translation_lookup(ship_buffs, "ship_ability_shortdesc"))
    t.ship_texts[id].short_desc = plain_text(text);
  for (auto& [id, text] : data::translation_lookup(ship_buffs, "ship_ability_name")) t.ship_texts[id].name = plain_text(text);

  for (const Json& r : cat.resources) {
    const int64_t rid = *as_int(r["id"]);
    const std::string name = data::resource_name(cat, rid);
    // When several resources share a name, try_emplace keeps the first id; the research names
    // below follow the same rule.
    t.resource_ids.try_emplace(name, rid);
    if (auto token = parse_token(name)) t.tokens[token->resource].emplace_back(rid, token->per_piece);
  }
  for (const Json& r : cat.research) {
    const int64_t id = *as_int(r["id"]);
    t.research_ids.try_emplace(data::research_name(cat, id), id);
  }
  return t;
}

// The tables are built through the memo for a given catalog, and callers share the result instead
// of repeating the file reads in build_tables.
std::shared_ptr<const GuideTables> tables(const data::Catalog& cat) {
  static data::CatalogMemo<GuideTables> memo(build_tables);
  return memo.get(cat);
}

}  // namespace quenlow::guide
