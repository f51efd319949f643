// The research path and the next Operations goal.
#include <gtest/gtest.h>

#include "guide_fixture.h"
#include "views/guide/guide.h"

namespace quenlow {
namespace {

using testing::GuideAccount;
using testing::GuideWorld;

// Checks how the guide orders research steps, adds up their costs and time, and builds the next
// Operations goal. Each test creates a GuideWorld, adjusts the account or catalog if it needs to,
// and asks for the path or goal with a fresh context; names() reduces a path to its step names
// where only the order matters. The expected numbers all follow from the research levels and the
// default account in the fixture.
Json names(const Json& path) {
  Json out = Json::array();
  for (const Json& s : path["steps"]) out.push_back(s["name"]);
  return out;
}

TEST(GuideResearchPath, PrerequisitesFirstEachOnce) {
  GuideWorld world;
  const Json path = guide::research_path(testing::make_ctx(), Json(310), false);
  EXPECT_EQ(path["target"], "Warp Theory");
  // Impulse is asked at 2 by Warp Theory and at 5 by Advanced later: listed once, up to 2.
  EXPECT_EQ(names(path), Json({"Basics", "Impulse 1\u21922", "Advanced", "Warp Theory"}));
  const Json& steps = path["steps"];
  EXPECT_EQ(steps[0], (Json{{"id", 312},
                            {"name", "Basics"},
                            {"days", 0.1},
                            {"costs", {{{"name", "Parsteel"}, {"rid", 1}, {"need", 50}, {"have", 100}}}},
                            {"blocked_by", Json::array()}}));  // Research Lab 4 reaches the 3 it needs
  EXPECT_EQ(steps[1]["costs"], Json({{{"name", "Dilithium"}, {"rid", 2}, {"need", 300}, {"have", 5000000}}}));
  EXPECT_EQ(steps[2]["blocked_by"], Json({"Research Lab level 6"}));
  EXPECT_EQ(steps[3]["blocked_by"], Json({"Research Lab level 10"}));
  EXPECT_EQ(steps[3]["days"], 1.0);
  // 7,200 + 10,800 + 7,200 + 86,400 = 111,600 seconds, or 1.29 days. The total comes from the
  // seconds; each step is rounded separately, so Basics alone shows 0.1 for 0.083.
  EXPECT_EQ(path["days"], 1.3);
  // Totals by name in first-seen order; only what exceeds the holdings.
  EXPECT_EQ(path["short"], Json({{{"name", "Parsteel"}, {"need", 1060}, {"have", 100}},
                                 {{"name", "Mission Points"}, {"need", 4}, {"have", 0}}}));
}

TEST(GuideResearchPath, ShortfallsWithHelp) {
  GuideWorld world;
  const Json shortfalls = guide::research_path(testing::make_ctx(), Json(310), true)["short"];
  // Must stop the test on a wrong size: indexing a const Json array past its end is undefined.
  ASSERT_EQ(shortfalls.size(), 2u);
  EXPECT_EQ(shortfalls[0]["how"],
            "Mine it at Aster (lvl 5), 150K node, Brill (lvl 8), 50K node, Gale (lvl 7) (Federation/Karvan space) \u2014 "
            "4 systems have it in total.");
  EXPECT_EQ(shortfalls[1]["how"], "Missions that reward it (not done yet): Helper (lvl 1), Gather (lvl 12).");
}

// A project already begun continues from the account's level, and the prerequisites of level 1 are
// not listed again.
TEST(GuideResearchPath, LevelsCoveredNameTheStep) {
  GuideWorld world;
  const struct {
    int64_t level;  // the account's Warp Theory level
    Json names;
  } cases[] = {
      {1, {"Warp Theory level 2"}},
      {3, Json::array()},  // at the last level in the file
  };
  for (const auto& c : cases) {
    GuideAccount a;
    a.research[310] = c.level;
    world.write_account(a);
    const Json path = guide::research_path(testing::make_ctx(), Json(310), false);
    EXPECT_EQ(names(path), c.names) << c.level;
  }
  GuideAccount a;
  a.research[310] = 1;
  // Level 2 asks for Research Lab 12, so having exactly that level is enough.
  a.modules[5] = 12;
  world.write_account(a);
  EXPECT_EQ(guide::research_path(testing::make_ctx(), Json(310), false)["steps"][0]["blocked_by"], Json::array());
}

// A project already being worked on is not entered again: Loop A leads to Loop B, whose need for
// Loop A is skipped, so B comes out first.
TEST(GuideResearchPath, LoopsSelfRequirementsAndMissingFiles) {
  GuideWorld world;
  EXPECT_EQ(names(guide::research_path(testing::make_ctx(), Json(320), false)), Json({"Loop B", "Loop A"}));
  EXPECT_EQ(names(guide::research_path(testing::make_ctx(), Json(340), false)), Json({"Self"}));
  // A project known from the summary but without a file gives an empty path with its name, whereas
  // an unknown id or name gives null.
  const Json no_file = guide::research_path(testing::make_ctx(), Json(330), true);
  EXPECT_EQ(no_file["target"], "No File");
  EXPECT_EQ(no_file["steps"], Json::array());
  EXPECT_EQ(no_file["days"], 0.0);
}

TEST(GuideResearchPath, ByNameAndUnknown) {
  GuideWorld world;
  EXPECT_EQ(guide::research_path(testing::make_ctx(), Json("Impulse"), false)["target"], "Impulse");
  EXPECT_TRUE(guide::research_path(testing::make_ctx(), Json("Nope"), false).is_null());
  EXPECT_TRUE(guide::research_path(testing::make_ctx(), Json(999), false).is_null());
  EXPECT_TRUE(guide::research_path(testing::make_ctx(), Json(0), true).is_null());
}

TEST(GuideOpsGoal, FromTheNextOperationsLevel) {
  GuideWorld world;
  EXPECT_TRUE(guide::ops_goal(testing::make_ctx()).is_null());  // no levels for Operations in the game data
  auto req = [](const char* type, int64_t id, int64_t level) {
    return Json{{"requirement_type", type}, {"requirement_id", id}, {"requirement_level", level}};
  };
  auto cost = [](int64_t rid, double amount) { return Json{{"resource_id", rid}, {"amount", amount}}; };
  Json levels = Json::array();
  // Ten empty levels fill the places for 1 to 10, so the entry added next is level 11, the one
  // after the account's Ops 10.
  for (int i = 0; i < 10; ++i) levels.push_back(Json{{"requirements", Json::array()}, {"costs", Json::array()}});
  levels.push_back(Json{{"requirements", {req("BuildingLevel", 5, 6), req("AllianceLevel", 1, 1), req("BuildingLevel", 0, 10)}},
                        {"costs", {cost(1, 1000), cost(7, 2), cost(2, 1), cost(10, 3)}},
                        {"build_time_in_seconds", 3600}});
  world.files.files["building/0.json"] = {{"id", 0}, {"levels", levels}};
  world.rewrite_catalog();
  const Json goal = guide::ops_goal(testing::make_ctx());
  EXPECT_EQ(goal["level"], 11);
  // Only the Research Lab remains: the alliance requirement is no building, and Operations does
  // not list itself.
  EXPECT_EQ(goal["buildings"],
            Json({{{"kind", "building"}, {"id", 5}, {"name", "Research Lab"}, {"need", 6}, {"have", 4}, {"met", false}}}));
  // Dilithium is missing because 1 is needed and 5M are held. The research behind Ascend Key adds
  // its own shortfall right after it, before Faction Rep.
  const Json& s = goal["short"];
  ASSERT_EQ(s.size(), 4u) << s.dump();
  EXPECT_EQ(s[0], (Json{{"name", "Parsteel"}, {"have", 100}, {"need", 1000}, {"why", "Ops cost"},
                        {"how", "Missions that reward it (not done yet): Gather (lvl 12)."}, {"missions", 1}}));
  EXPECT_EQ(s[1]["how"], std::string(guide::RESOURCE_RESEARCH.find("Ascend Key")->note));
  EXPECT_EQ(s[2]["name"], "Ascension Approval");  // from the research path; Parsteel is listed already
  EXPECT_EQ(s[2]["why"], "research path to Rapid Ascension");
  EXPECT_EQ(s[2]["how"].get<std::string>().rfind("No mission, mine or hostile gives this", 0), 0u);
  EXPECT_EQ(s[3]["how"], "This is a progress counter: it goes up as you do what the step describes.");
  // Gather also gives Mission Points, but the goal is not short of them, so only the Parsteel is
  // shown.
  EXPECT_EQ(goal["rewarding"], (Json{{"200", {"+1,000 Parsteel"}}}));

  // At the last level the game data knows, there is no goal.
  testing::GuideAccount top;
  top.ops = 11;
  world.write_account(top);
  EXPECT_TRUE(guide::ops_goal(testing::make_ctx()).is_null());
}

}  // namespace
}  // namespace quenlow
