// The catalog model: building from the catalog folder, names and their fallbacks, levels,
// steps, the warp note, and the process-wide memo.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "model/catalog.h"
#include "model/detail_parse.h"
#include "model/mission_graph.h"
#include "model/names.h"
#include "model/catalog_memo.h"
#include "model/snapshot.h"
#include "unit/model_fixture.h"
#include "util/files.h"

namespace quenlow::data {
namespace {

namespace fs = std::filesystem;

using testing::CatalogFiles;
using testing::ModelDirs;
using testing::tr;

// Checks how a catalog is built from a folder of JSON files and what the model then answers about
// names, system labels, mission levels, steps and warp notes. task() and sample() make the data,
// and CatalogTest writes it out before each test. catalog() builds on first use and then hands out
// the same object until reload_catalog() replaces it, while build_catalog() builds directly from a
// given folder. The last tests give text straight to parse_mission_detail, the reader for a single
// mission's detail file.
Json task(int type, Json next, Json attributes = Json::object()) {
  return Json{{"type", type}, {"next_steps", std::move(next)}, {"attributes", std::move(attributes)}};
}

// Systems 10 (named, deep space) and 12 (unnamed) and 30; missions covering each level rule,
// a looping task graph, and a mission without a detail file.
CatalogFiles sample() {
  CatalogFiles c;
  c.files["summary/system.json"] = Json::array({
      {{"id", 10}, {"level", 10}, {"coords_x", 1.5}, {"coords_y", -2}, {"is_deep_space", true}},
      {{"id", 12}, {"level", 12}, {"coords_x", 3}, {"coords_y", 4}},
      {{"id", 30}, {"level", 30}},
  });
  // System 12 has a text, but under another key than title, so it stays unnamed and its label
  // falls back to the id.
  c.files["translations/systems.json"] =
      Json::array({tr(10, "title", "Alpha"), tr(12, "subtitle", "not a name"), tr(30, "title", "Gamma")});
  // A reward of type 5 whose resource_id is a mission makes that mission a child; this gives 101
  // the parents 100 and 104. The other reward type and the unknown id 555 add no link. The level
  // rules read recommeded_level in exactly this spelling.
  c.files["summary/mission.json"] = Json::array({
      {{"id", 100},
       {"recommeded_level", 1},
       {"pickup_systems", {10, 12}},
       {"total_rewards", Json::array({{{"type", 5}, {"resource_id", 101}}, {{"type", 1}, {"resource_id", 7}}})}},
      {{"id", 101}, {"recommeded_level", 20}},
      {{"id", 102}, {"recommeded_level", 1}},
      {{"id", 103}, {"recommeded_level", nullptr}, {"pickup_systems", {999}}},
      {{"id", 104},
       {"recommeded_level", 3},
       {"total_rewards", Json::array({{{"type", 5}, {"resource_id", 101}}, {{"type", 5}, {"resource_id", 555}}})}},
  });
  // Three entries survive: 100, the first non-blank text for 101, and "1". The last one has a
  // different key and serves as the text of task 1 in the steps of mission 100.
  c.files["translations/mission_titles.json"] = Json::array({
      tr(100, "mission_title", "First Contact"),
      tr(nullptr, "mission_title", "no id"),
      tr(101, "mission_title", "   "),
      tr(101, "mission_title", "Second Wave"),
      tr(101, "mission_title", "ignored repeat"),
      tr("1", "objective_title", "Warp to Alpha"),
  });
  // 100: 1 -> {2, 3} -> 4 -> back to 1; task 5 unreachable. Build task level 15 beats pickups 10 and 12.
  c.files["mission/100.json"] = {
      {"first_task_id", 1},
      {"warp_for_completion", 40},
      {"tasks",
       {{"1", task(2, {2, 3}, {{"target_system", 10}})},
        {"2", task(6, {4}, {{"level", 5}})},
        {"3", task(28, {4}, {{"building_id", nullptr}, {"module_id", 50}, {"level", 15}})},
        {"4", task(5, {1}, {{"npc", {{"stats", {{"strength", 900}}}}}})},
        {"5", task(99, Json::array())}}}};
  // 102: no pickups, no build task: the highest target system (30) wins; a level-0 build task is no candidate.
  c.files["mission/102.json"] = {
      {"first_task_id", "7"},
      {"warp", 600},
      {"tasks",
       {{"7", task(2, {8}, {{"target_system", 10}})},
        {"8", task(99, {9}, {{"target_system", 30}, {"npc", {{"stats", Json::object()}}}})},
        {"9", task(4, Json::array(), {{"level", 0}, {"building_id", 51}})}}}};
  // A detail file that exists but has no first task, unlike 103 and 104, which have no file.
  c.files["mission/101.json"] = {{"first_task_id", nullptr}, {"tasks", Json::object()}};
  c.files["summary/building.json"] = Json::array({{{"id", 50}}, {{"id", 51}}});
  // Building 50 has spaces around its name and 51 has nothing but spaces, so 51 ends up without a
  // name.
  c.files["translations/starbase_modules.json"] = Json::array({
      tr(50, "starbase_module_name", "  Dock  "),
      tr(50, "starbase_module_description", "Builds ships."),
      tr(51, "starbase_module_name", "   "),
  });
  // Resource names are found in two steps: id 7 gives loca_id 700, and 700 gives "Parsteel".
  // Resource 8 fails at the second step and resource 9 at the first.
  c.files["summary/resource.json"] =
      Json::array({{{"id", 7}, {"loca_id", 700}}, {{"id", 8}, {"loca_id", 800}}, {{"id", 9}}});
  c.files["translations/materials.json"] =
      Json::array({tr(700, "resource_name", "Parsteel"), tr(800, "resource_description", "not a name")});
  c.files["summary/officer.json"] = Json::array({{{"id", 1}, {"loca_id", 11}}});
  c.files["translations/officer_names.json"] = Json::array({tr(11, "officer_name", "Kirra")});
  // The loca_id is text here and the translation's id is a number; both have to lead to the same
  // entry.
  c.files["summary/ship.json"] = Json::array({{{"id", 3}, {"loca_id", "33"}}});
  c.files["translations/ships.json"] = Json::array({tr(33, "ship_name", "Needle")});
  c.files["summary/research.json"] = Json::array({{{"id", 4}, {"loca_id", 44}}});
  c.files["translations/research.json"] = Json::array({tr(44, "research_project_name", "Hull Plating")});
  return c;
}

class CatalogTest : public ::testing::Test {
 protected:
  // Runs before each test body, so the folder is complete before the first call to catalog().
  void SetUp() override { sample().write(dirs.paths().CATALOG); }
  ModelDirs dirs;
};

TEST_F(CatalogTest, BuildsMembersGraphAndTranslations) {
  const auto cat = catalog();
  EXPECT_EQ(cat->version, "7.1");
  EXPECT_EQ(cat->missions.size(), 5u);
  EXPECT_EQ(cat->missions.items()[3]["id"], 103);  // summary order kept
  EXPECT_EQ(cat->mission_detail.size(), 3u);        // 103 and 104 have no file
  EXPECT_EQ(cat->detail(104), nullptr);
  // The reward of type 1 with resource_id 7 is not taken for a mission link.
  EXPECT_EQ(cat->children_of(100), (std::set<int64_t>{101}));
  EXPECT_EQ(cat->children_of(104), (std::set<int64_t>{101}));  // 555 is not a mission
  // The reverse of the two child sets above, so both directions of the graph have to agree.
  EXPECT_EQ(cat->parents_of(101), (std::set<int64_t>{100, 104}));
  EXPECT_TRUE(cat->parents_of(100).empty());

  // Null ids and blank texts skipped, the first of a repeated id wins, no key filter for titles.
  EXPECT_EQ(cat->mission_titles.at("101"), "Second Wave");
  EXPECT_EQ(cat->mission_titles.at("1"), "Warp to Alpha");
  // These are the ids 100, 101 and 1.
  EXPECT_EQ(cat->mission_titles.size(), 3u);
  EXPECT_EQ(cat->system_names.count("12"), 0u);  // other key
  EXPECT_EQ(cat->building_names.at("50"), "  Dock  ");  // kept unchanged; building_name trims
  EXPECT_EQ(cat->building_about.at("50"), "Builds ships.");
  EXPECT_EQ(cat->building_names.count("51"), 0u);
  EXPECT_EQ(cat->resource_names.count("800"), 0u);
}

TEST_F(CatalogTest, NamesAndFallbacks) {
  const auto cat = catalog();
  struct Case {
    std::string got, want;
  };
  // A name that is missing, blank or not reachable through loca_id becomes the kind followed by
  // the id, so callers never get an empty text for these ids.
  const Case cases[] = {
      {mission_name(*cat, 100), "First Contact"},
      {mission_name(*cat, 102), "Mission 102"},
      {building_name(*cat, 50), "Dock"},
      {building_name(*cat, 51), "Building 51"},  // only spaces
      {building_name(*cat, 52), "Building 52"},
      {resource_name(*cat, 7), "Parsteel"},
      {resource_name(*cat, 8), "Resource 8"},  // loca_id without a name
      {resource_name(*cat, 9), "Resource 9"},  // no loca_id
      {resource_name(*cat, 6), "Resource 6"},  // not in the summary
      {officer_name(*cat, 1), "Kirra"},
      {officer_name(*cat, 2), "Officer 2"},
      {ship_name(*cat, 3), "Needle"},  // loca_id given as text
      {ship_name(*cat, 4), "Ship 4"},
      {research_name(*cat, 4), "Hull Plating"},
      {research_name(*cat, 5), "Research 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(CatalogTest, SystemLabels) {
  const auto cat = catalog();
  // No id, zero, a negative number and an id given as text all yield null instead of a label.
  for (const Json& absent : {Json(), Json(0), Json(-4), Json("10")})
    EXPECT_TRUE(system_label(*cat, absent).is_null()) << absent;
  EXPECT_EQ(system_label(*cat, Json(10)),
            Json({{"id", 10}, {"name", "Alpha"}, {"level", 10}, {"x", 1.5}, {"y", -2}, {"deep_space", true}}));
  // A missing is_deep_space reads as false, and the name falls back to the id.
  EXPECT_EQ(system_label(*cat, Json(12)),
            Json({{"id", 12}, {"name", "System 12"}, {"level", 12}, {"x", 3}, {"y", 4}, {"deep_space", false}}));
  // An id that is valid but not in the catalog still gets a label, with null for the level and the
  // coordinates.
  EXPECT_EQ(system_label(*cat, Json(77)), Json({{"id", 77},
                                               {"name", "System 77"},
                                               {"level", nullptr},
                                               {"x", nullptr},
                                               {"y", nullptr},
                                               {"deep_space", false}}));
}

// The recommended level counts when it is above 1. Otherwise the highest of the pickup system
// levels and build task levels is taken, and only without such candidates the highest target
// system.
TEST_F(CatalogTest, MissionLevelRules) {
  const auto cat = catalog();
  EXPECT_EQ(mission_level(*cat, 101), 20);  // recommended level above 1
  // The highest of 10, 12 and 15.
  EXPECT_EQ(mission_level(*cat, 100), 15);  // placeholder 1: pickups 10, 12 and build task 15
  EXPECT_EQ(mission_level(*cat, 102), 30);  // no candidates: target systems
  EXPECT_EQ(mission_level(*cat, 103), 0);   // pickup system missing from the summary counts 0
  EXPECT_EQ(mission_level(*cat, 104), 3);   // no detail file
  // An unknown mission is an error for the caller, not level 0.
  EXPECT_THROW(mission_level(*cat, 555), std::out_of_range);
}

TEST_F(CatalogTest, MissionStepsWalkALoopingGraphOnce) {
  const auto cat = catalog();
  const Json steps = mission_steps(*cat, 100);
  // Task 4 leads back to 1, which was already visited, so the walk ends. Task 5 is never reached,
  // which leaves four of the five.
  ASSERT_EQ(steps.size(), 4u);
  // branch is true because task 1 has two next steps, 2 and 3.
  EXPECT_EQ(steps[0], Json({{"text", "Warp to Alpha"},
                            {"kind", "Go to"},
                            {"system", system_label(*cat, Json(10))},
                            {"branch", true}}));
  // Without a title for task 2 the text repeats the kind. hostile_level comes from the level
  // attribute of the task.
  EXPECT_EQ(steps[1], Json({{"text", "Defeat hostiles"},
                            {"kind", "Defeat hostiles"},
                            {"system", nullptr},
                            {"branch", false},
                            {"hostile_level", 5}}));
  EXPECT_EQ(steps[2]["building"], "Dock");  // module_id when building_id is null
  // Read from npc, stats, strength inside the attributes.
  EXPECT_EQ(steps[3]["enemy_strength"], 900);

  const Json other = mission_steps(*cat, 102);  // first task id given as text
  // The tasks 7, 8 and 9, each naming the next.
  ASSERT_EQ(other.size(), 3u);
  // A type without a known label is shown by its number, in the text as well as in the kind.
  EXPECT_EQ(other[1]["text"], "Task type 99");
  EXPECT_EQ(other[1]["kind"], "99");
  EXPECT_FALSE(other[1].contains("enemy_strength"));  // empty stats
  EXPECT_EQ(other[2]["building"], "Building 51");

  EXPECT_EQ(mission_steps(*cat, 101), Json::array());  // null first task
  EXPECT_EQ(mission_steps(*cat, 104), Json::array());  // no detail file
}

TEST_F(CatalogTest, WarpNoteNeedsAShipAndAReachableNeed) {
  const auto cat = catalog();
  EXPECT_FALSE(warp_note(*cat, 100, std::nullopt).has_value());  // no ship known

  LongestRange best{30, "Needle", "upgrade the engine"};
  // The need of 40 comes from warp_for_completion and is above the range of 30. value_or turns a
  // missing note into an empty text, so the failure shows as a difference.
  EXPECT_EQ(warp_note(*cat, 100, best).value_or(""),
            "Needs warp 40 to finish. Your longest range is 30 (Needle, engine plus research). To raise it: "
            "upgrade the engine. Officer warp bonuses aren't counted; see the Ships tab.");
  EXPECT_FALSE(warp_note(*cat, 102, best).has_value());  // needs 600: special region
  EXPECT_FALSE(warp_note(*cat, 104, best).has_value());  // needs nothing
  best.raise_tip.clear();
  // Without a tip the whole "To raise it" sentence is dropped, leaving no gap behind.
  EXPECT_EQ(warp_note(*cat, 100, best).value_or(""),
            "Needs warp 40 to finish. Your longest range is 30 (Needle, engine plus research). Officer warp bonuses "
            "aren't counted; see the Ships tab.");
  // Equal is enough: a range of 40 meets a need of 40.
  best.warp = 40;
  EXPECT_FALSE(warp_note(*cat, 100, best).has_value());  // not above the ship's range
}

TEST(CatalogBuild, BrokenRequiredFilesFailAndAreNotRemembered) {
  struct Case {
    const char* file;
    std::string content;  // empty: the file is missing
  };
  // Two files are missing, one is not JSON, and one is valid JSON of the wrong shape, an object
  // where a list is needed.
  const Case cases[] = {
      {"version.txt", ""},
      {"translations/ships.json", "<html>busy</html>"},
      {"summary/mission.json", ""},
      {"translations/systems.json", "{\"not\": \"a list\"}"},
  };
  for (const auto& c : cases) {
    // Each case gets its own folders, so a catalog built for an earlier case cannot answer for
    // this one.
    ModelDirs dirs;
    const auto dir = dirs.paths().CATALOG;
    // The full sample is written first, so the single file removed or replaced next is the only
    // possible cause of the failure.
    sample().write(dir);
    fs::remove(dir / c.file);
    if (!c.content.empty()) testing::write_text(dir / c.file, c.content);
    // A try block instead of EXPECT_THROW, because the message is checked as well.
    try {
      catalog();
      ADD_FAILURE() << c.file << ": built";
    } catch (const std::exception& e) {
      // The message names the file in the system's own path form.
      EXPECT_NE(std::string(e.what()).find(files::utf8(fs::path(c.file).make_preferred())), std::string::npos)
          << e.what();
    }
    sample().write(dir);
    // Succeeds only if the failed attempt left nothing behind: the same call now has to build from
    // the repaired files.
    EXPECT_EQ(catalog()->version, "7.1") << c.file;
  }
}

TEST(CatalogBuild, ParallelDetailParsingMatchesSerial) {
  ModelDirs dirs;
  CatalogFiles c;
  Json missions = Json::array();
  for (int i = 1; i <= 300; ++i) {
    missions.push_back({{"id", i}, {"recommeded_level", i}});
    // Every seventh mission has no detail file, so gaps are spread through the list that is
    // divided up.
    if (i % 7 != 0) c.files["mission/" + std::to_string(i) + ".json"] = {{"first_task_id", i}, {"chain", i % 5}};
  }
  c.files["summary/mission.json"] = missions;
  c.write(dirs.paths().CATALOG);
  const auto serial = build_catalog(dirs.paths().CATALOG, 1);
  const auto parallel = build_catalog(dirs.paths().CATALOG, 4);
  // 300 / 7 is 42 in whole numbers, which leaves 258 details.
  EXPECT_EQ(parallel->mission_detail.size(), 300u - 300u / 7u);
  EXPECT_EQ(parallel->mission_detail, serial->mission_detail);
  // Equal content does not mean an equal generation; each build gets its own number.
  EXPECT_NE(parallel->generation, serial->generation);

  // Mission 150 had a good file before, as 150 is not a multiple of 7. The error has to reach the
  // caller from the parallel parsing and still name the file.
  testing::write_text(dirs.paths().CATALOG / "mission" / "150.json", "{broken");
  try {
    build_catalog(dirs.paths().CATALOG, 4);
    ADD_FAILURE() << "built";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("150.json"), std::string::npos) << e.what();
  }
}

TEST_F(CatalogTest, ConcurrentFirstCallsShareOneBuild) {
  constexpr int kThreads = 4;
  // Releases the four threads together, so that their first calls can overlap.
  testing::Latch start(kThreads);
  std::vector<CatalogPtr> got(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      got[i] = catalog();
    });
  for (auto& t : threads) t.join();
  // Two builds running side by side would have produced different objects.
  for (const auto& c : got) EXPECT_EQ(c.get(), got[0].get());
  // Generations are handed out once per build: a single build leaves no gap before the next one.
  EXPECT_EQ(reload_catalog()->generation, got[0]->generation + 1);
}

TEST_F(CatalogTest, ReloadGivesANewCatalogAndClearsRegisteredMemos) {
  // Static like the memo below, whose loader captures nothing and so can only use variables with
  // static storage.
  static std::atomic<int> loads{0};
  static CatalogMemo<size_t> mission_count([](const Catalog& c) {
    ++loads;
    return c.missions.size();
  });
  int cleared = 0;
  const uint64_t handle = register_catalog_memo([&] { ++cleared; });

  // Holding the old catalog keeps its address in use, which makes the pointer comparison after the
  // reload meaningful.
  const auto before = catalog();
  const MemoKey key = take_snapshot().key;
  EXPECT_EQ(*mission_count.get(*catalog()), 5u);
  EXPECT_EQ(*mission_count.get(*catalog()), 5u);
  // The second get found the stored value, so the loader ran once for this catalog.
  EXPECT_EQ(loads, 1);

  const auto after = reload_catalog();
  EXPECT_NE(after.get(), before.get());
  EXPECT_EQ(catalog().get(), after.get());
  // The callback runs once per reload, not on ordinary calls to catalog().
  EXPECT_EQ(cleared, 1);
  // The key depends on the catalog, so views cached under the old key are not found again after a
  // reload.
  EXPECT_NE(take_snapshot().key, key);
  EXPECT_EQ(*mission_count.get(*catalog()), 5u);
  // The count is 5 again, but it was loaded anew for the new catalog.
  EXPECT_EQ(loads, 2);
  // The callback refers to the local variable cleared, so it must be gone before this test
  // returns.
  unregister_catalog_memo(handle);
}

TEST(MissionDetailParse, KeepsTheReadMembersOnly) {
  const std::string text = R"( {"id": 5, "lore": {"a": ["}", "\"]"], "b": [1, {"c": null}]}, "chain": 2,
    "tasks": {"1": {"type": 6, "dialogue": [{"t": "x"}], "next_steps": [2], "attributes": {"level": 3}},
              "2": {"type": 9, "rewards": [{"type": 5, "resource_id": 8}], "art": 7}},
    "first_task_id": 1, "w\u0061rp": 40, "warp_for_completion": null, "extra": true} )";
  // lore, extra, dialogue and art are dropped, the last two inside tasks, so the filter works on
  // both levels. A kept member whose value is null stays as null.
  EXPECT_EQ(parse_mission_detail(text),
            Json({{"id", 5},
                  {"chain", 2},
                  {"tasks",
                   {{"1", {{"type", 6}, {"next_steps", {2}}, {"attributes", {{"level", 3}}}}},
                    {"2", {{"type", 9}, {"rewards", Json::array({{{"type", 5}, {"resource_id", 8}}})}}}}},
                  {"first_task_id", 1},
                  {"warp", 40},
                  {"warp_for_completion", nullptr}}));
  // Covers empty input, a top level that is not an object, a cut-off object, a missing value, text
  // after the end and an unclosed string in a member that would be skipped. Skipping still has to
  // check the syntax.
  for (const char* bad : {"", "[1]", "{\"id\": 1", "{\"tasks\": {\"1\": {\"type\": }}}", "{\"id\": 1} x",
                          "{\"lore\": \"open}"})
    EXPECT_ANY_THROW(parse_mission_detail(bad)) << bad;
}

// A task id is a member name the reader keeps; one that is not JSON text (bytes that are not UTF-8, a
// raw control character) used to be kept as it was, and every reply holding the detail then failed.
TEST(MissionDetailParse, RefusesMemberNamesThatAreNotJsonText) {
  // The third text has its broken name outside the tasks, on a member that would not be kept; it
  // is refused as well.
  for (const std::string& bad : {std::string("{\"tasks\": {\"1\xd3\": {\"id\": 1}}}"),
                                std::string("{\"tasks\": {\"1\x01\": {\"id\": 1}}}"),
                                std::string("{\"id\": 1, \"\xff\": 2}")})
    EXPECT_ANY_THROW(parse_mission_detail(bad)) << bad;
  // Escaped and non-ASCII names that are sound text still read.
  EXPECT_EQ(parse_mission_detail("{\"tasks\": {\"\\u00e9\": {\"id\": 1}, \"\xc3\xa9t\": {\"id\": 2}}}"),
            Json({{"tasks", {{"\xc3\xa9", {{"id", 1}}}, {"\xc3\xa9t", {{"id", 2}}}}}}));

  // In a catalog, such a file fails the build with its name, as any other broken file does.
  ModelDirs dirs;
  const auto dir = dirs.paths().CATALOG;
  CatalogFiles files;
  files.files["summary/mission.json"] = Json::array({Json{{"id", 10}}});
  files.write(dir);
  // Written as plain text after the sound files, so the broken byte reaches the disk unchanged.
  testing::write_text(dir / "mission" / "10.json", "{\"id\": 10, \"tasks\": {\"1\xd3\": {}}}");
  try {
    build_catalog(dir, 1);
    ADD_FAILURE() << "a detail file with a broken task id was read";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("10.json"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace quenlow::data
