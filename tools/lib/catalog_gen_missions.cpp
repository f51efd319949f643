// Missions: storylines linked by unlock rewards, choices with branches, parallel copies, special
// missions and loops, each with a task graph of every task kind.
#include <algorithm>

#include <fmt/format.h>

#include "lib/catalog_gen_world.h"

namespace quenlow::tools::catgen {

namespace {

// Fills the world with generated missions from seeded random streams, then turns them into JSON. A
// first pass adds whole storylines, linking missions by unlock rewards and offering some of them
// on planets, and notes working levels, choices and visited planets under the mission ids. A
// second pass reads those notes to give each mission its tasks, warp values and final rewards, so
// it can start only once the storylines exist. Writing comes last and works from the finished
// world alone, producing a summary list, one detail per mission and a table of texts. The order of
// random draws shapes the result, so an added or moved draw changes what follows it in the same
// stream.
enum class Story { chain, choice, copy, special, story_start, loop, standalone, duplicate };

// Missions are passed around as indices into w_.missions, because add() grows that vector and a
// held pointer or reference could dangle. The side tables are keyed by mission id instead, as the
// second pass works from a Mission and not from its index.
class MissionBuilder {
 public:
  // System levels must lie in 0 to 79, since they index the 80 buckets directly. The stored
  // indices stay right only while w.systems is neither reordered nor shortened.
  explicit MissionBuilder(World& w) : w_(w), rng_(stream(w.options.seed, "missions")), by_level_(80) {
    for (size_t i = 0; i < w.systems.size(); ++i) {
      by_level_[static_cast<size_t>(w.systems[i].level)].push_back(i);
      sys_index_[w.systems[i].id] = i;
    }
  }

  // The target is a minimum: a storyline is always added whole, so the last one may pass it.
  void run() {
    const size_t target = w_.full ? 4000 : 60;
    // Every kind of storyline early on, so the small catalog has them all; then a random mix.
    const std::vector<Story> opening = {Story::chain,      Story::choice,     Story::copy,      Story::special,
                                        Story::story_start, Story::loop,      Story::standalone, Story::duplicate,
                                        Story::choice,     Story::chain};
    size_t n = 0;
    while (w_.missions.size() < target) {
      Story s = n < opening.size() ? opening[n] : pick_story();
      ++n;
      const int level = static_cast<int>(rng_.range(1, 65));
      switch (s) {
        case Story::chain: chain(level, static_cast<int>(rng_.range(3, 9))); break;
        case Story::choice: choice(level); break;
        case Story::copy: copy(); break;
        case Story::special: special(level); break;
        case Story::story_start: story_start(level); break;
        case Story::loop: loop(level); break;
        case Story::standalone: standalone(level); break;
        case Story::duplicate: duplicate(); break;
      }
    }
    // Has to wait for the loop above: task building looks up option missions by index and reads
    // the choices and visits gathered there. Nothing is added to the vector from here on, so the
    // references hold.
    for (auto& m : w_.missions) finish(m);
    noise();
  }

 private:
  // The thresholds are cumulative. Out of 100 draws: chain 40, choice 8, copy 6, special 8, story
  // start 4, loop 3, standalone 27, duplicate 4.
  Story pick_story() {
    const int64_t r = rng_.range(0, 99);
    if (r < 40) return Story::chain;
    if (r < 48) return Story::choice;
    if (r < 54) return Story::copy;
    if (r < 62) return Story::special;
    if (r < 66) return Story::story_start;
    if (r < 69) return Story::loop;
    if (r < 96) return Story::standalone;
    return Story::duplicate;
  }

  // Changes only the faction stored on the mission. Callers still pass the plain territory to
  // give_pickup, so the pickup is sought in the storyline's own space.
  int64_t faction_for(int64_t territory) {
    if (rng_.chance(0.02)) return kZerhan;  // a faction the main table lacks
    return territory;
  }

  // Returns an index, as the push may move the earlier missions in memory. Callers must also set
  // levels_ for the new id, or the second pass would build the mission for level 0.
  size_t add(const std::string& name, int level, int64_t faction, int64_t chain) {
    Mission m;
    m.id = w_.fresh_id(rng_);
    m.art = rng_.range(100, 9999);
    m.name = name;
    m.level = level;
    m.faction = faction;
    m.chain = chain;
    w_.missions.push_back(std::move(m));
    return w_.missions.size() - 1;
  }

  // A system near the level, of the faction when one is close.
  size_t system_near(int level, int64_t faction) {
    size_t fallback = SIZE_MAX;
    for (int d = 0; d < 80; ++d) {
      for (int l : {level - d, level + d}) {
        // Level 0 systems have a bucket but are never picked, and the upper bound keeps the index
        // inside the 80 buckets.
        if (l < 1 || l >= 80) continue;
        const auto& bucket = by_level_[static_cast<size_t>(l)];
        if (bucket.empty()) continue;
        for (int tries = 0; tries < 4; ++tries) {
          const size_t si = bucket[static_cast<size_t>(rng_.range(0, static_cast<int64_t>(bucket.size()) - 1))];
          const auto& s = w_.systems[si];
          // Deep and mirror systems cannot become the fallback either.
          if (s.deep || s.mirror) continue;
          if (faction == -2 || s.factions.front() == faction) return si;
          if (fallback == SIZE_MAX) fallback = si;
        }
      }
      if (fallback != SIZE_MAX && d >= 3) return fallback;
    }
    // Index 0 is the last resort when no bucket gave a usable system.
    return fallback == SIZE_MAX ? 0 : fallback;
  }

  // The system must have at least one planet, as the range would otherwise end at -1.
  void offer_on_planet(size_t mi, size_t si) {
    auto& planets = w_.systems[si].planets;
    planets[static_cast<size_t>(rng_.range(0, static_cast<int64_t>(planets.size()) - 1))].missions.push_back(
        w_.missions[mi].id);
  }

  // The pickup list gets one system only. The planet offer is a separate draw, so about a tenth of
  // missions name a pickup system without being offered there, and the extra offers elsewhere are
  // not recorded in the pickup list.
  void give_pickup(size_t mi, int level, int64_t faction) {
    const size_t si = system_near(level, faction);
    w_.missions[mi].pickup.push_back(w_.systems[si].id);
    if (rng_.chance(0.9)) offer_on_planet(mi, si);
    if (rng_.chance(0.06)) {  // offered in more places
      for (int k = 0; k < 3; ++k) offer_on_planet(mi, system_near(level, -2));
    }
  }

  // The link is stored as a reward on the earlier mission; finish() later moves it behind the
  // resource rewards.
  void unlock(size_t from, size_t to) {
    w_.missions[from].rewards.push_back({kUnlockMission, w_.missions[to].id, 1});
  }

  int64_t territory() {
    static const std::vector<int64_t> t = {kFederation, kKarvan, kSelvan, -1, kAugmented, kRogue, kOrvessi};
    return rng_.pick(t);
  }

  // Gives the level shown in the catalog: 12% become 1 and 2% become -1, which write_missions
  // turns into null. The real level goes to levels_, so tasks and rewards still fit the storyline.
  int placeholder_level(int level) {
    const int64_t r = rng_.range(0, 99);
    if (r < 12) return 1;
    if (r < 14) return -1;  // null
    return level;
  }

  // Missions rise one level per step up to 70, so a start at 65 with six missions gives 65, 66,
  // 67, 68, 69, 70. The value -3 asks for a random territory; -1 could not serve for that, as it
  // is itself one of the territories. Later missions are reached by unlocks, and a quarter of them
  // also get a pickup.
  std::vector<size_t> chain(int level, int length, int64_t fixed_faction = -3) {
    const int64_t t = fixed_faction == -3 ? territory() : fixed_faction;
    const std::string stem = title_words(rng_);
    std::vector<size_t> members;
    int64_t chain_id = -1;
    for (int i = 0; i < length; ++i) {
      const int lvl = std::min(70, level + i);
      const size_t mi = add(i == 0 ? stem : fmt::format("{}: {}", stem, title_words(rng_)), placeholder_level(lvl),
                            faction_for(t), chain_id);
      if (i == 0) {
        // The chain is named after its first mission, whose id exists only after add(), so that
        // mission is patched here and later ones receive the value directly. In 7% of chains it
        // stays -1: the missions are then linked by unlocks alone.
        chain_id = rng_.chance(0.93) ? w_.missions[mi].id : -1;
        w_.missions[mi].chain = chain_id;
        give_pickup(mi, lvl, t);
      } else {
        unlock(members.back(), mi);
        if (rng_.chance(0.25)) give_pickup(mi, lvl, t);
      }
      levels_[w_.missions[mi].id] = lvl;
      members.push_back(mi);
    }
    // Makes the chain available to copy() as a source.
    chains_.push_back(members);
    return members;
  }

  // The last mission of a short chain becomes the choice. Each option gets another faction, no
  // pickup and a level three higher, and is reached by an unlock.
  void choice(int level) {
    const auto prefix = chain(level, static_cast<int>(rng_.range(1, 3)));
    const size_t c = prefix.back();
    const int64_t chain_id = w_.missions[prefix.front()].chain;
    static const std::vector<int64_t> sides = {kFederation, kKarvan, kSelvan};
    // Must not exceed the number of sides, since k indexes that list.
    const int options = static_cast<int>(rng_.range(2, 3));
    std::vector<size_t> opts;
    for (int k = 0; k < options; ++k) {
      std::string name;
      do name = title_words(rng_);
      while (std::any_of(opts.begin(), opts.end(), [&](size_t o) { return w_.missions[o].name == name; }));
      const size_t o = add(name, std::min(70, level + 3), sides[static_cast<size_t>(k)], chain_id);  // automatic follow-up
      levels_[w_.missions[o].id] = std::min(70, level + 3);
      unlock(c, o);
      opts.push_back(o);
      // Each side goes on with its own missions; one of them is offered on a planet the option visits,
      // and a mission offered there without a parent is gated on the option.
      size_t prev = o;
      // The bound is drawn anew on each pass. The first pass always runs as the draw is at least
      // 1, the second runs when the draw is 2, and a third cannot happen, so each option gets one
      // or two follow-ups.
      for (int f = 0; f < static_cast<int>(rng_.range(1, 2)); ++f) {
        const size_t next = add(title_words(rng_), std::min(70, level + 4 + f), sides[static_cast<size_t>(k)], chain_id);
        levels_[w_.missions[next].id] = std::min(70, level + 4 + f);
        unlock(prev, next);
        prev = next;
      }
      const size_t si = system_near(std::min(70, level + 3), sides[static_cast<size_t>(k)]);
      auto& planets = w_.systems[si].planets;
      const size_t pi = static_cast<size_t>(rng_.range(0, static_cast<int64_t>(planets.size()) - 1));
      // Fixes the exact planet, so that make_tasks can open the option with a visit to the very
      // place where the gated mission is offered.
      visits_[w_.missions[o].id] = {si, pi};
      // No unlock leads to this mission. Its only ties to the option are the shared planet and the
      // chain id, so both must use the same si and pi.
      const size_t gated = add(title_words(rng_), std::min(70, level + 5), sides[static_cast<size_t>(k)], chain_id);
      levels_[w_.missions[gated].id] = std::min(70, level + 5);
      w_.missions[gated].pickup.push_back(w_.systems[si].id);
      planets[pi].missions.push_back(w_.missions[gated].id);
    }
    // Keyed by the choice mission, so make_tasks can give it one branch per option.
    choices_[w_.missions[c].id] = opts;
  }

  void copy() {
    // A parallel copy of an earlier storyline: same names and levels, another chain and territory.
    std::vector<size_t> source;
    // Each match overwrites the one before, so the latest chain with three or more missions and a
    // chain id wins. Copies are not entered in chains_ and so never become sources themselves.
    for (const auto& c : chains_)
      if (c.size() >= 3 && w_.missions[c.front()].chain != -1) source = c;
    if (source.empty()) {
      chain(static_cast<int>(rng_.range(5, 40)), 4);
      return;
    }
    const int64_t t = territory();
    int64_t chain_id = -1;
    size_t prev = SIZE_MAX;
    for (size_t i = 0; i < source.size(); ++i) {
      // Copied by value because add() may reallocate the vector while the original is still
      // needed.
      const Mission orig = w_.missions[source[i]];
      const size_t mi = add(orig.name, orig.level, faction_for(t), chain_id);
      levels_[w_.missions[mi].id] = levels_[orig.id];
      if (i == 0) {
        chain_id = w_.missions[mi].id;
        w_.missions[mi].chain = chain_id;
        give_pickup(mi, levels_[orig.id], t);
      } else {
        unlock(prev, mi);
      }
      prev = mi;
    }
  }

  // Gets neither pickup nor unlock, so nothing in the world leads to it. The shown level is 1 in
  // 40% of cases while tasks use the real one.
  void special(int level) {
    static const std::vector<std::string> kinds = {"Daily: ", "Event: ", "Bundle: ", ""};
    const size_t mi = add(rng_.pick(kinds) + title_words(rng_), rng_.chance(0.4) ? 1 : level, -1, -1);
    levels_[w_.missions[mi].id] = level;
  }

  void story_start(int level) {
    const auto members = chain(level, static_cast<int>(rng_.range(5, 8)));
    // The first mission is handed out by the game itself: no pickup, no parent.
    Mission& first = w_.missions[members.front()];
    // All planets are searched because give_pickup may have offered the mission in systems that
    // its pickup list does not name.
    for (auto& s : w_.systems)
      for (auto& p : s.planets) std::erase(p.missions, first.id);
    first.pickup.clear();
    // Such a storyline always carries a chain id, even when chain() drew none.
    if (first.chain == -1) {
      first.chain = first.id;
      for (size_t mi : members) w_.missions[mi].chain = first.id;
    }
  }

  void loop(int level) {
    const auto members = chain(level, 3);
    // The unlocks now run first, second, third, first, so whatever follows them must stop at
    // missions already seen. The first mission keeps its pickup, which remains the way in.
    unlock(members.back(), members.front());  // a repeatable cycle
  }

  void standalone(int level) {
    const int64_t t = territory();
    const size_t mi = add(title_words(rng_), placeholder_level(level), faction_for(t), -1);
    levels_[w_.missions[mi].id] = level;
    give_pickup(mi, level, t);
  }

  // Needs at least one existing mission to draw from. The twin shares name, level and faction but
  // has its own id, no chain, and a pickup in any faction's space.
  void duplicate() {
    // A copy of a single earlier mission with the same name and level.
    const Mission orig = w_.missions[static_cast<size_t>(rng_.range(0, static_cast<int64_t>(w_.missions.size()) - 1))];
    const size_t mi = add(orig.name, orig.level, orig.faction, -1);
    levels_[w_.missions[mi].id] = levels_[orig.id];
    give_pickup(mi, levels_[orig.id], -2);
  }

  int64_t system_at(int level) { return w_.systems[system_near(level, -2)].id; }

  int64_t any_resource(SeededRandom& r, int level) {
    static const std::vector<std::string> common = {"Parsteel", "Tritanium", "Dilithium", "Survey Samples",
                                                    "Distress Beacons Answered", "Corrupted Data", "Latinum"};
    if (r.chance(0.7)) return w_.resource_id(r.pick(common));
    // The grade rises every 12 levels from a floor of 2. Level 5 gives 1, raised to 2; level 30
    // gives 3; level 65 gives 6 in the full catalog and is held to 4 in the small one.
    const int g = std::clamp(level / 12 + 1, 2, w_.full ? 6 : 4);
    return w_.resource_id(fmt::format("{}★ Raw {}", g, r.pick(std::vector<std::string>{"Ore", "Gas", "Crystal"})));
  }

  // Uses two generators: r, which belongs to the mission, for most of the content, and the shared
  // rng_ for the id and for searching a system. Types without a case below, such as 9 and 12, keep
  // empty attributes.
  Task make_task(SeededRandom& r, int type, int level, const Mission& m) {
    Task t;
    t.id = w_.fresh_id(rng_);
    t.type = type;
    Json a = Json::object();
    // Worked out before the switch, so types that ignore the target still advance the generators.
    // Half of the tasks of a mission with a pickup stay in the pickup system.
    const int64_t target = m.pickup.empty() ? system_at(level) : (r.chance(0.5) ? m.pickup.front() : system_at(level));
    switch (type) {
      case 2:
      case 23:
        a["target_system"] = target;
        break;
      // An option goes to the planet noted by choice(), so every type 3 task of that mission leads
      // there. Other missions take a random planet of the target system.
      case 3: {
        auto it = visits_.find(m.id);
        const System* s = nullptr;
        size_t pi = 0;
        if (it != visits_.end()) {
          s = &w_.systems[it->second.first];
          pi = it->second.second;
        } else {
          s = &w_.systems[sys_index_.at(target)];
          pi = static_cast<size_t>(r.range(0, static_cast<int64_t>(s->planets.size()) - 1));
        }
        a["target_system"] = s->id;
        a["target_planet"] = s->planets[pi].id;
        // Coordinates are left out in 15% of cases, so readers have to manage with the planet id
        // alone.
        if (r.chance(0.85)) {
          a["target_x"] = s->planets[pi].x;
          a["target_y"] = s->planets[pi].y;
        }
        break;
      }
      case 4:
      case 28: {
        // Ids run from 0 to at most 13, fewer if there are fewer buildings; there must be at least
        // one.
        const int64_t bid = r.range(0, static_cast<int64_t>(std::min<size_t>(w_.buildings.size(), 14)) - 1);
        // Here the id sits under module_id while building_id is present but null, so a reader has
        // to check both keys.
        if (r.chance(0.3)) {
          a["module_id"] = bid;
          a["building_id"] = nullptr;
        } else {
          a["building_id"] = bid;
        }
        a["level"] = std::clamp(level + static_cast<int>(r.range(-2, 4)), 1, 70);
        break;
      }
      case 5:
      case 27: {
        a["target_system"] = target;
        Json npc = Json::object();
        npc["id"] = r.range(1000000, 9999999);
        Json stats = Json::object();
        if (r.chance(0.85)) {
          // Grows with the square of the level: level 20 gives 440000 plus up to 9000.
          stats["strength"] = static_cast<int64_t>(level) * level * 1100 + r.range(0, 9000);
          stats["hull_type"] = r.range(0, 3);
        }
        // The level sits on the npc or, failing that, inside its stats. When the stats are empty
        // too it appears nowhere, which is 30% of 15%, or about one task in 22.
        if (r.chance(0.7)) npc["level"] = level;
        else if (!stats.empty()) stats["level"] = level;
        npc["stats"] = std::move(stats);
        a["npc"] = std::move(npc);
        break;
      }
      // Each condition is drawn on its own, so a task may carry all three or none.
      case 6:
        if (r.chance(0.85)) a["level"] = std::max(1, level - static_cast<int>(r.range(0, 3)));
        if (r.chance(0.85)) a["count"] = r.range(1, 10);
        if (r.chance(0.4)) a["target_system"] = target;
        break;
      case 8:
      case 16:
      case 19:
        a["resource_id"] = any_resource(r, level);
        a["resource_amount"] = static_cast<int64_t>(level) * r.range(10, 5000);
        if (type != 8) a["target_system"] = target;
        break;
      case 10:
      case 22:
        a["hull_id"] = w_.ships[static_cast<size_t>(r.range(0, static_cast<int64_t>(w_.ships.size()) - 1))].id;
        break;
      case 17:
        if (r.chance(0.8)) a["mission_count"] = r.range(1, 5);
        if (r.chance(0.8)) a["faction_id"] = r.pick(std::vector<int64_t>{kFederation, kKarvan, kSelvan, kZerhan});
        break;
      case 18:
        a["hull_id"] = w_.ships[static_cast<size_t>(r.range(0, static_cast<int64_t>(w_.ships.size()) - 1))].id;
        a["ship_tier"] = r.range(2, 6);
        break;
      case 20:
        a["officer_id"] = w_.officers[static_cast<size_t>(r.range(0, static_cast<int64_t>(w_.officers.size()) - 1))].id;
        a["officer_level"] = r.range(5, 40);
        break;
      case 29:
        a["resource_id"] = any_resource(r, level);
        a["resource_amount"] = r.range(10, 500);
        a["building_id"] = kGallery;
        break;
      default:
        break;
    }
    t.attributes = std::move(a);
    // Untitled tasks keep an empty title, for which write_missions adds no text.
    if (r.chance(0.85)) t.title = task_title(r, type, t.attributes);
    return t;
  }

  std::string task_title(SeededRandom& r, int type, const Json& a) {
    switch (type) {
      case 2: return "Travel to the rendezvous point";
      case 3: return "Investigate the planet";
      case 4: case 28: return "Upgrade your station";
      case 5: {
        // Names that carry their own article ("The Bright Echo") take no second one.
        const std::string target = title_words(r);
        return target.starts_with("The ") ? "Destroy " + target : "Destroy the " + target;
      }
      case 6: return "Defeat hostile ships";
      case 8: return "Collect the supplies";
      case 16: return "Mine the deposit";
      case 19: return "Deliver the cargo";
      case 12: return "Make your choice";
      default: return r.chance(0.5) ? "" : "Report to Operations";  // blank titles fall back to the kind
    }
  }

  // Builds a straight line of tasks and then adds side steps to it. The first task must stay at
  // the front, because write_missions names it as the entry point.
  void make_tasks(Mission& m) {
    auto r = stream(w_.options.seed, "tasks", m.id);
    const int level = levels_[m.id];
    static const std::vector<int> pool = {2, 2, 3, 3, 4, 5, 5, 6, 6, 8, 9, 9, 10, 16, 17, 18, 19, 20,
                                          22, 23, 26, 28, 29, 14, 27, 12};
    const int n = static_cast<int>(r.range(w_.full ? 3 : 2, w_.full ? 9 : 6));
    std::vector<Task> tasks;
    auto it = visits_.find(m.id);
    for (int i = 0; i < n; ++i) {
      int type = r.pick(pool);
      // Replaces the type after the draw, so the following picks are the same as without a visit.
      if (i == 0 && it != visits_.end()) type = 3;  // the option's visit that gates other missions
      // Type 12 belongs to choice missions. One drawn from the pool for such a mission stays in
      // the line as an ordinary step, next to the branching one added below.
      if (type == 12 && choices_.count(m.id) == 0) type = 9;
      tasks.push_back(make_task(r, type, level, m));
    }
    for (size_t i = 0; i + 1 < tasks.size(); ++i) tasks[i].next.push_back(tasks[i + 1].id);
    // A branch whose two sides meet again.
    if (tasks.size() >= 3 && r.chance(0.2)) {
      // With three or more tasks, the first leads to both the second and this one, and both lead
      // on to the third. It is appended at the end so the positions of the line do not shift.
      Task side = make_task(r, 6, level, m);
      side.next.push_back(tasks[2].id);
      tasks[0].next.push_back(side.id);
      tasks.push_back(std::move(side));
    }
    // A next step pointing back.
    if (tasks.size() >= 3 && r.chance(0.04)) tasks[tasks.size() - 1].next.push_back(tasks[1].id);
    // A choice: a type 12 task branching to type 9 tasks whose rewards unlock the options.
    auto c = choices_.find(m.id);
    if (c != choices_.end()) {
      Task pick = make_task(r, 12, level, m);
      for (size_t o : c->second) {
        Task talk = make_task(r, 9, level, m);
        // The same unlock already stands among the mission's own rewards; here it ties each option
        // to its branch.
        talk.rewards.push_back({kUnlockMission, w_.missions[o].id, 1});
        pick.next.push_back(talk.id);
        tasks.push_back(std::move(talk));
      }
      // Index n - 1 is the end of the straight line. The last element would be wrong here, as side
      // and talk tasks have been appended since.
      tasks[static_cast<size_t>(n) - 1].next.push_back(pick.id);
      tasks.push_back(std::move(pick));
    }
    m.tasks = std::move(tasks);
  }

  // Run once per mission: a second run would take the finished rewards for unlocks and append them
  // again.
  void finish(Mission& m) {
    auto r = stream(w_.options.seed, "mission-finish", m.id);
    make_tasks(m);
    const int level = levels_[m.id];
    // Without a pickup the start warp stays 0, while -1 marks a completion warp that is unknown
    // and is written as null. Otherwise each is the highest est_warp among the systems involved,
    // so targets at 12 and 30 give 30.
    int warp = 0, warp_done = -1;
    for (int64_t sid : m.pickup) warp = std::max(warp, w_.systems[sys_index_.at(sid)].est_warp);
    for (const auto& t : m.tasks)
      if (t.attributes.contains("target_system"))
        warp_done = std::max(warp_done, w_.systems[sys_index_.at(t.attributes["target_system"].get<int64_t>())].est_warp);
    if (r.chance(0.03)) warp = warp_done = static_cast<int>(r.range(550, 900));  // a special region
    m.warp = warp;
    // Drops a known value in a fifth of cases, so null does not mean that the tasks lack a target
    // system.
    m.warp_done = r.chance(0.2) ? -1 : warp_done;
    // Rewards: resources first, officer shards sometimes; the unlocks were added while linking.
    std::vector<Reward> rewards;
    // At level 20 this is 400 * 150 + 500 = 60500, with 6000 Tritanium from the next line.
    rewards.push_back({kRewardResource, w_.resource_id("Parsteel"), static_cast<int64_t>(level) * level * 150 + 500});
    if (level >= 10) rewards.push_back({kRewardResource, w_.resource_id("Tritanium"), static_cast<int64_t>(level) * 300});
    if (r.chance(0.3)) rewards.push_back({kRewardResource, any_resource(r, level), r.range(1, 50) * level});
    if (r.chance(0.1))
      rewards.push_back({kRewardShards, w_.officers[static_cast<size_t>(r.range(0, static_cast<int64_t>(w_.officers.size()) - 1))].id,
                         r.range(1, 20)});
    // A reward with amount 0 is a case readers will meet.
    if (r.chance(0.03)) rewards.push_back({kRewardResource, w_.resource_id("Latinum"), 0});
    for (const auto& x : m.rewards) rewards.push_back(x);
    m.rewards = std::move(rewards);
  }

  // Runs last so that copy() and duplicate() have worked with the real names. Index 110 meets both
  // conditions and ends up with spaces; a small catalog, at most 74 missions, is hit only at 13
  // and 21.
  void noise() {
    // Missing, blank and repeated titles.
    for (size_t i = 0; i < w_.missions.size(); ++i) {
      if (i % 97 == 13) w_.missions[i].name.clear();
      if (i % 89 == 21) w_.missions[i].name = "  ";
    }
  }

  World& w_;
  // Shared by all storylines and task ids, so one more draw anywhere shifts everything generated
  // later.
  SeededRandom rng_;
  std::vector<std::vector<size_t>> by_level_;
  std::unordered_map<int64_t, size_t> sys_index_;
  std::vector<std::vector<size_t>> chains_;
  std::unordered_map<int64_t, int> levels_;                             // working level per mission
  std::unordered_map<int64_t, std::vector<size_t>> choices_;            // choice mission → options
  std::unordered_map<int64_t, std::pair<size_t, size_t>> visits_;       // option → (system, planet) it visits
};

}  // namespace

// Systems with their planets, buildings, ships and officers must be filled beforehand, as tasks
// and rewards pick from them. It also edits the mission lists of the planets, so these have to be
// written afterwards.
void build_missions(World& w) { MissionBuilder(w).run(); }

void write_missions(const World& w, Sink& out) {
  Json summary = Json::array(), titles = Json::array();
  titles.push_back(tr_null("mission_title", "Untitled"));
  auto rng = stream(w.options.seed, "mission-files");
  auto rewards_json = [](const std::vector<Reward>& rewards) {
    Json list = Json::array();
    for (const auto& r : rewards)
      list.push_back(Json{{"type", r.type}, {"resource_id", r.resource}, {"amount", r.amount}});
    return list;
  };
  for (const auto& m : w.missions) {
    Json e = Json::object();
    e["id"] = m.id;
    e["art_id"] = m.art;
    if (m.level < 0) e["recommeded_level"] = nullptr;
    else e["recommeded_level"] = m.level;
    e["faction"] = m.faction;
    e["pickup_systems"] = m.pickup;
    e["warp"] = m.warp;
    if (m.warp_done < 0) e["warp_for_completion"] = nullptr;
    else e["warp_for_completion"] = m.warp_done;
    e["total_rewards"] = rewards_json(m.rewards);
    summary.push_back(std::move(e));

    if (!m.name.empty()) {
      // A blank name gets no older title and no description: either would be the first text of the id.
      const bool named = m.name.find_first_not_of(' ') != std::string::npos;
      titles.push_back(tr(m.id, "mission_title", m.name));
      // The draw comes first in the condition, so it is used up for blank names too and the later
      // draws do not depend on this one.
      if (rng.chance(0.02) && named) titles.push_back(tr(m.id, "mission_title", m.name + " (old)"));
      // After the title, so the first entry of the id stays the name.
      if (named) titles.push_back(tr(m.id, "mission_description", "Commander, " + m.name + " needs your fleet."));
    }
    Json tasks = Json::object();
    for (const auto& t : m.tasks) {
      Json task = Json::object();
      task["id"] = t.id;
      task["type"] = t.type;
      task["next_steps"] = t.next;
      task["attributes"] = t.attributes;
      if (!t.rewards.empty()) task["rewards"] = rewards_json(t.rewards);
      // Dialogue lines: their texts live in the titles table under their own ids.
      auto drng = stream(w.options.seed, "dialogue", t.id);
      Json dialogue = Json::array();
      const int lines = static_cast<int>(drng.range(0, w.full ? 5 : 2));
      for (int k = 0; k < lines; ++k) {
        // Eight ids are set aside per task and at most five are used, so neighbours cannot
        // collide: task 100 starts at 5000000800 and task 101 at 5000000808.
        const int64_t loca = 5000000000LL + t.id * 8 + k;
        const auto& speaker = w.officers[static_cast<size_t>(drng.range(0, static_cast<int64_t>(w.officers.size()) - 1))];
        dialogue.push_back(Json{{"id", loca}, {"speaker_id", speaker.id}, {"loca_id", loca},
                                {"portrait", speaker.art}, {"side", k % 2 ? "right" : "left"}});
        titles.push_back(tr(loca, "dialogue_text",
                            fmt::format("{}, the {} was last seen near the outer markers. We go in quietly.",
                                        speaker.short_name, title_words(drng))));
      }
      task["dialogue"] = std::move(dialogue);
      task["show_on_map"] = t.attributes.contains("target_system");
      tasks[std::to_string(t.id)] = std::move(task);
      if (!t.title.empty()) titles.push_back(tr(t.id, "objective_title", t.title));
    }
    Json detail = Json::object();
    detail["id"] = m.id;
    // A mission without a chain normally says -1, but the key is missing when its id is divisible
    // by 7, so readers must treat both alike.
    if (m.chain != -1 || m.id % 7 != 0) detail["chain"] = m.chain;
    detail["first_task_id"] = m.tasks.empty() ? Json() : Json(m.tasks.front().id);
    detail["warp"] = m.warp;
    if (m.warp_done < 0) detail["warp_for_completion"] = nullptr;
    else detail["warp_for_completion"] = m.warp_done;
    detail["tasks"] = std::move(tasks);
    out.detail("mission", m.id, detail);
  }
  // These ids get a title but no summary or detail entry; the one with an empty name gets no text
  // at all.
  for (const auto& [id, name] : log_only_missions())
    if (!name.empty()) titles.push_back(tr(id, "mission_title", name));
  out.summary("mission", summary);
  out.translation("mission_titles", titles);
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::pair<int64_t, std::string>>& log_only_missions() {
  // Below the range of generated ids, so they never meet a catalog mission.
  static const std::vector<std::pair<int64_t, std::string>> missions = {
      {4101, "Tutorial: Warp Basics"}, {4102, "First Time View: Station"}, {4103, ""}};
  return missions;
}

}  // namespace quenlow::tools::catgen
