// A small hand-made catalog and account for the mission list and detail tests.
//
// Ops 20. Completed: 100, 130, 131. In the log: 106.
//   100 "Start"      lvl 10  pickup Aster  unlocks 101, 102       (completed)
//   101 "Follow A"   lvl 20  pickup Aster  parent 100, unlocks 103 (available)
//   102 "Follow B"   lvl 20  no pickup     parent 100             (automatic follow-up not handed out)
//   103 "Next"       lvl 23  pickup Aster  parent 101             (locked)
//   104 "Far"        lvl 24  pickup 11     no detail file         (available)
//   105 "Event"      lvl 1   chain 7                              (special, story start)
//   106 "Active one" lvl 15  pickup Aster                         (active)
//   107 "Start"      lvl 10  pickup Aster  copy of 100            (alt_path)
//   108 "Far event"  lvl 30  chain 7, faction -1                  (special)
//   109 "Odd"        lvl 1   chain 7, unknown faction             (special)
//   110 (no title)   summary has only an id; chain 7              (special)
//   130 "Alpha", 131 "Beta" lvl 5 (completed); chain 8: 132 "Alpha", 133 "Beta", 134 "Gamma" lvl 6
//   chain 9: 140 "Alpha", 141 "Delta", 142 "Eps", 143 "Zeta" lvl 7 (one name match in four)
#pragma once

#include <string>
#include <vector>

#include "model/catalog.h"
#include "model_fixture.h"
#include "util/json.h"
#include "views/missions/missions.h"
#include "views/missions/progression.h"

namespace quenlow::testing {

inline constexpr int64_t FEDERATION = 2064723306;
inline constexpr int64_t KARVAN = 4153667145;

struct MissionSpec {
  int64_t id;
  std::string name;
  Json level;
  Json pickups = Json::array();
  std::vector<int64_t> unlocks = {};
  Json chain = nullptr;  // null: no detail file; "none": a detail file without chain
  Json faction = FEDERATION;
  int64_t warp = 10;
};

inline Json mission_item(const MissionSpec& m) {
  Json rewards = Json::array();
  for (int64_t u : m.unlocks) rewards.push_back(Json{{"type", 5}, {"resource_id", u}, {"amount", 1}});
  rewards.push_back(Json{{"type", 1}, {"resource_id", 500}, {"amount", 250}});
  return Json{{"id", m.id},       {"recommeded_level", m.level}, {"faction", m.faction},
              {"pickup_systems", m.pickups}, {"warp", m.warp},      {"warp_for_completion", nullptr},
              {"total_rewards", rewards}};
}

// An account at Ops `ops` that completed `done` and has `active` in its log.
inline Json account_state(const std::vector<int64_t>& done, const std::vector<int64_t>& active, int64_t ops) {
  Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"},
                {"records", {{"mission", Json::object()}, {"active_mission", Json::object()}}},
                {"other", {{"profile", {{"level", ops}}}}}};
  for (int64_t id : done) state["records"]["mission"][std::to_string(id)] = {{"mid", id}};
  for (int64_t id : active) state["records"]["active_mission"][std::to_string(id)] = {{"mid", id}};
  return state;
}

class MissionWorld {
 public:
  MissionWorld() {
    std::vector<MissionSpec> specs = {
        {100, "Start", 10, {10}, {101, 102}, 1},
        {101, "Follow A", 20, {10}, {103}, 1, KARVAN},
        {102, "Follow B", 20, Json::array(), {}, 1},
        {103, "Next", 23, {10}, {}, 1},
        {104, "Far", 24, {11}, {}, nullptr},
        {105, "Event", 1, Json::array(), {}, 7},
        {106, "Active one", 15, {10}, {}, "none"},
        {107, "Start", 10, {10}, {}, 2},
        {108, "Far event", 30, Json::array(), {}, 7, -1},
        {109, "Odd", 1, Json::array(), {}, 7, 12345},
        {110, "", nullptr, Json::array(), {}, 7},
        {130, "Alpha", 5, {10}, {}, 3},
        {131, "Beta", 5, {10}, {}, 3},
        {132, "Alpha", 6, Json::array(), {}, 8},
        {133, "Beta", 6, Json::array(), {}, 8},
        {134, "Gamma", 6, Json::array(), {}, 8},
        {140, "Alpha", 7, Json::array(), {}, 9},
        {141, "Delta", 7, Json::array(), {}, 9},
        {142, "Eps", 7, Json::array(), {}, 9},
        {143, "Zeta", 7, Json::array(), {}, 9},
    };
    Json summary = Json::array(), titles = Json::array();
    for (const auto& m : specs) {
      if (m.id == 110) {
        summary.push_back(Json{{"id", 110}});  // every other summary field missing
      } else {
        summary.push_back(mission_item(m));
        titles.push_back(tr(m.id, "mission_title", m.name));
      }
      if (!m.chain.is_null()) {
        Json detail = {{"id", m.id}, {"first_task_id", m.id * 10}, {"tasks", Json::object()}};
        if (m.chain.is_number()) detail["chain"] = m.chain;
        if (m.id == 101) {
          detail["warp_for_completion"] = 40;
          detail["tasks"] = {{"1010", {{"type", 16}, {"next_steps", {1011}}, {"attributes", {{"resource_id", 500}}}}},
                             {"1011", {{"type", 2}, {"next_steps", Json::array()}, {"attributes", {{"target_system", 10}}}}}};
        }
        files.files["mission/" + std::to_string(m.id) + ".json"] = detail;
      }
    }
    summary[1]["warp_for_completion"] = 40;  // 101 needs warp 40
    files.files["summary/mission.json"] = summary;
    files.files["translations/mission_titles.json"] = titles;
    files.files["summary/system.json"] = Json::array(
        {Json{{"id", 10}, {"level", 20}, {"coords_x", 1}, {"coords_y", 2}}, Json{{"id", 11}, {"level", 5}}});
    files.files["translations/systems.json"] = Json::array({tr(10, "title", "Aster")});
    files.files["summary/resource.json"] = Json::array({Json{{"id", 500}, {"loca_id", 9500}}});
    files.files["translations/materials.json"] = Json::array({tr(9500, "resource_name", "Parsteel")});
    files.write(dirs.paths().CATALOG);
    write_state({100, 130, 131}, {106});
  }
  // The list and detail as the routes compute them, with `prog` standing for the progression features.
  Json list(int64_t green = 0, int64_t yellow = 3) const {
    return data::_mission_list(data::take_snapshot(), prog, green, yellow);
  }
  Json detail(int64_t id) const { return data::_mission_detail(data::take_snapshot(), prog, id); }

  void write_state(const std::vector<int64_t>& done, const std::vector<int64_t>& active, int64_t ops = 20) {
    write_text(dirs.paths().STATE_FILE, json::compact(account_state(done, active, ops)) + std::string(++writes_, ' '));
  }

  ModelDirs dirs;
  CatalogFiles files;
  data::Progression prog;

 private:
  int writes_ = 0;  // pads each write so the file's size changes too
};

// Progression with the given gates (mission id -> entries), missions lost by choices and choice points.
inline data::Progression progression_with(data::GateMap gates, data::LostMap lost = {}, data::IdSet choices = {}) {
  data::Progression p;
  p.gates = std::make_shared<const data::GateMap>(std::move(gates));
  p.lost = std::make_shared<const data::LostMap>(std::move(lost));
  p.choices = std::make_shared<const data::IdSet>(std::move(choices));
  return p;
}

inline Json gate_entry(int64_t id, std::string name, Json system = nullptr, std::string note = "") {
  Json e = {{"id", id}, {"name", std::move(name)}, {"source", "curated"}, {"note", std::move(note)}};
  if (!system.is_null()) e["system"] = system;
  return e;
}

}  // namespace quenlow::testing
