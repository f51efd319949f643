/*
 * Collects the missions that must be done before another can be accepted, from the catalog, the
 * curated entries and the player's rows, into one map from gated mission to requirements. Names
 * become ids through an index memoised per catalog, and each source writes through one Builder
 * that merges repeats, so the order in which the sources run decides whose wording is kept. The
 * map is cached until one of its inputs is replaced. Reporting or taking back a requirement leaves
 * that map alone: it hands a complete new row list to the caller's store function.
 */
#include "views/missions/gates.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "model/catalog_memo.h"
#include "model/mission_graph.h"
#include "model/names.h"
#include "model/pickups.h"
#include "model/tables.h"
#include "util/text.h"

namespace quenlow::gates {

using data::as_int;
using data::Catalog;
using data::GateMap;
using json::field;

namespace {

constexpr int64_t TASK_VISIT_PLANET = 3;
constexpr int64_t TASK_TALK = 9;
constexpr int64_t TASK_DIALOGUE_CHOICE = 12;

// Index keys and queries both pass through here, so " Foo " and "foo" meet at one key; folding
// only one side differently would make lookups miss.
std::string name_key(std::string_view name) { return text::lower(text::trim_view(name)); }

// Names of the catalog's missions and systems, matched ignoring case and surrounding blanks.
struct NameIndex {
  // Missions can share a name, so a key leads to a list and callers act on each id in it.
  std::unordered_map<std::string, std::vector<int64_t>> missions;  // key -> ids, ascending
  std::unordered_map<std::string, std::vector<int64_t>> systems;   // key -> ids, ascending
  // Keeps the original spelling, because these names are shown as suggestions.
  std::vector<std::string> names;                                  // distinct mission names, sorted
  std::unordered_map<int64_t, std::vector<int64_t>> by_system;     // system -> missions picked up there
};

NameIndex build_index(const Catalog& cat) {
  NameIndex out;
  std::set<std::string> names;
  std::vector<int64_t> ids;
  for (const Json& m : cat.missions)
    if (auto id = as_int(field(m, "id"))) ids.push_back(*id);
  // Ascending ids make the lists built below ascending too, and the duplicate check on `by_system`
  // relies on it.
  std::sort(ids.begin(), ids.end());
  for (int64_t id : ids) {
    const std::string name = data::mission_name(cat, id);
    out.missions[name_key(name)].push_back(id);
    names.insert(name);
    const Json& pickups = field(*cat.missions.find(id), "pickup_systems");
    if (!pickups.is_array()) continue;
    for (const Json& s : pickups)
      if (auto sid = as_int(s)) {
        auto& list = out.by_system[*sid];
        // One mission's pickups are handled in a row, so checking the back is enough: for mission
        // 40 with systems [7, 7], the second 7 finds 40 there and adds nothing.
        if (list.empty() || list.back() != id) list.push_back(id);
      }
  }
  out.names.assign(names.begin(), names.end());
  std::vector<int64_t> systems;
  for (const Json& s : cat.systems)
    if (auto id = as_int(field(s, "id"))) systems.push_back(*id);
  std::sort(systems.begin(), systems.end());
  for (int64_t sid : systems) {
    const Json label = data::system_label(cat, std::optional<int64_t>(sid));
    if (label.is_object() && label["name"].is_string()) out.systems[name_key(label["name"].get<std::string>())].push_back(sid);
  }
  return out;
}

// Hold the returned pointer for as long as references into the index are used; lookup() and
// Builder only borrow from it.
std::shared_ptr<const NameIndex> name_index(const Catalog& cat) {
  static data::CatalogMemo<NameIndex> memo(build_index);
  return memo.get(cat);
}

const std::vector<int64_t>& lookup(const std::unordered_map<std::string, std::vector<int64_t>>& table, std::string_view name) {
  // Static, so the reference returned for an unknown name outlives the call; callers then simply
  // loop over nothing.
  static const std::vector<int64_t> none;
  auto it = table.find(name_key(name));
  return it == table.end() ? none : it->second;
}

std::string lock_note(const Catalog& cat, int64_t system, int64_t required) {
  const Json label = data::system_label(cat, std::optional<int64_t>(system));
  const std::string name = label.is_object() ? label["name"].get<std::string>() : "this system";
  return fmt::format("You can't warp to {} until {} is done.", name, data::mission_name(cat, required));
}

// Adds entries keyed by the required mission within each gate: the first source to name a
// requirement fixes its source and note.
class Builder {
 public:
  Builder(const Catalog& cat, const NameIndex& index) : cat_(cat), index_(index) {}

  void add(int64_t gated, int64_t required, const char* source, const std::string& note,
           std::optional<int64_t> system = std::nullopt) {
    // Checked before `map_[gated]` creates a key, so a rejected pair leaves no empty gate behind.
    // It also lets sources pass ids the catalog doesn't know.
    if (gated == required || !cat_.missions.contains(gated) || !cat_.missions.contains(required)) return;
    auto& slots = slots_[gated];
    Json& gate = map_[gated];
    if (!gate.is_array()) gate = Json::array();
    // A repeated pair can still gain a system. If mission 10 already needs 5 as "inferred" and a
    // later row locks its system 3 on 5, the entry keeps its source and note but now carries
    // system 3, which readers treat as a system lock.
    if (auto it = slots.find(required); it != slots.end()) {
      if (system) gate[it->second]["system"] = *system;
      return;
    }
    Json entry = {{"id", required}, {"name", data::mission_name(cat_, required)}, {"source", source}, {"note", note}};
    if (system) entry["system"] = *system;
    // The size before the push is the new entry's index. Entries are only appended, so stored
    // indexes stay right.
    slots.emplace(required, gate.size());
    gate.push_back(std::move(entry));
  }

  // Every mission picked up in `system` waits for `required`.
  void lock(int64_t system, int64_t required, const char* source, const std::string& note) {
    if (!cat_.missions.contains(required)) return;
    auto it = index_.by_system.find(system);
    if (it == index_.by_system.end()) return;
    // An empty note asks for the standard sentence, built once here and shared by the missions of
    // the system.
    const std::string text = note.empty() ? lock_note(cat_, system, required) : note;
    for (int64_t gated : it->second) add(gated, required, source, text, system);
  }

  // Moves the map out while `slots_` still describes it, so this must be the last call on a
  // builder.
  GateMap take() { return std::move(map_); }

 private:
  const Catalog& cat_;
  const NameIndex& index_;
  GateMap map_;
  std::unordered_map<int64_t, std::unordered_map<int64_t, size_t>> slots_;  // gated -> required -> entry
};

// A dialogue choice whose outcomes send the player to a planet: the storylines offered on that
// planet only open for the player who picked that outcome.
void add_inferred(const Catalog& cat, Builder& out) {
  std::unordered_map<std::string, std::vector<int64_t>> offered;  // planet id text -> missions offered there
  const auto points = data::pickup_points(cat);
  std::vector<int64_t> offered_ids;
  for (const auto& [mid, list] : *points) offered_ids.push_back(mid);
  // Visiting missions by id, here and for `with_detail`, fixes the order of the inferred entries
  // whatever order the containers iterate in.
  std::sort(offered_ids.begin(), offered_ids.end());
  for (int64_t mid : offered_ids)
    for (const Json& p : points->at(mid)) {
      // The planet key must be made with the same id_text() as the lookup further down, or no
      // planet would match.
      auto& list = offered[data::id_text(field(p, "planet"))];
      if (std::find(list.begin(), list.end(), mid) == list.end()) list.push_back(mid);
    }

  std::vector<int64_t> with_detail;
  for (const auto& [mid, detail] : cat.mission_detail) with_detail.push_back(mid);
  std::sort(with_detail.begin(), with_detail.end());

  std::vector<std::pair<int64_t, int64_t>> pairs;                  // (gated, outcome) in the order found
  // Two choice missions can lead to the same pair; the pair is kept once and the set gathers both
  // names for the note.
  std::map<std::pair<int64_t, int64_t>, std::set<std::string>> places;  // the choice missions behind each pair
  for (int64_t mid : with_detail) {
    const Json& detail = cat.mission_detail.at(mid);
    bool dialogue_choice = false;
    std::vector<int64_t> outcomes;
    data::each_task(detail, [&](const std::string&, const Json& task) {
      const auto type = as_int(field(task, "type"));
      if (type == TASK_DIALOGUE_CHOICE) dialogue_choice = true;
      if (type != TASK_TALK || !field(task, "rewards").is_array()) return;
      for (const Json& r : task["rewards"])
        if (as_int(field(r, "type")) == data::REWARD_UNLOCKS_MISSION)
          if (auto x = as_int(field(r, "resource_id")); x && std::find(outcomes.begin(), outcomes.end(), *x) == outcomes.end())
            outcomes.push_back(*x);
    });
    // A choice needs a dialogue task and at least two different missions unlocked by talk tasks;
    // with one outcome there is nothing the player could have missed.
    if (!dialogue_choice || outcomes.size() < 2) continue;
    for (int64_t x : outcomes) {
      const Json* xd = cat.detail(x);
      if (!xd) continue;
      data::each_task(*xd, [&](const std::string&, const Json& task) {
        if (as_int(field(task, "type")) != TASK_VISIT_PLANET) return;
        const Json& planet = field(field(task, "attributes"), "target_planet");
        if (planet.is_null()) return;
        auto it = offered.find(data::id_text(planet));
        if (it == offered.end()) return;
        for (int64_t y : it->second) {
          // Missions with parents in the catalog already have a known way to open, so only
          // parentless ones get an inferred gate. An outcome offered on its own target planet is
          // not gated on itself.
          if (y == x || !cat.parents_of(y).empty()) continue;
          // Example: mission 10 offers outcomes 20 and 30, and 20 sends the player to a planet
          // where 40 is picked up. That records the pair (40, 20) with the name of 10 as its
          // place.
          auto [slot, fresh] = places.try_emplace({y, x});
          if (fresh) pairs.emplace_back(y, x);
          slot->second.insert(data::mission_name(cat, mid));
        }
      });
    }
  }
  for (const auto& pair : pairs) {
    const std::vector<std::string> names(places[pair].begin(), places[pair].end());
    out.add(pair.first, pair.second, "inferred",
            fmt::format("{} only comes from picking that option in a dialogue choice (in {}).",
                        data::mission_name(cat, pair.second), text::join(names, " / ")));
  }
}

void add_curated(const NameIndex& index, const Json& entries, Builder& out) {
  for (const Json& e : entries) {
    const Json& requires_name = field(e, "requires");
    if (!requires_name.is_string()) continue;
    const std::string note = field(e, "note").is_string() ? e["note"].get<std::string>() : "";
    // Each name resolves to all missions sharing it, so one entry can add several gates; a name
    // the catalog lacks adds none.
    const auto& required = lookup(index.missions, requires_name.get<std::string>());
    // A system name takes precedence: when it is text, `mission` is not looked at, even if the
    // system is unknown.
    if (const Json& system = field(e, "system"); system.is_string()) {
      for (int64_t sid : lookup(index.systems, system.get<std::string>()))
        for (int64_t x : required) out.lock(sid, x, "curated", note);
    } else if (const Json& mission = field(e, "mission"); mission.is_string()) {
      for (int64_t y : lookup(index.missions, mission.get<std::string>()))
        for (int64_t x : required) out.add(y, x, "curated", note);
    }
  }
}

void add_user(const Json& rows, Builder& out) {
  for (const Json& row : rows) {
    const auto required = as_int(field(row, "requires"));
    if (!required) continue;
    // System 0 counts as no system, so such a row falls through to its mission.
    if (auto system = as_int(field(row, "system")); system && *system != 0)
      out.lock(*system, *required, "you", "");
    else if (auto mission = as_int(field(row, "mission")))
      out.add(*mission, *required, "you", "You reported this from the game.");
  }
}

// A value that isn't a whole number matches nothing.
bool in(const std::vector<int64_t>& ids, const Json& value) {
  const auto id = as_int(value);
  return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

}  // namespace

GateMap _gates(const data::Snapshot& snap) {
  const Catalog& cat = snap.cat();
  // This local pointer keeps the index alive while the builder refers to it.
  const auto index = name_index(cat);
  Builder builder(cat, *index);
  add_inferred(cat, builder);
  add_curated(*index, *snap.curated_gates, builder);
  add_user(load_user(snap), builder);
  return builder.take();
}

std::shared_ptr<const GateMap> gates(const data::Snapshot& snap) {
  // One map, kept with what it was built from (held, so their identities stay theirs).
  struct Entry {
    data::CatalogPtr catalog;
    std::shared_ptr<const Json> user, curated;
    std::shared_ptr<const GateMap> map;
  };
  static std::mutex mutex;  // guards last; a miss builds under it so concurrent requests build once
  static Entry last;
  std::lock_guard lock(mutex);
  // Inputs are compared by pointer, not content, so changed rows must arrive in a new object;
  // editing them in place would keep serving the old map.
  if (last.map && last.catalog == snap.catalog && last.user == snap.gates && last.curated == snap.curated_gates)
    return last.map;
  // The new map is built before `last` is assigned, so an exception leaves the previous entry
  // intact. Callers holding the old map keep it alive through their own pointer.
  last = {snap.catalog, snap.gates, snap.curated_gates, std::make_shared<const GateMap>(_gates(snap))};
  return last.map;
}

// The reference points into the snapshot's rows, so the rows must outlive its use.
const Json& load_user(const data::Snapshot& snap) { return *snap.gates; }

Json report(const data::Snapshot& snap, const Json& rows, int64_t mission, const std::string& requires_name,
            bool whole_system, int64_t now, const Store& store) {
  const Catalog& cat = snap.cat();
  const auto index = name_index(cat);
  // The errors below return before `store` is called, so a failed report changes nothing.
  const std::vector<int64_t>& candidates = lookup(index->missions, requires_name);
  if (candidates.empty()) {
    const std::string needle = name_key(requires_name);
    Json suggestions = Json::array();
    // Substring matches come from a sorted list, so the cap of eight keeps the first ones in that
    // order.
    for (const std::string& name : index->names) {
      if (suggestions.size() == 8) break;
      if (text::lower(name).find(needle) != std::string::npos) suggestions.push_back(name);
    }
    return {{"ok", false}, {"error", fmt::format("No mission called '{}'.", requires_name)}, {"suggestions", suggestions}};
  }
  const Json* item = cat.missions.find(mission);
  if (!item) return {{"ok", false}, {"error", "Unknown mission."}};

  Json fresh = Json::array();
  if (whole_system) {
    const Json& pickups = field(*item, "pickup_systems");
    // With several pickup systems, only the first listed is locked.
    const auto system = pickups.is_array() && !pickups.empty() ? as_int(pickups[0]) : std::nullopt;
    if (!system) return {{"ok", false}, {"error", "This mission isn't picked up in a system, so it can't lock one."}};
    for (const Json& row : rows)
      if (!(as_int(field(row, "system")) == system && in(candidates, field(row, "requires")))) fresh.push_back(row);
    // Old rows for the same pair were left out above, so reporting again renews `added` instead of
    // adding a duplicate.
    for (int64_t c : candidates)
      if (c != mission) fresh.push_back({{"system", *system}, {"requires", c}, {"added", now}});
  } else {
    for (const Json& row : rows) {
      // A row with a nonzero system is a system lock and is kept here, even if its other fields
      // match.
      const bool lock_row = as_int(field(row, "system")).value_or(0) != 0;
      if (lock_row || as_int(field(row, "mission")) != mission || !in(candidates, field(row, "requires"))) fresh.push_back(row);
    }
    for (int64_t c : candidates)
      if (c != mission) fresh.push_back({{"mission", mission}, {"requires", c}, {"added", now}});
  }
  store(fresh);
  return {{"ok", true}};
}

Json remove(const Json& rows, int64_t mission, int64_t requires_id, std::optional<int64_t> system, const Store& store) {
  Json fresh = Json::array();
  for (const Json& row : rows) {
    const int64_t row_system = as_int(field(row, "system")).value_or(0);
    // Without a system, only rows that carry none (absent or 0) can match, so taking back a
    // mission's gate leaves a system lock on the same requirement in place.
    const bool same = as_int(field(row, "requires")) == requires_id &&
                      (system ? row_system == *system : row_system == 0 && as_int(field(row, "mission")) == mission);
    if (!same) fresh.push_back(row);
  }
  // Runs even when no row matched; the stored list then equals the old one and the answer is still
  // ok.
  store(fresh);
  return {{"ok", true}};
}

}  // namespace quenlow::gates
