// Step help: the lines per task kind, hostile searches, building steps, the step order.
#include <gtest/gtest.h>

#include "guide_fixture.h"
#include "model/mission_graph.h"
#include "views/guide/guide.h"
#include "views/missions/missions.h"

namespace quenlow {
namespace {

using testing::GuideWorld;

// Makes a new context on every call, so a test changes the catalog, account or officers first and
// calls this afterwards.
Json lines(const Json& task) { return guide::how_to(testing::make_ctx(), task); }

// Four names go in although the expected lines name only three. Di is there to show that the crew
// is cut to the first three, in list order.
Json officers_with_crew() {
  return Json{{"officers", Json::array()},
              {"suggestions", {{"Hostiles (PvE)", {{{"name", "Ava"}}, {{"name", "Bo"}}, {{"name", "Cy"}}, {{"name", "Di"}}}}}}};
}

// Each row pins the exact wording for one task type and one set of attributes. Types 5 and 27 give
// the same fight lines and types 4 and 28 the same building lines, so a change to either wording
// has to be made in the rows of both types.
TEST(GuideSteps, LinesPerTaskKind) {
  GuideWorld world;
  // Many rows are about fallbacks. A target system of 0 counts as none, while the unknown 99 still
  // gives a line, with "lvl ?". An NPC's level is read from the npc object or from its stats. A
  // null module_id gives way to building_id, and a missing building level reads as 1. A
  // mission_count of 1 and a missing one both read as "any" without a number.
  const struct {
    int64_t type;
    Json attrs;
    // Always an array: a braced list of strings becomes one entry per line, even with a single
    // string, and a task without help expects an empty array, not null.
    Json expected;
  } cases[] = {
      {2, {{"target_system", 10}}, {"Warp to Aster (lvl 5) and fly to the marked spot."}},
      {2, {{"target_system", 0}}, {"Fly to the marker shown on the map."}},
      {2, {{"target_system", 99}}, {"Warp to System 99 (lvl ?) and fly to the marked spot."}},
      {3, {{"target_system", 11}, {"target_planet", 4001}, {"target_x", 12.5}, {"target_y", 100.0}},
       {"Go to Brill (lvl 8) and tap the planet Vesta Prime (X 12.5, Y 100)."}},
      {3, {{"target_planet", 77}, {"target_x", 3}}, {"Tap the marked planet."}},
      {5, {{"target_system", 12}, {"npc", {{"level", 30}, {"stats", {{"strength", 1234567}}}}}},
       {"Find the mission target in Cato (lvl 30) (it's marked on the map) and attack it; it's level 30 with about "
        "1,234,567 strength.",
        "Use your strongest fully repaired combat ship."}},
      {27, {{"npc", {{"stats", {{"level", 14}}}}}},
       {"Find the mission target (it's marked on the map) and attack it; it's level 14.",
        "Use your strongest fully repaired combat ship."}},
      {5, Json::object(),
       {"Find the mission target (it's marked on the map) and attack it.", "Use your strongest fully repaired combat ship."}},
      {4, {{"module_id", 5}, {"level", 3}}, {"Already done: your Research Lab is level 4."}},
      {28, {{"module_id", nullptr}, {"building_id", 5}, {"level", 6}},
       {"Your Research Lab is level 4; upgrade it to 6 in your Station.", "The Station tab shows the full path."}},
      {4, Json::object(), {"Upgrade the building this step names to level 1 in your Station."}},
      {9, Json::object(),
       {"Story step \u2014 it completes when you follow the prompt (return to station, talk, or tap continue)."}},
      {12, Json::object(),
       {"Story choice \u2014 pick an option in the mission dialog. Choices can lead to different follow-up missions."}},
      {10, {{"hull_id", 700}}, {"Build the ship from the Shipyard once you have its blueprints (see the Ships tab for costs)."}},
      {17, {{"mission_count", 3}, {"faction_id", testing::KAR}},
       {"Complete any 3 Karvan missions \u2014 the Missions tab, filtered to Karvan, lists the ones you can do."}},
      {17, Json::object(),
       {"Complete any mission for the faction this step names \u2014 the Missions tab's faction filter lists the ones "
        "you can do."}},
      {17, {{"mission_count", 1}, {"faction_id", testing::KAR}},
       {"Complete any Karvan mission \u2014 the Missions tab, filtered to Karvan, lists the ones you can do."}},
      {18, {{"ship_tier", 4}}, {"Upgrade the ship at the Drydock to Tier 4 (Ships tab shows remaining parts)."}},
      {18, Json::object(), {"Upgrade the ship at the Drydock to the tier this step names (Ships tab shows remaining parts)."}},
      {20, Json::object(), {"Use Officer XP or promote an officer from the Officers screen."}},
      {23, {{"target_system", 10}}, {"Relocate your Station from the galaxy map (tap an empty spot, then 'Move Station')."}},
      {14, Json::object(), {"Join or create an alliance from the Alliance screen."}},
      {29, Json::object(), {"Contribute the shards to the building in the Haven."}},
      {8, Json::object(), Json::array()},  // no resource id
      {26, Json::object(), Json::array()},
      {99, Json::object(), Json::array()},
  };
  // The type and attributes are printed on a mismatch because the rows have no names, and several
  // share a type.
  for (const auto& c : cases)
    EXPECT_EQ(lines(GuideWorld::task(c.type, {}, c.attrs)), c.expected) << c.type << " " << c.attrs.dump();
}

TEST(GuideSteps, CrewSuggestionsJoinTheHostileLines) {
  GuideWorld world;
  // Has to be set before the calls below. Without it the second line ends at "combat ship.", as
  // the type 5 rows of the table above expect.
  testing::guide_views().officers = officers_with_crew();
  EXPECT_EQ(lines(GuideWorld::task(5))[1], "Use your strongest fully repaired combat ship with a hostile-fighting crew such as Ava, Bo, Cy.");
  const Json six = lines(GuideWorld::task(6, {}, {{"level", 100}}));  // nothing that high: only the crew line
  // Type 6 gives the crew a line of its own, while type 5 adds it to the end of the ship line, so
  // the two wordings are checked separately.
  EXPECT_EQ(six, Json({"Hostile crew you own: Ava, Bo, Cy."}));
}

// The search takes the lowest hostile level that is at least the level asked for: 4 finds 6, and 5
// within system 12 finds 8. A missing count reads as "Defeat 1". No crew line is expected here, so
// officers set by another test must not carry over.
TEST(GuideSteps, HostileSearch) {
  GuideWorld world;
  // Level 6 is the easiest: three hostiles of it, by strength, their systems by level, deep space left out;
  // scouts and outposts below don't count.
  EXPECT_EQ(lines(GuideWorld::task(6, {}, {{"level", 4}})),
            Json({"Easiest option: level 6 hostiles \u2014 try Aster (lvl 5), Gale (lvl 7), Brill (lvl 8). Defeat 1. "
                  "Any hostile of level 4 or higher counts."}));
  // With a target system only its hostiles count (level 8 there), and Ember is deep space.
  EXPECT_EQ(lines(GuideWorld::task(6, {}, {{"level", 5}, {"count", 3}, {"target_system", 12}})),
            Json({"Easiest option: level 8 hostiles \u2014 try Cato (lvl 30). Defeat 3. Any hostile of level 5 or "
                  "higher counts."}));
  EXPECT_EQ(lines(GuideWorld::task(6, {}, {{"level", 36}})), Json::array());  // only a dropper without systems
}

TEST(GuideSteps, BuildingStepUsesTheStationRow) {
  GuideWorld world;
  // Builds one requirement in the shape the levels below use. For "BuildingLevel" the id is a
  // building: 0 is Operations and 7 the Shipyard.
  auto req = [](const char* type, int64_t id, int64_t level) {
    return Json{{"requirement_type", type}, {"requirement_id", id}, {"requirement_level", level}};
  };
  // The entries carry no level number, so their position tells the level: four empty ones stand
  // for levels 1 to 4, and the fifth holds what the upgrade from 4 to 5 needs.
  Json levels = Json::array();
  for (int i = 0; i < 4; ++i) levels.push_back(Json{{"requirements", Json::array()}, {"costs", Json::array()}});
  // Of the four requirements, Operations 12 appears as the blocker and Shipyard 9 as the first
  // upgrade. Building 8 at level 2 is already met by the account below, and the alliance level
  // gets no line.
  levels.push_back(Json{{"requirements", {req("BuildingLevel", 0, 12), req("BuildingLevel", 7, 9), req("BuildingLevel", 8, 2),
                                          req("AllianceLevel", 1, 2)}},
                        {"costs", {{{"resource_id", 1}, {"amount", 250000}}, {{"resource_id", 2}, {"amount", 5}}}},
                        {"build_time_in_seconds", 60}});
  world.files.files["building/5.json"] = {{"id", 5}, {"levels", levels}};
  // Comes after the change to building 5 and before the first call to lines, so that the help is
  // worked out from the new levels.
  world.rewrite_catalog();
  testing::GuideAccount account;
  // Pairs of building id and level. Building 7 is left out on purpose: the last check expects it
  // to read as level 0.
  account.modules = {{5, 4}, {8, 2}};
  world.write_account(account);
  // The shortage is the cost less what the account holds: 250,000 - 100 = 249,900 Parsteel. The
  // second cost, 5 of resource 2, is not reported as short.
  EXPECT_EQ(lines(GuideWorld::task(4, {}, {{"module_id", 5}, {"level", 5}})),
            Json({"Your Research Lab is level 4; upgrade it to 5 in your Station.", "Blocked: needs Operations 12 first.",
                  "First upgrade: Shipyard to 9.", "Short on: Parsteel (249,900 more).",
                  "The Station tab shows the full path."}));
  // Already at the level: nothing else, whatever the station says.
  EXPECT_EQ(lines(GuideWorld::task(4, {}, {{"module_id", 5}, {"level", 4}})),
            Json({"Already done: your Research Lab is level 4."}));
  // A building without levels in the game data: only the plain lines.
  EXPECT_EQ(lines(GuideWorld::task(4, {}, {{"module_id", 7}, {"level", 2}})),
            Json({"Your Shipyard is level 0; upgrade it to 2 in your Station.", "The Station tab shows the full path."}));
}

TEST(GuideSteps, BadAttributesNeverThrow) {
  GuideWorld world;
  // The last row is checked by its index, 12, after the loop, so new rows must go after it or that
  // index must change too.
  const Json odd[] = {
      Json(nullptr),
      Json::array(),
      Json{{"type", "two"}},
      Json{{"type", 3}, {"attributes", "none"}},
      Json{{"type", 3}, {"attributes", {{"target_planet", {1, 2}}, {"target_x", "a"}, {"target_y", nullptr}}}},
      Json{{"type", 5}, {"attributes", {{"npc", "boss"}, {"target_system", "x"}}}},
      Json{{"type", 5}, {"attributes", {{"npc", {{"stats", {1, 2}}, {"level", "high"}}}}}},
      Json{{"type", 6}, {"attributes", {{"level", "x"}, {"count", {1}}, {"target_system", -4}}}},
      Json{{"type", 16}, {"attributes", {{"resource_id", 999}, {"resource_amount", "lots"}}}},
      Json{{"type", 4}, {"attributes", {{"module_id", "five"}, {"level", nullptr}}}},
      Json{{"type", 17}, {"attributes", {{"faction_id", 1.5}, {"mission_count", "x"}}}},
      Json{{"type", 18}, {"attributes", {{"ship_tier", nullptr}}}},
      Json{{"type", 2.0}, {"attributes", {{"target_system", 10.0}}}},
  };
  for (const Json& task : odd) {
    // Starts as null, so a call that throws fails the array check as well.
    Json out;
    EXPECT_NO_THROW(out = lines(task)) << task.dump();
    EXPECT_TRUE(out.is_array()) << task.dump();
  }
  // Whole numbers written as floats count as integers: type 2.0 with system 10.0 gives the same
  // line as 2 with 10.
  EXPECT_EQ(lines(odd[12]), Json({"Warp to Aster (lvl 5) and fly to the marked spot."}));
}

TEST(GuideSteps, OneListPerStepInTheMissionsStepOrder) {
  GuideWorld world;
  const Json steps = data::mission_steps(*data::catalog(), 203);
  const Json help = guide::guide_steps(testing::make_ctx(), 203);
  // Help and steps are matched by position alone, so both walks must visit the same steps in the
  // same order. Stopping here on a mismatch also keeps the indexing below within the lists.
  ASSERT_EQ(help.size(), steps.size());
  ASSERT_EQ(help.size(), 4u);  // 1, 2, 3, 4; the loop back to 1 and the missing 99 add nothing
  EXPECT_EQ(help[0], Json({"Warp to Aster (lvl 5) and fly to the marked spot."}));
  EXPECT_EQ(steps[1]["kind"], "Talk / auto");
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the wording to the table above.
  EXPECT_EQ(help[1][0].get<std::string>().rfind("Story step", 0), 0u);
  EXPECT_EQ(help[2][0], "You have 100 of 500 Parsteel; you need 400 more.");
  EXPECT_EQ(help[3], Json({"Already done: your Research Lab is level 4."}));
  // A mission without steps gives an empty array, not null or an error.
  EXPECT_EQ(guide::guide_steps(testing::make_ctx(), 204), Json::array());  // no detail file
  EXPECT_EQ(guide::guide_steps(testing::make_ctx(), 123456), Json::array());
}

TEST(GuideSteps, PartOfTheMissionDetail) {
  GuideWorld world;
  const Json detail = data::mission_detail(data::take_snapshot(), 203);
  // The detail carries each step's help under "how". Steps 0 and 2 are compared with the same
  // texts as in the test above, so help attached to the wrong step would show.
  EXPECT_EQ(detail["steps"][0]["how"], Json({"Warp to Aster (lvl 5) and fly to the marked spot."}));
  EXPECT_EQ(detail["steps"][2]["how"][0], "You have 100 of 500 Parsteel; you need 400 more.");
}

}  // namespace
}  // namespace quenlow
