/*
 * Finds the missions where a story choice is made and works out what each option shuts off.
 * choice_points derives the choices from the catalog; reachable collects what an option still
 * leads to, and closes_with spreads a loss through unlock links and gates until nothing more
 * falls. mission_choice and choice_brief describe the options with these results, and
 * lost_by_choice lists what the choices already made have closed. The gate index, the option
 * summaries and the last lost map are cached in function statics, each under its own mutex.
 */
#include "views/missions/choices.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>
#include <tuple>

#include "model/catalog_memo.h"
#include "model/mission_graph.h"
#include "model/names.h"
#include "model/pickups.h"
#include "model/tables.h"
#include "views/missions/gates.h"

namespace quenlow::choices {

using data::as_int;
using data::Catalog;
using data::GateMap;
using data::IdSet;
using json::field;

namespace {

// The game hands a mission out by itself when no system and no planet offers it.
bool automatic(const Catalog& cat, const data::PickupMap& points, int64_t mid) {
  const Json* item = cat.missions.find(mid);
  if (!item) return false;
  const Json& systems = field(*item, "pickup_systems");
  if (systems.is_array() && !systems.empty()) return false;
  auto it = points.find(mid);
  return it == points.end() || !it->second.is_array() || it->second.empty();
}

// True when some task of the mission lists two or more next steps. Without detail data there is no
// sign of a branch, and the mission can't become a choice point.
bool has_branch(const Catalog& cat, int64_t mid) {
  const Json* detail = cat.detail(mid);
  if (!detail) return false;
  bool branch = false;
  data::each_task(*detail, [&](const std::string&, const Json& task) {
    const Json& next = field(task, "next_steps");
    if (next.is_array() && next.size() > 1) branch = true;
  });
  return branch;
}

// A follow-up that a system or planet offers is no option. Example: a branching mission with
// automatic children 11 and 12 is a choice point when their names differ; with one shared name it
// is not.
ChoicePoints build_points(const Catalog& cat) {
  ChoicePoints out;
  const auto points = data::pickup_points(cat);
  std::vector<int64_t> parents;
  for (const auto& [mid, kids] : cat.children) parents.push_back(mid);
  std::sort(parents.begin(), parents.end());
  for (int64_t mid : parents) {
    std::vector<int64_t> options;
    std::set<std::string> names;
    for (int64_t child : cat.children_of(mid))
      if (automatic(cat, *points, child)) {
        options.push_back(child);
        names.insert(data::mission_name(cat, child));
      }
    if (options.size() >= 2 && names.size() >= 2 && has_branch(cat, mid)) out.emplace(mid, std::move(options));
  }
  return out;
}

// Breadth-first walk along the unlock links, gates ignored; the result includes `from` itself. The
// insert into `seen` decides what is queued, so a loop in the links still ends.
IdSet reachable(const Catalog& cat, int64_t from) {
  IdSet seen = {from};
  std::deque<int64_t> queue = {from};
  while (!queue.empty()) {
    const int64_t m = queue.front();
    queue.pop_front();
    for (int64_t c : cat.children_of(m))
      if (seen.insert(c).second) queue.push_back(c);
  }
  return seen;
}

std::string faction_name(const Catalog& cat, int64_t mid) {
  const Json* item = cat.missions.find(mid);
  if (!item) return {};
  if (auto fid = as_int(field(*item, "faction")))
    if (const auto* name = data::FACTIONS.find(*fid)) return std::string(*name);
  return {};
}

Json faction_json(const std::string& name) { return name.empty() ? Json(nullptr) : Json(name); }

// The account's gates (the closing follows them), with the reverse index the closing walks.
struct GateIndex {
  // Holding the map keeps its address from being reused, which lets gate_index and the caches
  // below recognise the same gates by comparing pointers.
  std::shared_ptr<const GateMap> gates;
  std::unordered_map<int64_t, std::vector<int64_t>> gated_on;  // required mission -> gated missions
};

std::shared_ptr<const GateIndex> gate_index(const data::Snapshot& snap) {
  static std::mutex mutex;  // guards last
  static std::shared_ptr<const GateIndex> last;
  const auto map = gates::gates(snap);
  std::lock_guard lock(mutex);
  if (last && last->gates == map) return last;
  auto index = std::make_shared<GateIndex>();
  index->gates = map;
  for (const auto& [gated, gate] : *map)
    for (const Json& entry : gate)
      if (auto id = as_int(field(entry, "id"))) index->gated_on[*id].push_back(gated);
  last = std::move(index);
  return last;
}

// `kept` never gets lost and so never passes the loss on: what the picked option reaches and what the
// account already has stay open, and a mission gated on one of them keeps its way in.
IdSet closes_with(const Catalog& cat, const GateIndex& index, const IdSet& seeds, const IdSet& kept = {}) {
  IdSet lost;
  for (int64_t s : seeds)
    if (!kept.count(s)) lost.insert(s);
  // Two ways to be gone: all parents are lost, or one gate group has nothing but lost missions. A
  // mission without parents can fall through its gate alone. Example: ids 5 and 7 without a system
  // form one group, so losing 5 leaves the mission open and losing 7 as well closes it; a further
  // id 9 alone under system 3 closes it by itself.
  const auto gone = [&](int64_t mid) {
    if (lost.count(mid) || kept.count(mid)) return false;
    const auto& parents = cat.parents_of(mid);
    if (!parents.empty() && std::all_of(parents.begin(), parents.end(), [&](int64_t p) { return lost.count(p) != 0; }))
      return true;
    auto g = index.gates->find(mid);
    if (g == index.gates->end()) return false;
    // Mission requirements form one group, each locked system a group of its own.
    std::map<std::optional<int64_t>, bool> all_lost;
    for (const Json& entry : g->second) {
      std::optional<int64_t> group;
      if (const Json& s = field(entry, "system"); !s.is_null()) group = as_int(s).value_or(0);
      // An entry without a readable id counts as not lost and so keeps its group open.
      const auto id = as_int(field(entry, "id"));
      const bool is_lost = id && lost.count(*id);
      auto [slot, fresh] = all_lost.try_emplace(group, is_lost);
      if (!fresh) slot->second = slot->second && is_lost;
    }
    return std::any_of(all_lost.begin(), all_lost.end(), [](const auto& g) { return g.second; });
  };
  // Only a mission that just got lost can tip the missions it unlocks or gates.
  std::deque<int64_t> queue(lost.begin(), lost.end());
  // A mission is queued once, when it enters `lost`, so the walk ends. One that held out earlier
  // is tested again when another of its parents or requirements falls: with parents A and B,
  // losing A changes nothing and losing B then takes it.
  while (!queue.empty()) {
    const int64_t m = queue.front();
    queue.pop_front();
    const auto tip = [&](int64_t next) {
      if (gone(next)) {
        lost.insert(next);
        queue.push_back(next);
      }
    };
    for (int64_t c : cat.children_of(m)) tip(c);
    if (auto it = index.gated_on.find(m); it != index.gated_on.end())
      for (int64_t y : it->second) tip(y);
  }
  return lost;
}

int64_t recommended_level(const Catalog& cat, int64_t mid) {
  const Json* item = cat.missions.find(mid);
  return item ? as_int(field(*item, "recommeded_level")).value_or(0) : 0;
}

// What picking `option` closes: the other options' closing, minus what the option itself reaches.
Json option_summary(const Catalog& cat, const GateIndex& index, const std::vector<int64_t>& options, int64_t option) {
  IdSet others;
  for (int64_t o : options)
    if (o != option) others.insert(o);
  // What the option leads to is passed as `kept`: a mission that both this option and another lead
  // to stays open, and so do missions that still have it as a parent.
  const IdSet reach = reachable(cat, option);
  std::vector<std::tuple<int64_t, std::string>> closed;
  for (int64_t m : closes_with(cat, index, others, reach))
    if (!reach.count(m)) closed.emplace_back(recommended_level(cat, m), data::mission_name(cat, m));
  std::sort(closed.begin(), closed.end());
  // Names are counted, not missions, so copies sharing a name count once. The sort has put the
  // lowest recommended levels first: twelve distinct names give a count of 12 and the first 8 as
  // examples.
  std::set<std::string> seen;
  Json examples = Json::array();
  for (const auto& [level, name] : closed) {
    if (!seen.insert(name).second) continue;
    if (examples.size() < 8) examples.push_back(name);
  }
  return {{"id", option},
          {"name", data::mission_name(cat, option)},
          {"faction", faction_json(faction_name(cat, option))},
          {"closes", {{"count", seen.size()}, {"examples", std::move(examples)}}}};
}

// The option summaries of one choice mission, kept per catalog and gate map.
std::shared_ptr<const Json> summaries(const data::Snapshot& snap, int64_t mid, const std::vector<int64_t>& options) {
  static std::mutex mutex;  // guards the three below
  static uint64_t generation = 0;
  static std::shared_ptr<const GateMap> gates_seen;
  static std::unordered_map<int64_t, std::shared_ptr<const Json>> cache;
  const auto index = gate_index(snap);
  std::lock_guard lock(mutex);
  // One change drops the summaries of every choice mission, since a summary rests on the whole
  // catalog and gate map. The options aren't part of the key, so they must be those of `mid` in
  // this catalog.
  if (generation != snap.cat().generation || gates_seen != index->gates) {
    cache.clear();
    generation = snap.cat().generation;
    gates_seen = index->gates;
  }
  if (auto it = cache.find(mid); it != cache.end()) return it->second;
  Json list = Json::array();
  for (int64_t o : options) list.push_back(option_summary(snap.cat(), *index, options, o));
  auto value = std::make_shared<const Json>(std::move(list));
  cache.emplace(mid, value);
  return value;
}

// Options without a faction are ignored, so one faction plus a null is not a faction choice.
bool faction_choice(const Json& options) {
  std::set<std::string> factions;
  for (const Json& o : options)
    if (o["faction"].is_string()) factions.insert(o["faction"].get<std::string>());
  return factions.size() >= 2;
}

struct Made {
  int64_t choice, picked;
  std::vector<int64_t> others;
  bool operator==(const Made&) const = default;
};

}  // namespace

std::shared_ptr<const ChoicePoints> choice_points(const Catalog& cat) {
  static data::CatalogMemo<ChoicePoints> memo(build_points);
  return memo.get(cat);
}

std::shared_ptr<const IdSet> choice_ids(const Catalog& cat) {
  static data::CatalogMemo<IdSet> memo([](const Catalog& c) {
    IdSet ids;
    for (const auto& [mid, options] : *choice_points(c)) ids.insert(mid);
    return ids;
  });
  return memo.get(cat);
}

IdSet closes(const Catalog& cat, const GateMap& gates, const IdSet& seeds) {
  GateIndex index;
  // The no-op deleter makes this pointer a mere view of the caller's map; that holds because the
  // index is local and gone once the call returns.
  index.gates = std::shared_ptr<const GateMap>(&gates, [](const GateMap*) {});
  for (const auto& [gated, gate] : gates)
    for (const Json& entry : gate)
      if (auto id = as_int(field(entry, "id"))) index.gated_on[*id].push_back(gated);
  return closes_with(cat, index, seeds);
}

Json mission_choice(const data::Snapshot& snap, int64_t mid) {
  const auto points = choice_points(snap.cat());
  auto it = points->find(mid);
  if (it == points->end()) return nullptr;
  const auto options = summaries(snap, mid, it->second);
  const IdSet& done = snap.account->done;
  const IdSet& active = snap.account->active;
  std::optional<int64_t> picked;
  for (int64_t o : it->second)
    if (done.count(o)) {
      picked = o;
      break;
    }
  // An option in the log counts only when none is done; within each pass the first option in list
  // order wins.
  if (!picked)
    for (int64_t o : it->second)
      if (active.count(o)) {
        picked = o;
        break;
      }
  Json list = Json::array();
  for (const Json& o : *options) {
    // The cached summaries hold nothing about the account, so `picked` goes on a copy.
    Json row = o;
    row["picked"] = picked && as_int(o["id"]) == picked;
    list.push_back(std::move(row));
  }
  const bool factions = faction_choice(list);
  return {{"options", std::move(list)}, {"made", picked.has_value()}, {"faction_choice", factions}, {"done", done.count(mid) != 0}};
}

Json choice_brief(const data::Snapshot& snap, int64_t mid) {
  Json full = mission_choice(snap, mid);
  if (full.is_null() || full["made"] == true) return nullptr;
  Json options = Json::array();
  for (const Json& o : full["options"])
    options.push_back({{"name", o["name"]}, {"faction", o["faction"]}, {"closes", o["closes"]["count"]}});
  return {{"faction_choice", full["faction_choice"]}, {"options", std::move(options)}};
}

std::shared_ptr<const data::LostMap> lost_by_choice(const data::Snapshot& snap) {
  const Catalog& cat = snap.cat();
  const IdSet& done = snap.account->done;
  const IdSet& active = snap.account->active;
  const auto mine = [&](int64_t m) { return done.count(m) != 0 || active.count(m) != 0; };
  std::vector<Made> made;
  for (const auto& [choice, options] : *choice_points(cat)) {
    // A choice counts as made when the choice mission and one of its options are done or in the
    // log; the first such option in the list is taken as picked.
    if (!mine(choice)) continue;
    auto picked = std::find_if(options.begin(), options.end(), mine);
    if (picked == options.end()) continue;
    Made m{choice, *picked, {}};
    for (int64_t o : options)
      if (o != *picked) m.others.push_back(o);
    made.push_back(std::move(m));
  }

  static std::mutex mutex;  // guards the four below
  static uint64_t generation = 0;
  static std::shared_ptr<const GateMap> gates_seen;
  static std::vector<Made> made_seen;
  static std::shared_ptr<const data::LostMap> last;
  const auto index = gate_index(snap);
  std::lock_guard lock(mutex);
  if (last && generation == cat.generation && gates_seen == index->gates && made_seen == made) return last;

  data::LostMap lost;
  for (const Made& m : made) {
    // What the account has is kept besides what the picked option leads to, so a mission in hand
    // is neither reported lost nor a reason to close its follow-ups.
    IdSet kept = reachable(cat, m.picked);
    kept.insert(done.begin(), done.end());
    kept.insert(active.begin(), active.end());
    const IdSet others(m.others.begin(), m.others.end());
    std::vector<int64_t> closed;
    for (int64_t x : closes_with(cat, *index, others, kept))
      if (!kept.count(x)) closed.push_back(x);
    std::sort(closed.begin(), closed.end());
    // Choices are visited in ascending id, so a mission closed by two of them is credited to the
    // lower choice id.
    for (int64_t x : closed) lost.try_emplace(x, Json{{"in", m.choice}, {"picked", m.picked}});
  }
  last = std::make_shared<const data::LostMap>(std::move(lost));
  generation = cat.generation;
  gates_seen = index->gates;
  made_seen = std::move(made);
  return last;
}

}  // namespace quenlow::choices
