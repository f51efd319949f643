// Story choices and hidden gates over the small hand-made story catalog.
#include <gtest/gtest.h>

#include <set>

#include "model/gate_files.h"
#include "model/snapshot.h"
#include "choices_fixture.h"
#include "util/files.h"
#include "views/missions/choices.h"
#include "views/missions/gates.h"
#include "views/missions/missions.h"

namespace quenlow::testing {
namespace {

std::set<int64_t> keys(const data::LostMap& lost) {
  std::set<int64_t> out;
  for (const auto& [id, why] : lost) out.insert(id);
  return out;
}

std::set<int64_t> sorted(const data::IdSet& ids) { return {ids.begin(), ids.end()}; }

class StoryChoices : public ::testing::Test {
 protected:
  ChoiceWorld world;
};

TEST_F(StoryChoices, OnlyRealChoicesAreChoicePoints) {
  const auto points = choices::choice_points(*data::catalog());
  // 20: both follow-ups share a name; 23: no branching step; 26: one follow-up has a pickup system;
  // 40: its choices unlock nothing through the mission's rewards.
  EXPECT_EQ(*points, (choices::ChoicePoints{{1, {2, 3}}, {30, {31, 32}}}));
  EXPECT_EQ(sorted(*choices::choice_ids(*data::catalog())), (std::set<int64_t>{1, 30}));
}

TEST_F(StoryChoices, ClosingFollowsParentsAndGates) {
  const auto snap = data::take_snapshot();
  const auto gate_map = gates::gates(snap);
  // 7 and 8 keep an open parent; 10 and 6 lose their gate's only requirement.
  EXPECT_EQ(sorted(choices::closes(snap.cat(), *gate_map, {3})), (std::set<int64_t>{3, 5, 6, 10, 12, 14}));
  EXPECT_EQ(sorted(choices::closes(snap.cat(), *gate_map, {2})), (std::set<int64_t>{2, 4, 6, 14}));
  EXPECT_EQ(sorted(choices::closes(snap.cat(), {}, {3})), (std::set<int64_t>{3, 5, 12}));
}

TEST_F(StoryChoices, WarningBeforeTheChoice) {
  const Json warning = choices::mission_choice(data::take_snapshot(), 1);
  ASSERT_TRUE(warning.is_object());
  EXPECT_EQ(warning["made"], false);
  EXPECT_EQ(warning["faction_choice"], true);
  EXPECT_EQ(warning["done"], false);
  ASSERT_EQ(warning["options"].size(), 2u);
  const Json& fed = warning["options"][0];
  EXPECT_EQ(fed["id"], 2);
  EXPECT_EQ(fed["name"], "Join the Federation");
  EXPECT_EQ(fed["faction"], "Federation");
  EXPECT_EQ(fed["picked"], false);
  // Two lost copies named "Karvan Story" count once; the finale the Federation side reaches is not
  // closed by it even though its gate names the Karvan side.
  EXPECT_EQ(fed["closes"], (Json{{"count", 3}, {"examples", {"Join the Karvan", "Karvan Story", "Karvan Outpost"}}}));
  EXPECT_EQ(warning["options"][1]["closes"]["count"], 4);

  const Json brief = choices::choice_brief(data::take_snapshot(), 1);
  EXPECT_EQ(brief, (Json{{"faction_choice", true},
                         {"options",
                          {{{"name", "Join the Federation"}, {"faction", "Federation"}, {"closes", 3}},
                           {{"name", "Join the Karvan"}, {"faction", "Karvan"}, {"closes", 4}}}}}));
  // One faction among the options is not a faction choice.
  EXPECT_EQ(choices::mission_choice(data::take_snapshot(), 30)["faction_choice"], false);
  EXPECT_TRUE(choices::mission_choice(data::take_snapshot(), 20).is_null());
  EXPECT_TRUE(choices::choice_brief(data::take_snapshot(), 20).is_null());
}

TEST_F(StoryChoices, PickedOptionAndMadeChoice) {
  struct Case {
    std::vector<int64_t> done, active;
    Json picked;  // id of the picked option, or null
  };
  const std::vector<Case> cases = {
      {{1}, {3}, 3},        // only in the log still counts
      {{1, 2}, {3}, 2},     // a completed option wins over an active one
      {{}, {}, nullptr},
      {{2}, {}, 2},         // picking reads the options alone
  };
  for (const auto& c : cases) {
    world.write_state(c.done, c.active);
    const auto snap = data::take_snapshot();
    const Json warning = choices::mission_choice(snap, 1);
    Json picked = nullptr;
    for (const Json& o : warning["options"])
      if (o["picked"] == true) picked = o["id"];
    EXPECT_EQ(picked, c.picked) << json::compact(warning);
    EXPECT_EQ(warning["made"], !c.picked.is_null());
    EXPECT_EQ(choices::choice_brief(snap, 1).is_null(), !c.picked.is_null());
  }
}

TEST_F(StoryChoices, LostByChoicesMade) {
  world.write_state({1, 2, 4}, {});
  const auto lost = choices::lost_by_choice(data::take_snapshot());
  // 14 waits on the finale the Federation side still reaches: closing stops at what stays open.
  EXPECT_EQ(keys(*lost), (std::set<int64_t>{3, 5, 10, 12}));
  EXPECT_EQ(lost->at(10), (Json{{"in", 1}, {"picked", 2}}));

  // The choice mission neither done nor in the log: nothing is lost, even with an option done.
  world.write_state({2}, {});
  EXPECT_TRUE(choices::lost_by_choice(data::take_snapshot())->empty());
  // A mission of the account is never lost; the result is reused while the made choices stay.
  world.write_state({1, 3, 12}, {});
  const auto karvan = choices::lost_by_choice(data::take_snapshot());
  EXPECT_EQ(keys(*karvan), (std::set<int64_t>{2, 4, 6, 14}));
  world.write_state({1, 3, 12, 9}, {});
  EXPECT_EQ(choices::lost_by_choice(data::take_snapshot()), karvan);
  // An account that has both sides (as a resynced or odd account can) loses neither.
  world.write_state({1, 2, 3}, {});
  EXPECT_TRUE(choices::lost_by_choice(data::take_snapshot())->empty());
}

TEST_F(StoryChoices, MissionListAndDetailShowTheChoice) {
  world.write_state({1, 2}, {});
  const auto snap = data::take_snapshot();
  const auto list = data::mission_list(snap);
  std::map<int64_t, Json> rows;
  for (const Json& r : (*list)["missions"]) rows[r["id"].get<int64_t>()] = r;
  EXPECT_EQ(rows[5]["status"], "alt_path");
  EXPECT_EQ(rows[5]["branch_lost"], true);
  EXPECT_EQ(rows[30]["choice"], true);
  EXPECT_EQ(rows[1]["choice"], false);  // completed
  const Json closed = data::mission_detail(snap, 5);
  EXPECT_EQ(closed["branch_lost"], true);
  EXPECT_NE(closed["start"].get<std::string>().find("In Crossroads you chose Join the Federation (the Federation path)"),
            std::string::npos)
      << closed["start"];
  // A gate on the option not taken: the requirement itself is what the choice closed.
  const Json gated = data::mission_detail(snap, 10);
  EXPECT_EQ(gated["branch_lost"], true);
  EXPECT_NE(gated["start"].get<std::string>().find("It needs Join the Karvan, which only comes from a story choice"),
            std::string::npos)
      << gated["start"];
  EXPECT_EQ(data::mission_detail(snap, 1)["choice"]["made"], true);
}

// ---- gates ----

TEST_F(StoryChoices, GatesFromTheCatalogAndTheCuratedFile) {
  const auto map = gates::gates(data::take_snapshot());
  ASSERT_EQ(map->size(), 4u);
  EXPECT_EQ(map->at(43), Json::array({{{"id", 41},
                                       {"name", "Side A"},
                                       {"source", "inferred"},
                                       {"note", "Side A only comes from picking that option in a dialogue choice (in Parley)."}}}));
  EXPECT_EQ(map->at(10), Json::array({{{"id", 3}, {"name", "Join the Karvan"}, {"source", "curated"}, {"note", ""}}}));
  EXPECT_EQ(map->at(6)[0]["note"], "Seen in the game");
  // 44 already has an unlocking mission: no inferred gate.
  EXPECT_FALSE(map->count(44));
  // Built once while nothing changes.
  EXPECT_EQ(gates::gates(data::take_snapshot()), map);
}

TEST_F(StoryChoices, CuratedNamesMatchEveryMissionAndSystem) {
  world.write_curated(Json::array({
      Json{{"mission", "Deep Survey"}, {"requires", "Karvan Story"}},  // two missions of that name
      Json{{"system", " varn"}, {"requires", "Crossroads"}},
      Json{{"mission", "Deep Survey"}, {"requires", "No Such Mission"}},
      Json{{"mission", "Deep Survey"}},  // no requirement: skipped
      Json{{"requires", "Crossroads"}},  // nothing gated: skipped
      "junk",
  }));
  const auto map = gates::gates(data::take_snapshot());
  const Json& survey = map->at(46);
  ASSERT_EQ(survey.size(), 3u) << survey;
  EXPECT_EQ(survey[0]["id"], 5);
  EXPECT_EQ(survey[1]["id"], 12);
  EXPECT_EQ(survey[2], (Json{{"id", 1},
                             {"name", "Crossroads"},
                             {"source", "curated"},
                             {"note", "You can't warp to Varn until Crossroads is done."},
                             {"system", 11}}));
  EXPECT_EQ(map->at(28)[0]["system"], 11);
  // The two "Karvan Story" entries are alternatives; the system lock is a group of its own.
  EXPECT_FALSE(data::gate_met(survey, {5}));
  EXPECT_TRUE(data::gate_met(survey, {12, 1}));
  EXPECT_TRUE(data::gate_met(Json::array(), {}));
}

TEST_F(StoryChoices, UserRowsAreReadAsFarAsTheyAreSound) {
  world.write_user(R"([{"mission":46,"requires":9,"added":5},{"system":11,"requires":1},
                       {"mission":46,"requires":"x"},{"requires":9},"junk",{"mission":46,"requires":999},
                       {"mission":46,"requires":46}])");
  const auto map = gates::gates(data::take_snapshot());
  const Json& survey = map->at(46);
  ASSERT_EQ(survey.size(), 2u) << survey;
  EXPECT_EQ(survey[0], (Json{{"id", 9}, {"name", "Open Road"}, {"source", "you"}, {"note", "You reported this from the game."}}));
  EXPECT_EQ(survey[1]["system"], 11);
  EXPECT_EQ(survey[1]["source"], "you");
  EXPECT_FALSE(data::gate_met(survey, {9}));
  EXPECT_TRUE(data::gate_met(survey, {9, 1}));

  for (const char* broken : {"not json", "{}", "[1,2", ""}) {
    world.write_user(broken);
    EXPECT_FALSE(gates::gates(data::take_snapshot())->count(46)) << broken;
  }
}

// A report as the route makes it: the rows on disk, stored back when it succeeds.
struct Reported {
  Json answer;
  std::optional<Json> stored;
};
Reported report(const Json& rows, int64_t mission, const std::string& name, bool system, int64_t now = 100) {
  Reported out;
  out.answer = gates::report(data::take_snapshot(), rows, mission, name, system, now,
                             [&](const Json& fresh) { out.stored = fresh; });
  return out;
}

TEST_F(StoryChoices, ReportRefusals) {
  const auto none = report(Json::array(), 46, "Karvan", false);
  EXPECT_EQ(none.answer["ok"], false);
  EXPECT_EQ(none.answer["error"], "No mission called 'Karvan'.");
  EXPECT_EQ(none.answer["suggestions"], Json::array({"Join the Karvan", "Karvan Outpost", "Karvan Story"}));
  EXPECT_FALSE(none.stored);
  // An empty name suggests the first names in alphabetical order.
  EXPECT_EQ(report(Json::array(), 46, "", false).answer["suggestions"],
            Json::array({"Auto", "Crossroads", "Deep Survey", "Errand Giver", "Federation Finale", "Federation Memorial",
                         "Federation Story", "Join the Federation"}));
  const auto unknown = report(Json::array(), 999, "Crossroads", false);
  EXPECT_EQ(unknown.answer, (Json{{"ok", false}, {"error", "Unknown mission."}}));
  EXPECT_FALSE(unknown.stored);
  const auto no_system = report(Json::array(), 41, "Crossroads", true);
  EXPECT_EQ(no_system.answer["error"], "This mission isn't picked up in a system, so it can't lock one.");
  EXPECT_FALSE(no_system.stored);
}

TEST_F(StoryChoices, ReportReplacesAndRemoveTakesBack) {
  const Json other = {{"mission", 43}, {"requires", 9}, {"added", 1}};
  auto first = report(Json::array({other}), 46, " open road ", false, 100);
  EXPECT_EQ(first.answer, (Json{{"ok", true}}));
  ASSERT_TRUE(first.stored);
  auto again = report(*first.stored, 46, "Open Road", false, 200);
  EXPECT_EQ(*again.stored, Json::array({other, {{"mission", 46}, {"requires", 9}, {"added", 200}}}));
  // Its own requirement: nothing new, still fine.
  auto self = report(*again.stored, 46, "Deep Survey", false, 300);
  EXPECT_EQ(self.answer["ok"], true);
  EXPECT_EQ(*self.stored, *again.stored);
  // A whole system: one row per mission of that name.
  auto lock = report(*again.stored, 46, "Karvan Story", true, 400);
  EXPECT_EQ(lock.stored->size(), 4u);
  EXPECT_EQ((*lock.stored)[2], (Json{{"system", 11}, {"requires", 5}, {"added", 400}}));
  EXPECT_EQ((*lock.stored)[3], (Json{{"system", 11}, {"requires", 12}, {"added", 400}}));

  Json removed;
  gates::remove(*lock.stored, 0, 5, 11, [&](const Json& fresh) { removed = fresh; });
  EXPECT_EQ(removed.size(), 3u);
  gates::remove(removed, 46, 9, std::nullopt, [&](const Json& fresh) { removed = fresh; });
  EXPECT_EQ(removed, Json::array({other, {{"system", 11}, {"requires", 12}, {"added", 400}}}));
}

TEST_F(StoryChoices, ReportedGateLocksTheMissionUntilMet) {
  const auto rows_before = data::user_gate_rows();
  const Json answer = data::edit_user_gates([](const Json& rows, const gates::Store& store) {
    return gates::report(data::take_snapshot(), rows, 46, "Open Road", false, 7, store);
  });
  EXPECT_EQ(answer["ok"], true);
  const auto text = files::read(world.dirs.paths().DATA / "user_gates.json");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "[\n {\n  \"mission\": 46,\n  \"requires\": 9,\n  \"added\": 7\n }\n]\n");
  EXPECT_NE(data::user_gate_rows(), rows_before);

  auto row = [](int64_t id) {
    for (const Json& r : (*data::mission_list(data::take_snapshot()))["missions"])
      if (r["id"] == id) return r;
    return Json();
  };
  EXPECT_EQ(row(46)["status"], "locked");
  EXPECT_EQ(row(46)["gated"], true);
  EXPECT_EQ(row(46)["parents"], Json::array({9}));
  const Json req = data::mission_detail(data::take_snapshot(), 46)["requires"][0];
  EXPECT_EQ(req["source"], "you");
  EXPECT_EQ(req["done"], false);
  world.write_state({9}, {});
  EXPECT_EQ(row(46)["status"], "available");
}

}  // namespace
}  // namespace quenlow::testing
