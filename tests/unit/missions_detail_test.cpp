// The mission detail: links, rewards, start texts, closed-branch explanations and step help.
#include <gtest/gtest.h>

#include "missions_fixture.h"
#include "views/guide/guide.h"
#include "views/missions/missions.h"

namespace quenlow::testing {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts from a fresh MissionWorld,
// and what it changes in the state, prog or catalog files isn't carried over through this object.
class MissionDetailTest : public ::testing::Test {
 protected:
  MissionWorld world;
};

TEST_F(MissionDetailTest, ParentsUnlocksRewardsAndLinks) {
  const Json d = world.detail(101);
  ASSERT_TRUE(d.is_object());
  EXPECT_EQ(d["id"], 101);
  EXPECT_EQ(d["name"], "Follow A");
  EXPECT_EQ(d["level"], 20);
  EXPECT_EQ(d["faction"], "Karvan");
  // No parent is stored in the fixture's catalog: 100 counts as one because its unlock rewards
  // name 101, and done is true because the account has completed 100.
  EXPECT_EQ(d["parents"], Json::array({Json{{"id", 100}, {"name", "Start"}, {"done", true}}}));
  EXPECT_EQ(d["unlocks"], Json::array({Json{{"id", 103}, {"name", "Next"}, {"done", false}}}));
  // The unlock reward is left out; the resource reward stays.
  EXPECT_EQ(d["rewards"], Json::array({Json{{"name", "Parsteel"}, {"amount", 250}}}));
  EXPECT_EQ(d["start"], "Pick up in Aster (system level 20).");
  ASSERT_EQ(d["pickup"].size(), 1u);
  EXPECT_EQ(d["pickup"][0]["name"], "Aster");
  EXPECT_EQ(d["first_destination"]["name"], "Aster");
  ASSERT_EQ(d["steps"].size(), 2u);
  // Each step carries the guide's help for it.
  EXPECT_EQ(d["steps"][0]["how"], guide::guide_steps(data::take_snapshot(), 101)[0]);
  EXPECT_EQ(d["warp"], 10);
  EXPECT_EQ(d["warp_for_completion"], 40);
  EXPECT_EQ(d["warp_note"], nullptr);
  EXPECT_EQ(d["choice"], nullptr);
  EXPECT_EQ(d["completed"], false);
  EXPECT_EQ(d["alt_path"], false);
  EXPECT_EQ(d["branch_lost"], false);
  EXPECT_TRUE(d["chain"].is_object());
  EXPECT_EQ(d["requires"], Json::array());
  EXPECT_EQ(d["source"], "https://vrk-fans.net/missions/101");

  const Json start = world.detail(100);
  EXPECT_EQ(start["unlocks"].size(), 2u);
  EXPECT_EQ(start["completed"], true);
  EXPECT_EQ(world.detail(107)["alt_path"], true);
}

TEST_F(MissionDetailTest, UnknownIdAndSparseMissions) {
  EXPECT_TRUE(world.detail(999).is_null());
  const Json bare = world.detail(110);  // summary with only an id
  ASSERT_TRUE(bare.is_object());
  EXPECT_EQ(bare["faction"], "Neutral");
  EXPECT_EQ(bare["rewards"], Json::array());
  EXPECT_EQ(bare["pickup"], Json::array());
  EXPECT_EQ(bare["warp"], nullptr);
  EXPECT_EQ(bare["first_destination"], nullptr);
  EXPECT_EQ(world.detail(109)["faction"], "Neutral");  // unknown faction id: the list says "Other"
  const Json far = world.detail(104);                   // no detail file
  EXPECT_EQ(far["steps"], Json::array());
  EXPECT_EQ(far["start"], "Pick up in System 11 (system level 5).");
}

TEST_F(MissionDetailTest, StartTextsWithoutPickupSystems) {
  // 102 has no pickup system and its parent 100 is completed, so the text names that parent
  // instead of a place.
  EXPECT_EQ(world.detail(102)["start"], "Received automatically after completing Start.");
  // Chain 7 holds 105, 108, 109 and 110, which gives the 4 in the text; none of them is completed.
  const std::string story = world.detail(105)["start"];
  EXPECT_EQ(story.rfind("Auto-start mission: it opens a 4-mission storyline", 0), 0u) << story;
  EXPECT_NE(story.find("You haven't completed any mission in this storyline"), std::string::npos);
  EXPECT_NE(story.find("(use the \"What's next\" filter)."), std::string::npos);
  // Replaces the whole account state. 141 also has no pickup system, but being in the log decides
  // its text.
  world.write_state({100, 130, 131}, {106, 141});
  EXPECT_EQ(world.detail(141)["start"],
            "It's already in your mission log (in progress) — open it from the Missions screen in game.");
}

TEST_F(MissionDetailTest, HiddenRequirementTexts) {
  // Gates list what a mission waits for: 103 needs 104 or 106, while 108 and 100 both need 102.
  // The lost entry for 100 is there to be ignored, since 100 is already completed; the end of this
  // test relies on that.
  world.prog = (progression_with({
      {103, Json::array({gate_entry(104, "Far", nullptr, "Only after the Far arc."), gate_entry(106, "Active one")})},
      {108, Json::array({gate_entry(102, "Follow B")})},
      {100, Json::array({gate_entry(102, "Follow B")})},
  }, {{100, Json{{"in", 130}, {"picked", 131}}}}));
  // Neither 104 nor 106 is completed (106 is only in the log), so 103 is locked. The text joins
  // both names, adds 104's note, then the ordinary pickup text.
  const Json locked = world.detail(103);
  EXPECT_EQ(locked["start"],
            "Locked: the game won't let you accept this until you complete Far or Active one. Only after the Far arc. "
            "Once that's done: Pick up in Aster (system level 20).");
  EXPECT_EQ(locked["requires"][0]["done"], false);
  EXPECT_EQ(locked["requires"][0]["source"], "curated");

  // With 101 done, 102 (the other follow-up of 100) can no longer come.
  world.write_state({100, 101, 130, 131}, {106});
  const Json lost = world.detail(108);
  EXPECT_EQ(lost["start"],
            "Not available on your account. It needs Follow B, which only comes from a story choice: in Start you "
            "picked Follow A (the Karvan side) instead, so the game won't offer Follow B now. Players who chose "
            "differently get this storyline; there's nothing to do for it here.");
  EXPECT_EQ(lost["branch_lost"], true);

  // A completed mission never carries the closed texts.
  const Json done = world.detail(100);
  EXPECT_EQ(done["start"], "Pick up in Aster (system level 20).");
  EXPECT_EQ(done["branch_lost"], false);
  // 100 and 108 name 102 as a hidden requirement, so 102's unlocks list them.
  EXPECT_EQ(world.detail(102)["unlocks"], Json::array({Json{{"id", 100}, {"name", "Start"}, {"done", true}},
                                                                Json{{"id", 108}, {"name", "Far event"}, {"done", false}}}));
}

TEST_F(MissionDetailTest, LostByChoiceText) {
  // Here 103 itself is the mission lost, with no gate in between, unlike 108 above, which is lost
  // through 102. The entry holds only the ids 100 and 101, so the names and faction are looked up,
  // and 101 needn't be completed for it.
  world.prog = (progression_with({}, {{103, Json{{"in", 100}, {"picked", 101}}}}));
  const Json d = world.detail(103);
  EXPECT_EQ(d["start"],
            "Not available on your account. In Start you chose Follow A (the Karvan path), and that story choice "
            "closed this mission for good. Players who chose differently get it; there's nothing to do for it here.");
  EXPECT_EQ(d["branch_lost"], true);
}

TEST_F(MissionDetailTest, MiningReachLineOnMineSteps) {
  // Parsteel is mined at Aster, so the resource step of 101 says where; how the account's ships reach
  // warp 40 goes after it, and only there. The one ship, a battleship of range 30, falls short.
  auto& f = world.files.files;
  // System entry 0 is Aster, and 500 is the resource that the first task of 101 asks for, which
  // ties the step to a place.
  f["summary/system.json"][0]["mine_resources"] = Json::array({500});
  f["summary/ship.json"] = Json::array({Json{{"id", 50}, {"loca_id", 950}, {"hull_type", 3}}});
  f["translations/ships.json"] = Json::array({tr(950, "ship_name", "PALE SKIFF")});
  // The ship's range comes from component 5001, whose distance is 30; the account's ship record
  // below lists the same component id.
  f["ship/50.json"] = {{"id", 50}, {"hull_type", 3},
                       {"tiers", Json::array({Json{{"tier", 1},
                                                   {"components", Json::array({Json{{"id", 5001},
                                                                                    {"data", {{"tag", "Warp"}, {"distance", 30}}}}})}}})}};
  // The edits above are only in memory until written, and a catalog that is already loaded has to
  // be dropped for the next detail to see them.
  world.files.write(world.dirs.paths().CATALOG);
  data::forget_catalog();
  Json state = account_state({100, 130, 131}, {106}, 20);
  state["records"]["ship"] = {{"1", {{"psid", 1}, {"hull_id", 50}, {"tier", 1}, {"components", Json::array({5001})}}}};
  write_text(world.dirs.paths().STATE_FILE, json::compact(state) + "      ");
  const std::string reach =
      "This mission needs warp 40 and none of your ships reach it yet; your longest range is Pale Skiff (warp 30).";
  const Json d = world.detail(101);
  const Json& mine = d["steps"][0]["how"];
  // Guards the [0] and back() reads, and proves that the reach line is added after the mining line
  // instead of replacing it.
  ASSERT_GE(mine.size(), 2u) << mine;
  EXPECT_EQ(mine[0].get<std::string>().rfind("Mine it at Aster", 0), 0u) << mine;
  EXPECT_EQ(mine.back(), reach);
  for (const Json& line : d["steps"][1]["how"]) EXPECT_NE(line, reach);

  // Needing more than 500 warp: no line.
  f["summary/mission.json"][1]["warp_for_completion"] = 600;
  // Summary entry 1 is mission 101. Its detail file still says 40, so the missing line shows that
  // the summary's 600 is what counts.
  world.files.write(world.dirs.paths().CATALOG);
  data::forget_catalog();
  const Json far = world.detail(101);
  for (const Json& line : far["steps"][0]["how"])
    EXPECT_EQ(line.get<std::string>().rfind("This mission needs warp", 0), std::string::npos);
}

TEST_F(MissionDetailTest, ChoiceMadeNamesTheOtherFollowUp) {
  // The set passed in stands for the completed missions. 100 offers 101 and 102, so with only 100
  // done nothing is chosen yet; adding 101 means 102 was passed over, and the entry reports the
  // pick with its faction.
  EXPECT_EQ(data::choice_made(*data::catalog(), 102, {100}), Json::array());
  EXPECT_EQ(data::choice_made(*data::catalog(), 102, {100, 101}),
            Json::array({Json{{"in", "Start"}, {"picked", "Follow A"}, {"faction", "Karvan"}}}));
}

}  // namespace
}  // namespace quenlow::testing
