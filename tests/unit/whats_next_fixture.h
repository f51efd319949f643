// A small hand-made catalog for what's next, pickup points, storylines and start hints.
//
// Ops 10 unless a test says otherwise. Systems 10 "Aster" (lvl 10), 11 "Brell" (lvl 12), 12 unnamed (lvl 8).
// Offered now:      200 "Harbor Run" 8 (four planets), 201 "Beacon Sweep" 12 (three systems, no planet),
//                   207 "Alpha Crate" 8, 202 "Deep Haul" 20, 203 "Far Reach" 9 (warp 40),
//                   204 "Mirror Gate" 11 and 205 "Beyond Band" 15 (warp 600), 206 "No Marker" 9 (system 0).
// Storyline starts: 500 "Old Arc" 12 (+501..503), 710/720 "Twin Arc" 9 (holodeck trigger, two copies),
//                   730 "Next Season" 12 (ops_level trigger), 740 "Signal Lost" 9 (event trigger, no detail),
//                   600 "Lost Arc" 30 (ops_level trigger), 700 "Quiet Start" 9 (chain of five, 703/704 done).
// Storylines:       301 "Copy" (a copy of done 399), 302, 303 -> 310; 400 -> ... -> 408 (400-402 done);
//                   450 -> 451 -> 452 -> 450 (a loop).
// In the log:       800 "Patrol" (unlocks 801 "Patrol II", 802), 9999 "Tutorial: Basics" and 9998, not in the catalog.
#pragma once

#include <string>
#include <vector>

#include "missions_fixture.h"
#include "util/json.h"
#include "views/missions/progression.h"
#include "views/missions/whats_next.h"

namespace quenlow::testing {

class StoryWorld {
 public:
  StoryWorld() {
    const std::vector<MissionSpec> specs = {
        {200, "Harbor Run", 8, {10}, {}, "none"},
        {201, "Beacon Sweep", 12, {10, 11, 12}},
        {202, "Deep Haul", 20, {11}},
        {203, "Far Reach", 9, {11}, {}, nullptr, FEDERATION, 40},
        {204, "Mirror Gate", 11, {11}, {}, nullptr, FEDERATION, 600},
        {205, "Beyond Band", 15, {11}, {}, nullptr, FEDERATION, 600},
        {206, "No Marker", 9, {0}},
        {207, "Alpha Crate", 8, {10}},
        {301, "Copy", 5, {10}, {310}},
        {302, "Path B", 5, {10}, {310}},
        {303, "Path C", 5, {10}, {310}},
        {310, "Meeting", 6},
        {399, "Copy", 5, {10}},
        {400, "Long Road", 40, {11}, {401}, 40},
        {401, "Long Road 1", 40, {}, {402}, 40},
        {402, "Long Road 2", 40, {}, {403}, 40},
        {403, "Long Road 3", 40, {}, {404}, 40},
        {404, "Long Road 4", 40, {}, {405}, 40},
        {405, "Long Road 5", 40, {}, {406}, 40},
        {406, "Long Road 6", 40, {}, {407}, 40},
        {407, "Long Road 7", 40, {}, {408}, 40},
        {408, "Long Road 8", 40, {}, {}, 40},
        {450, "Circle", 40, {}, {451}},
        {451, "Circle 1", 40, {}, {452}},
        {452, "Circle 2", 40, {}, {450}},
        {500, "Old Arc", 12, {}, {501}, 50},
        {501, "Old Arc 1", 12, {}, {502}, 50},
        {502, "Old Arc 2", 13, {}, {503}, 50},
        {503, "Old Arc 3", 14, {}, {}, 50},
        {600, "Lost Arc", 30, {}, {601}, 60},
        {601, "Lost Arc 1", 30, {}, {}, 60},
        {700, "Quiet Start", 9, {}, {}, 70},
        {701, "Quiet 1", 9, {}, {}, 70},
        {702, "Quiet 2", 9, {}, {}, 70},
        {703, "Quiet 3", 9, {10}, {}, 70},
        {704, "Quiet 4", 9, {10}, {}, 70},
        {710, "Twin Arc", 9, {}, {711}, 71},
        {711, "Twin Arc 1", 9, {}, {712}, 71},
        {712, "Twin Arc 2", 9, {}, {713}, 71},
        {713, "Twin Arc 3", 9, {}, {}, 71},
        {720, "Twin Arc", 9, {}, {721}, 72},
        {721, "Twin Arc 1", 9, {}, {722}, 72},
        {722, "Twin Arc 2", 9, {}, {723}, 72},
        {723, "Twin Arc 3", 9, {}, {}, 72},
        {730, "Next Season", 12, {}, {731}, 73},
        {731, "Next Season 1", 12, {}, {732}, 73},
        {732, "Next Season 2", 12, {}, {733}, 73},
        {733, "Next Season 3", 12, {}, {}, 73},
        {740, "Signal Lost", 9},
        {800, "Patrol", 9, {10}, {802, 801}},
        {801, "Patrol II", 10},
        {802, "Patrol III", 10},
    };
    Json summary = Json::array(), titles = Json::array();
    for (const MissionSpec& m : specs) {
      Json item = mission_item(m);
      if (m.id == 200)  // after its 250 Parsteel: one unnamed, one of nothing, more than fit, then Parsteel again
        for (const auto& [res, amount] :
             std::vector<std::pair<int64_t, int64_t>>{{502, 40}, {500, 0}, {501, 2}, {503, 7}, {504, 9}, {500, 50}})
          item["total_rewards"].push_back(Json{{"type", 1}, {"resource_id", res}, {"amount", amount}});
      summary.push_back(std::move(item));
      titles.push_back(tr(m.id, "mission_title", m.name));
      if (!m.chain.is_null()) {
        Json task = {{"type", 2}, {"next_steps", Json::array()}, {"attributes", {{"target_system", 10}}}};
        Json detail = {{"id", m.id}, {"first_task_id", m.id * 10}, {"tasks", {{std::to_string(m.id * 10), task}}}};
        if (m.chain.is_number()) detail["chain"] = m.chain;
        files.files["mission/" + std::to_string(m.id) + ".json"] = detail;
      }
    }
    titles.push_back(tr(9999, "mission_title", "Tutorial: Basics"));
    files.files["summary/mission.json"] = summary;
    files.files["translations/mission_titles.json"] = titles;
    files.files["summary/system.json"] =
        Json::array({Json{{"id", 10}, {"level", 10}, {"coords_x", 1}, {"coords_y", 2}},
                     Json{{"id", 11}, {"level", 12}}, Json{{"id", 12}, {"level", 8}}});
    files.files["translations/systems.json"] =
        Json::array({tr(10, "title", "Aster"), tr(11, "title", "Brell"), tr(9001, "title", "Vesh"),
                     tr(9002, "title", "Orun"), tr(9003, "title", "Tal")});
    // 200 is offered on four planets; the broken file and entries are skipped.
    files.files["system/10.json"] = Json{
        {"id", 10},
        {"planets", Json::array({Json{{"id", 9001}, {"coords_x", 5}, {"coords_y", -3}, {"missions", {200, "x"}}},
                                 Json{{"id", 9002}, {"coords_x", 6}, {"coords_y", 7}, {"missions", {200}}},
                                 Json("not a planet")})}};
    files.files["system/11.json"] = Json{
        {"id", 11},
        {"planets", Json::array({Json{{"id", 9003}, {"coords_x", 1}, {"coords_y", 1}, {"missions", {200}}},
                                 Json{{"id", 9004}, {"coords_x", 2}, {"coords_y", 2}, {"missions", {200}}}})}};
    files.files["system/12.json"] = Json{{"id", 12}, {"planets", "none"}};
    files.files["summary/resource.json"] = Json::array(
        {Json{{"id", 500}, {"loca_id", 9500}}, Json{{"id", 501}, {"loca_id", 9501}}, Json{{"id", 502}},
         Json{{"id", 503}, {"loca_id", 9503}}, Json{{"id", 504}, {"loca_id", 9504}}});
    files.files["translations/materials.json"] =
        Json::array({tr(9500, "resource_name", "Parsteel"), tr(9501, "resource_name", "3★ Ore"),
                     tr(9503, "resource_name", "Latinum"), tr(9504, "resource_name", "Extra")});
    files.write(dirs.paths().CATALOG);
    write_text(dirs.paths().CATALOG / "system" / "13.json", "{not json");
    write_triggers(Json{
        {"Lost Arc", {{"kind", "ops_level"}, {"how", "Look for it in the spring event."}, {"source", "forum"}}},
        {"Twin Arc", {{"kind", "holodeck"}, {"how", "Claim it for Pattern Buffers."}, {"confidence", "high"}}},
        {"Next Season", {{"kind", "ops_level"}, {"how", "Arrives with the next update."}}},
        {"Signal Lost", {{"kind", "event"}, {"how", "Given in the winter event."}, {"confidence", "low"}}},
    });
    write_state(DONE, ACTIVE);
  }

  static inline const std::vector<int64_t> DONE = {399, 400, 401, 402, 703, 704};
  static inline const std::vector<int64_t> ACTIVE = {800, 9999, 9998};

  void write_state(const std::vector<int64_t>& done, const std::vector<int64_t>& active, int64_t ops = 10) {
    write_text(dirs.paths().STATE_FILE, json::compact(account_state(done, active, ops)) + std::string(++writes_, ' '));
  }
  void write_triggers(const Json& triggers) { write_raw_triggers(json::compact(triggers)); }
  void write_raw_triggers(const std::string& text) {
    write_text(dirs.paths().TRIGGERS_FILE, text + std::string(++writes_, ' '));
  }

  // The progression as the routes compute it, with the given gates in place of the account's.
  data::Progression prog(data::GateMap gates = {}) const {
    data::Progression p = data::progression(data::take_snapshot());
    p.gates = std::make_shared<const data::GateMap>(std::move(gates));
    return p;
  }
  Json next(int64_t yellow = 3, data::WhatsNextInputs in = {}, std::optional<double> best_warp = std::nullopt) const {
    data::Progression p = prog();
    if (best_warp) p.longest_range = data::LongestRange{*best_warp, "Scout", ""};
    return data::_whats_next(data::take_snapshot(), p, in, yellow);
  }

  ModelDirs dirs;
  CatalogFiles files;

 private:
  int writes_ = 0;  // pads each write so the file's size changes too
};

// The ids of a what's next list, in order.
inline std::vector<int64_t> ids(const Json& items) {
  std::vector<int64_t> out;
  for (const Json& item : items) out.push_back(item["id"].get<int64_t>());
  return out;
}

}  // namespace quenlow::testing
