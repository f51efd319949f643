// A small hand-made catalog for the completion tracker.
//
// Ops 12. System 10 "Aster" (level 10); planet 9001 in it offers 111.
// Done: 104, 120, 290.
//   chain 50:  104 "Dock Prelude" 3 (done), 100 "Dock Run" 10 -> 101 "Dock Run II" 11 -> 102 "Dock Run III" 12
//   chain 110: 110 "High Post" 20, 112 "Crossing" 15 (parents 110 and 111)
//              111 "Low Post" 5 (planet), 113 "Fork" 11 (parents 100 and 111, no chain)
//              120 "Old Patrol" 5 (done) and its copy 121 -> 122 "After Patrol" 6
//              130 "Winter Gala" 8 (no pickup, no longer obtainable); 131 "Gala Afterparty" 9 gated on it
//              132 "Guarded Vault" 10 gated on "Dock Run"; 140 "Loop A" <-> 141 "Loop B" 10
//              150 "Ancient Arc" 10 (no pickup: the tests give it a Holodeck card); 160 "Test Arc" (internal)
// Storyline starts, each with three automatic follow-ups (+1 .. +3, one chain of four):
//   200 "Signal Arc" 10 (ops_level), 210 "Season Arc" 20 (ops_level), 220 "Sequel Arc" 12 (after "Dock Run"),
//   230 "Echo Arc" 11 (after done "Dock Prelude"), 240 "Claim Arc" 9 (holodeck), 250 "Festival Arc" 8
//   (event), 260 "Quiet Arc" 8 (no trigger)
// Handed out by the game: 270 "Daily Ops" 5 (no chain); chain 60: 290 "Courier" 4 (done), 280 "Side Job" 7.
//   295 "Tutorial Crate" 1 (picked up in system 12, which the catalog has no level or name for).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "missions_fixture.h"
#include "util/json.h"
#include "views/missions/completion.h"

namespace quenlow::testing {

class CompletionWorld {
 public:
  CompletionWorld() {
    std::vector<MissionSpec> specs = {
        {104, "Dock Prelude", 3, {10}, {}, 50},
        {100, "Dock Run", 10, {10}, {101, 113}, 50},
        {101, "Dock Run II", 11, {10}, {102}, 50},
        {102, "Dock Run III", 12, {10}, {}, 50},
        {110, "High Post", 20, {10}, {112}, 110},
        {111, "Low Post", 5, {10}, {112, 113}},
        {112, "Crossing", 15, {10}, {}, 110},
        {113, "Fork", 11, {10}},
        {120, "Old Patrol", 5, {10}},
        {121, "Old Patrol", 5, {10}, {122}},
        {122, "After Patrol", 6, {10}},
        {130, "Winter Gala", 8},
        {131, "Gala Afterparty", 9, {10}},
        {132, "Guarded Vault", 10, {10}},
        {140, "Loop A", 10, {10}, {141}},
        {141, "Loop B", 10, {10}, {140}},
        {150, "Ancient Arc", 10},
        {160, "Test Arc", 10},
        {270, "Daily Ops", 5},
        {280, "Side Job", 7, Json::array(), {}, 60},
        {290, "Courier", 4, {10}, {}, 60},
        {295, "Tutorial Crate", 1, {12}},
    };
    const std::vector<std::pair<int64_t, std::string>> arcs = {
        {200, "Signal Arc"}, {210, "Season Arc"}, {220, "Sequel Arc"}, {230, "Echo Arc"},
        {240, "Claim Arc"},  {250, "Festival Arc"}, {260, "Quiet Arc"}};
    const std::map<int64_t, int64_t> arc_levels = {{200, 10}, {210, 20}, {220, 12}, {230, 11},
                                                   {240, 9},  {250, 8},  {260, 8}};
    for (const auto& [id, name] : arcs) {
      const int64_t level = arc_levels.at(id);
      specs.push_back({id, name, level, Json::array(), {id + 1}, id});
      for (int64_t k = 1; k <= 3; ++k)
        specs.push_back({id + k, fmt::format("{} {}", name, k), level, Json::array(),
                         k < 3 ? std::vector<int64_t>{id + k + 1} : std::vector<int64_t>{}, id});
    }
    Json summary = Json::array(), titles = Json::array();
    for (const MissionSpec& m : specs) {
      summary.push_back(mission_item(m));
      titles.push_back(tr(m.id, "mission_title", m.name));
      if (!m.chain.is_null()) {
        Json detail = {{"id", m.id}, {"first_task_id", m.id * 10}, {"tasks", Json::object()}};
        if (m.chain.is_number()) detail["chain"] = m.chain;
        files.files["mission/" + std::to_string(m.id) + ".json"] = detail;
      }
    }
    files.files["summary/mission.json"] = summary;
    files.files["translations/mission_titles.json"] = titles;
    files.files["summary/system.json"] = Json::array({Json{{"id", 10}, {"level", 10}}});
    files.files["translations/systems.json"] = Json::array({tr(10, "title", "Aster"), tr(9001, "title", "Vesh")});
    files.files["system/10.json"] = Json{
        {"id", 10}, {"planets", Json::array({Json{{"id", 9001}, {"coords_x", 5}, {"coords_y", -3}, {"missions", {111}}}})}};
    files.write(dirs.paths().CATALOG);
    write_text(dirs.dashboard("mission_gates.json"),
               json::compact(Json::array(
                   {Json{{"mission", "Gala Afterparty"}, {"requires", "Winter Gala"}, {"note", "Only guests of the gala get in."}},
                    Json{{"mission", "guarded vault "}, {"requires", "Dock Run"}}})));
    write_text(dirs.paths().TRIGGERS_FILE,
               json::compact(Json{
                   {"Winter Gala", {{"obtainable", false}, {"how", " Ran in 2023. "}}},
                   {"Test Arc", {{"kind", "internal"}, {"how", "QA only."}}},
                   {"Signal Arc", {{"kind", "ops_level"}}},
                   {"Season Arc", {{"kind", "ops_level"}, {"how", "Arrives with the next update."}}},
                   {"Sequel Arc", {{"kind", "after_mission"}, {"after_mission", "Dock Run"}}},
                   {"Echo Arc", {{"kind", "after_mission"}, {"after_mission", "Dock Prelude"}}},
                   {"Claim Arc", {{"kind", "holodeck"}, {"how", "Claim it with Pattern Buffers."}, {"confidence", "low"}}},
                   {"Festival Arc", {{"kind", "event"}}},
               }));
    write_state(DONE, {});
  }

  static inline const std::vector<int64_t> DONE = {104, 120, 290};

  void write_state(const std::vector<int64_t>& done, const std::vector<int64_t>& active, int64_t ops = 12) {
    write_text(dirs.paths().STATE_FILE, json::compact(account_state(done, active, ops)) + std::string(++writes_, ' '));
  }

  Json result(const data::CompletionInputs& in = {}) const { return data::_completion(data::take_snapshot(), in); }

  ModelDirs dirs;
  CatalogFiles files;

 private:
  int writes_ = 0;  // pads each write so the file's size changes too
};

// Where a mission ended up: its bucket ("" when not listed), its group and its row.
struct Placed {
  std::string bucket;
  Json group;
  Json row;
};

inline Placed placed(const Json& result, int64_t id) {
  for (const auto& [bucket, groups] : result["buckets"].items())
    for (const Json& group : groups)
      for (const Json& row : group["missions"])
        if (row["id"] == id) return {bucket, group, row};
  return {};
}

}  // namespace quenlow::testing
