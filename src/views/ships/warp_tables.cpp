// The catalog side of warp range: which research gives flat warp range to which ships, and each hull's
// warp engines per tier.
#include <algorithm>
#include <mutex>
#include <regex>

#include "model/catalog_memo.h"
#include "model/names.h"
#include "util/text.h"
#include "views/research/research.h"
#include "views/ships/ships.h"
#include "views/ships/warp_internal.h"

namespace quenlow::warp::detail {

using data::as_int;
using data::Catalog;
using json::field;

namespace {

// Accepts both list shapes, plain numbers or objects with a `value`. The position in the result
// stands for the level, so an entry that isn't a number becomes 0 instead of being dropped: [5,
// null, 12] gives 5, 0, 12 and level 3 still reads 12.
std::vector<double> buff_values(const Json& buff) {
  std::vector<double> out;
  const Json& values = field(buff, "values");
  if (!values.is_array()) return out;
  for (const Json& v : values) {
    const Json& value = v.is_object() ? field(v, "value") : v;
    out.push_back(value.is_number() ? value.get<double>() : 0.0);
  }
  return out;
}

// Returns a reference into `item`, or to a static null when there is no buff, so the address
// load_research takes of the result stays valid as long as the item does.
const Json& first_buff(const Json& item) {
  const Json& buffs = field(item, "buffs");
  static const Json none;
  return buffs.is_array() && !buffs.empty() ? buffs[0] : none;
}

// Every catalog ship's name core with its hull, longest first: a description naming "Harrow Lance II"
// must not be taken for the "Harrow Lance".
std::vector<std::pair<std::string, int64_t>> ship_cores(const Catalog& cat) {
  std::vector<std::pair<std::string, int64_t>> cores;
  for (const Json& ship : cat.ships)
    if (auto hull = as_int(field(ship, "id"))) cores.emplace_back(name_core(data::ship_name(cat, *hull)), *hull);
  std::stable_sort(cores.begin(), cores.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  return cores;
}

// Picks research by the words of its description, then reads the numbers from its first buff. An
// entry is left out as soon as one needed part is missing, so each one returned has a description,
// a flat bonus and a scope.
WarpResearchList load_research(const Catalog& cat) {
  WarpResearchList out;
  const auto descriptions = data::_research_descriptions(cat);
  const auto files = data::_research_details(cat);
  const auto cores = ship_cores(cat);
  static const std::regex faction_words(R"(all (\w+) ships)");

  for (const Json& item : cat.research) {
    const std::string loca = data::id_text(field(item, "loca_id"));
    const auto desc = loca.empty() ? descriptions->end() : descriptions->find(loca);
    if (desc == descriptions->end()) continue;
    const std::string low = text::lower(desc->second);
    // The matching works on the lower-case copy. A bonus that needs an officer on duty is dropped
    // here, before any values are read.
    if (low.find("warp range") == std::string::npos || low.find("on duty") != std::string::npos) continue;
    const auto rid = as_int(field(item, "id"));
    if (!rid) continue;

    // The buff in the research list comes first; the research's own file is consulted only when
    // that one holds no values. `files` is kept in a local because `buff` may point into it.
    const Json* buff = &first_buff(item);
    if (buff_values(*buff).empty()) {
      auto own = files->find(*rid);
      buff = own == files->end() ? nullptr : &first_buff(own->second);
    }
    // A null buff from first_buff fails the object test, and a percentage can't be added to a flat
    // distance, so both are skipped.
    if (!buff || !buff->is_object() || json::truthy(field(*buff, "value_is_percentage"))) continue;

    WarpResearch r;
    r.rid = *rid;
    r.name = data::research_name(cat, *rid);
    r.values = buff_values(*buff);
    r.max = as_int(field(item, "max_level")).value_or(static_cast<int64_t>(r.values.size()));
    r.consumes = low.find("consumes") != std::string::npos;
    r.text = text::trim(desc->second);
    std::smatch m;
    // The scope is tried from widest to narrowest. "all ships" has no word between the two, so the
    // faction pattern would not match it; "all harrow ships" gives the faction "harrow".
    if (low.find("all ships") != std::string::npos) {
      r.scope = "all";
    } else if (std::regex_search(low, m, faction_words)) {
      r.scope = "faction";
      r.faction = m[1].str();
    } else {
      // The cores come longest first, so the first hit is the most specific name. Cores of three
      // characters or fewer are passed over, as they could turn up inside other words, and an
      // empty one would be found in every text.
      auto named = std::find_if(cores.begin(), cores.end(), [&](const auto& core) {
        return core.first.size() > 3 && low.find(core.first) != std::string::npos;
      });
      // A description that names no known ship is dropped, because there is no hull to give the
      // bonus to.
      if (named == cores.end()) continue;
      r.scope = "ship";
      r.hull = named->second;
    }
    out.push_back(std::move(r));
  }
  return out;
}

HullWarp load_hull(const Json& file) {
  HullWarp out;
  if (auto type = as_int(field(file, "hull_type"))) out.hull_type = *type;
  const Json& tiers = field(file, "tiers");
  if (!tiers.is_array()) return out;
  for (size_t i = 0; i < tiers.size(); ++i) {
    const Json& tier = tiers[i];
    // A tier without a number takes its place in the list, counted from 1: the entry at index 2
    // becomes tier 3.
    const int64_t number = as_int(field(tier, "tier")).value_or(static_cast<int64_t>(i) + 1);
    const Json& components = field(tier, "components");
    if (!components.is_array()) continue;
    // Stays empty until a warp component is seen, which keeps a tier without one apart from a tier
    // whose engine has distance 0. Only the latter gets a tier_engines row. Distances 8 and 12 in
    // one tier give 12.
    std::optional<double> largest;
    for (const Json& c : components) {
      const Json& data = field(c, "data");
      if (field(data, "tag") != "Warp") continue;
      const Json& distance = field(data, "distance");
      const double d = distance.is_number() ? distance.get<double>() : 0.0;
      out.engines.push_back({number, as_int(field(c, "id")).value_or(0), d});
      largest = std::max(largest.value_or(d), d);
    }
    if (largest) out.tier_engines.emplace_back(number, *largest);
  }
  return out;
}

}  // namespace

// The prefix must be followed by white space and only one is removed: "The Harrow" becomes
// "harrow", while "Thexan" just becomes "thexan".
std::string name_core(std::string_view name) {
  static const std::regex prefix(R"(^(u\.s\.s\.|i\.s\.s\.|the)\s+)");
  return std::regex_replace(text::lower(text::trim_view(name)), prefix, "", std::regex_constants::format_first_only);
}

std::shared_ptr<const WarpResearchList> warp_research(const Catalog& cat) {
  static data::CatalogMemo<WarpResearchList> memo(load_research);
  try {
    return memo.get(cat);
  } catch (const std::exception&) {
    // A research file that can't be read: no research counts this time, and the next call tries again.
    return std::make_shared<const WarpResearchList>();
  }
}

std::shared_ptr<const HullWarp> hull_warp(const Catalog& cat, int64_t hull) {
  // Hull tier lists, at most kMaxHulls of them, for the catalog of `generation`.
  static constexpr size_t kMaxHulls = 256;
  // The lock is not held while a hull is loaded. Two threads may therefore load the same hull at
  // once; emplace keeps the first result and each caller still gets a complete value.
  static std::mutex mutex;  // guards generation and hulls
  static uint64_t generation = 0;
  static std::unordered_map<int64_t, std::shared_ptr<const HullWarp>> hulls;
  // Registered once, on the first call. Being static, it adds no further callback on later calls.
  static const uint64_t reload = data::register_catalog_memo([] {
    std::lock_guard lock(mutex);
    hulls.clear();
    generation = 0;
  });
  (void)reload;
  {
    std::lock_guard lock(mutex);
    if (generation == cat.generation)
      if (auto it = hulls.find(hull); it != hulls.end()) return it->second;
  }
  // A hull without a file is cached as an empty HullWarp, while a load that throws is returned
  // without being stored.
  std::shared_ptr<const HullWarp> value;
  try {
    const auto files = data::ship_details(cat);
    auto file = files->find(hull);
    value = std::make_shared<const HullWarp>(file == files->end() ? HullWarp{} : load_hull(file->second));
  } catch (const std::exception&) {
    return std::make_shared<const HullWarp>();  // unreadable ship files: no tiers, tried again next time
  }
  std::lock_guard lock(mutex);
  // Entries of different catalogs never mix: a new generation empties the map before its first
  // hull goes in.
  if (generation != cat.generation) {
    hulls.clear();
    generation = cat.generation;
  }
  // At the limit the whole map is dropped. Callers keep what they hold through their shared
  // pointers.
  if (hulls.size() >= kMaxHulls) hulls.clear();
  hulls.emplace(hull, value);
  return value;
}

// The last match wins, not the largest, so the result depends on the order of `engines`. With
// distances 6, 10 and 14 at tiers 1, 2 and 3, a ship at tier 3 gets 14 if that component is
// installed and 10 if it isn't.
double engine_range(const HullWarp& hull, int64_t tier, const std::unordered_set<int64_t>& installed) {
  double range = 0;
  for (const auto& e : hull.engines) {
    if (e.tier > tier) continue;
    if (e.tier == tier && !installed.count(e.id)) continue;
    range = e.distance;
  }
  return range;
}

}  // namespace quenlow::warp::detail
