// A small hand-made catalog of story choices and hidden gates.
//
//   1 "Crossroads"   pickup 10, branching; unlocks the automatic follow-ups 2 and 3 (a faction choice)
//   2 "Join the Federation" (Federation) -> 4 "Federation Story" -> 6 "Federation Finale"
//   3 "Join the Karvan"     (Karvan)     -> 5 "Karvan Story", 12 "Karvan Story" (a second copy)
//   7 "Meeting Point"  parents 4 and 5 (either storyline leads there)
//   8 "Shared Road"    parents 2 and 9 ("Open Road", picked up in 10, no parents)
//   10 "Karvan Outpost" pickup 10, no parents; curated gate: requires "Join the Karvan"
//   6 also carries a curated gate on "Join the Karvan" while the Federation side reaches it
//   14 "Federation Memorial" pickup 10, no parents; curated gate: requires "Federation Finale"
//   20 "Twins": unlocks two automatic follow-ups both named "Twin" (21, 22), branching: no choice
//   23 "Straight": unlocks 24 "Left", 25 "Right" but no branching step: no choice
//   26 "Lonely": unlocks 27 "Auto" and 28 "Offered" (picked up in 11), branching: one option only
//   30 "Small Choice": unlocks 31 "Pay" (Federation) and 32 "Walk" (no faction), branching
//   40 "Parley": a dialogue choice whose talks unlock 41 "Side A" and 42 "Side B"; 41 visits planet 500
//   43 "Planet Tale" offered on planet 500, no parents: gated on 41 (inferred)
//   44 "Planet Errand" offered on planet 500, parent 45 "Errand Giver": not gated
//   46 "Deep Survey" picked up in 11 (system "Varn")
#pragma once

#include <string>
#include <vector>

#include "model/catalog.h"
#include "model_fixture.h"
#include "util/json.h"

namespace quenlow::testing {

inline constexpr int64_t CHOICE_FED = 2064723306;
inline constexpr int64_t CHOICE_KARVAN = 4153667145;

struct ChoiceMission {
  int64_t id;
  std::string name;
  int64_t level;
  std::vector<int64_t> pickups = {};
  std::vector<int64_t> unlocks = {};
  Json faction = nullptr;
  bool branching = false;
};

class ChoiceWorld {
 public:
  ChoiceWorld() {
    const std::vector<ChoiceMission> specs = {
        {1, "Crossroads", 10, {10}, {2, 3}, nullptr, true},
        {2, "Join the Federation", 11, {}, {4, 8}, CHOICE_FED},
        {3, "Join the Karvan", 11, {}, {5, 12}, CHOICE_KARVAN},
        {4, "Federation Story", 12, {10}, {6, 7}},
        {5, "Karvan Story", 12, {10}, {7}},
        {6, "Federation Finale", 14, {10}},
        {7, "Meeting Point", 15, {10}},
        {8, "Shared Road", 13, {10}},
        {9, "Open Road", 5, {10}, {8}},
        {10, "Karvan Outpost", 13, {10}},
        {12, "Karvan Story", 13, {10}},
        {14, "Federation Memorial", 16, {10}},
        {20, "Twins", 5, {10}, {21, 22}, nullptr, true},
        {21, "Twin", 6},
        {22, "Twin", 6},
        {23, "Straight", 5, {10}, {24, 25}},
        {24, "Left", 6},
        {25, "Right", 6},
        {26, "Lonely", 5, {10}, {27, 28}, nullptr, true},
        {27, "Auto", 6},
        {28, "Offered", 6, {11}},
        {30, "Small Choice", 5, {10}, {31, 32}, nullptr, true},
        {31, "Pay", 6, {}, {}, CHOICE_FED},
        {32, "Walk", 6, {}, {}, -1},
        {40, "Parley", 5, {10}},
        {41, "Side A", 6},
        {42, "Side B", 6},
        {43, "Planet Tale", 7},
        {44, "Planet Errand", 7},
        {45, "Errand Giver", 6, {10}, {44}},
        {46, "Deep Survey", 20, {11}},
    };
    Json summary = Json::array(), titles = Json::array();
    for (const auto& m : specs) {
      Json rewards = Json::array();
      for (int64_t u : m.unlocks) rewards.push_back(Json{{"type", 5}, {"resource_id", u}, {"amount", 1}});
      summary.push_back(Json{{"id", m.id},
                             {"recommeded_level", m.level},
                             {"faction", m.faction},
                             {"pickup_systems", m.pickups},
                             {"total_rewards", rewards}});
      titles.push_back(tr(m.id, "mission_title", m.name));
      Json tasks = {{std::to_string(m.id * 10), {{"type", 2}, {"next_steps", Json::array()}}}};
      if (m.branching)
        tasks = {{std::to_string(m.id * 10), {{"type", 12}, {"next_steps", {m.id * 10 + 1, m.id * 10 + 2}}}},
                 {std::to_string(m.id * 10 + 1), {{"type", 9}, {"next_steps", Json::array()}}},
                 {std::to_string(m.id * 10 + 2), {{"type", 9}, {"next_steps", Json::array()}}}};
      files.files["mission/" + std::to_string(m.id) + ".json"] = {{"id", m.id}, {"first_task_id", m.id * 10}, {"tasks", tasks}};
    }
    // The dialogue choice: the talks unlock the two sides; side A sends the player to planet 500.
    files.files["mission/40.json"] = {
        {"id", 40},
        {"first_task_id", 400},
        {"tasks",
         {{"400", {{"type", 12}, {"next_steps", {401, 402}}}},
          {"401", {{"type", 9}, {"next_steps", Json::array()}, {"rewards", {{{"type", 5}, {"resource_id", 41}, {"amount", 1}}}}}},
          {"402", {{"type", 9}, {"next_steps", Json::array()}, {"rewards", {{{"type", 5}, {"resource_id", 42}, {"amount", 1}}}}}}}}};
    files.files["mission/41.json"] = {
        {"id", 41},
        {"first_task_id", 410},
        {"tasks", {{"410", {{"type", 3}, {"next_steps", Json::array()}, {"attributes", {{"target_planet", 500}}}}}}}};
    files.files["summary/mission.json"] = summary;
    files.files["translations/mission_titles.json"] = titles;
    files.files["summary/system.json"] = Json::array({Json{{"id", 10}, {"level", 10}}, Json{{"id", 11}, {"level", 20}}});
    files.files["translations/systems.json"] = Json::array({tr(10, "title", "Aster"), tr(11, "title", "Varn")});
    files.files["system/10.json"] = {{"id", 10}, {"planets", {{{"id", 500}, {"coords_x", 1}, {"coords_y", 2}, {"missions", {43, 44}}}}}};
    files.write(dirs.paths().CATALOG);
    write_curated(Json::array({
        Json{{"mission", "Karvan Outpost"}, {"requires", "join the karvan "}},
        Json{{"mission", "Federation Finale"}, {"requires", "Join the Karvan"}, {"note", "Seen in the game"}},
        Json{{"mission", "Federation Memorial"}, {"requires", "Federation Finale"}},
    }));
    write_state({}, {});
  }

  void write_state(const std::vector<int64_t>& done, const std::vector<int64_t>& active) {
    Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"},
                  {"records", {{"mission", Json::object()}, {"active_mission", Json::object()}}},
                  {"other", {{"profile", {{"level", 20}}}}}};
    for (int64_t id : done) state["records"]["mission"][std::to_string(id)] = {{"mid", id}};
    for (int64_t id : active) state["records"]["active_mission"][std::to_string(id)] = {{"mid", id}};
    write_text(dirs.paths().STATE_FILE, json::compact(state) + std::string(++writes_, ' '));
  }
  void write_curated(const Json& entries) {
    write_text(dirs.dashboard("mission_gates.json"), json::compact(entries) + std::string(++writes_, ' '));
  }
  void write_user(const std::string& text) { write_text(dirs.paths().DATA / "user_gates.json", text + std::string(++writes_, ' ')); }

  ModelDirs dirs;
  CatalogFiles files;

 private:
  int writes_ = 0;  // pads each write so the file's size changes too
};

}  // namespace quenlow::testing
