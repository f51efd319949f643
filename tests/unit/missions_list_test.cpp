// The mission list: statuses, colours, counters, order, hidden gates, story choices and the cache.
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "missions_fixture.h"
#include "views/missions/missions.h"

namespace quenlow::testing {
namespace {

using data::IdSet;

// Checks the mission list computed for one small test account at Ops 20: status, colour and flags
// of the rows, the counters, the sort order and the cache. Most tests call world.list with two
// offsets, which are added to the Ops level to give the highest green and highest yellow level,
// and then look rows up by id. The gate and story tests assign world.prog before asking, since the
// list is derived from it. GateLost and GateMet need no world: they hand small gates, done sets
// and statuses straight to the helpers.
std::map<int64_t, Json> rows_by_id(const Json& list) {
  std::map<int64_t, Json> out;
  // A repeated id overwrites the earlier row, so the size of the map counts distinct missions, not
  // rows.
  for (const Json& row : list["missions"]) out[row["id"].get<int64_t>()] = row;
  return out;
}

class MissionListTest : public ::testing::Test {
 protected:
  // The cached list, as the route asks for it.
  static std::shared_ptr<const Json> list(int64_t green = 0, int64_t yellow = 3) {
    // Takes a new snapshot on each call, so a state file rewritten between two calls is seen by
    // the second.
    return data::mission_list(data::take_snapshot(), green, yellow);
  }
  // gtest makes a new fixture object for each test, so changes to world.prog are made on that
  // test's own world.
  MissionWorld world;
};

TEST_F(MissionListTest, StatusColourAndFlagsPerMission) {
  const Json list = world.list(0, 3);
  EXPECT_EQ(list["ops"], 20);
  // Ops 20 plus the offsets 0 and 3. Both limits are inclusive: level 20 is still green and level
  // 23 still yellow.
  EXPECT_EQ(list["thresholds"], (Json{{"green_max", 20}, {"yellow_max", 23}}));
  const auto rows = rows_by_id(list);
  // Stops the test when rows are missing, because rows.at below would throw for an absent id.
  ASSERT_EQ(rows.size(), 20u);

  struct Case {
    int64_t id;
    const char* status;
    const char* colour;
    bool story_start;
    const char* why;
  };
  // A completed or alt_path row is coloured done or alt whatever its level; the others are
  // coloured by level against 20 and 23. In these cases story_start is true exactly for the
  // special rows.
  const Case cases[] = {
      {100, "completed", "done", false, "completed set"},
      {101, "available", "green", false, "parent done, has pickup; level 20 = Ops"},
      {102, "alt_path", "alt", false, "parent done but no pickup system and no pickup point"},
      {103, "locked", "yellow", false, "parent not done; level 23 = Ops + 3"},
      {104, "available", "red", false, "pickup, no parent; level 24 above Ops + 3"},
      {105, "special", "green", true, "no pickup, no parent; chain 7 has 4 detail files"},
      {106, "active", "green", false, "in the mission log"},
      {107, "alt_path", "alt", false, "same name and level as completed 100"},
      {108, "special", "red", true, "level 30"},
      {109, "special", "green", true, "level 1"},
      {110, "special", "green", true, "summary without any field"},
      {132, "alt_path", "alt", false, "parallel storyline: 2 of 3 names done"},
      {134, "alt_path", "alt", false, "whole parallel group"},
      {140, "special", "green", true, "4 members, only 1 name done: not alternate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const Json& row = rows.at(c.id);
    EXPECT_EQ(row["status"], c.status) << c.id;
    EXPECT_EQ(row["colour"], c.colour) << c.id;
    EXPECT_EQ(row["story_start"], c.story_start) << c.id;
    // These three flags need a gate or a story choice, and this world has set neither for the
    // missions listed here.
    EXPECT_EQ(row["gated"], false);
    EXPECT_EQ(row["choice"], false);
    EXPECT_EQ(row["branch_lost"], false);
  }

  EXPECT_EQ(rows.at(101)["parents"], Json::array({100}));
  EXPECT_EQ(rows.at(101)["pickup"], Json::array({"Aster"}));
  EXPECT_EQ(rows.at(104)["pickup"], Json::array({"System 11"}));
  EXPECT_EQ(rows.at(104)["chain"], -1);  // no detail file
  EXPECT_EQ(rows.at(106)["chain"], -1);  // detail file without chain
  EXPECT_EQ(rows.at(101)["faction"], "Karvan");
  EXPECT_EQ(rows.at(108)["faction"], "Neutral");
  EXPECT_EQ(rows.at(109)["faction"], "Other");
  EXPECT_EQ(rows.at(110)["faction"], "Other");
  EXPECT_EQ(rows.at(110)["name"], "Mission 110");
  EXPECT_EQ(rows.at(110)["level"], 0);
  // Missing values differ by member: an absent chain reads -1 above, while an absent warp is null,
  // an absent pickup an empty array and an absent level 0.
  EXPECT_EQ(rows.at(110)["warp"], nullptr);
  EXPECT_EQ(rows.at(110)["pickup"], Json::array());
  EXPECT_EQ(rows.at(101)["warp"], 10);

  const Json first = list["missions"][0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : first.items()) keys.push_back(k);
  // Vectors compare element by element, so this pins the order of the members as well as their
  // names.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "level", "faction", "status", "colour", "chain", "pickup",
                                            "parents", "gated", "story_start", "warp", "choice", "branch_lost"}));
}

TEST_F(MissionListTest, CountsAreExactAndOmitUnusedCounters) {
  const Json counts = world.list(0, 3)["counts"];
  // The six statuses add up to the 20 rows (3 + 5 + 2 + 1 + 1 + 8). The three colours add up to
  // 12, the rows that are neither completed nor alt_path. now_green counts 101 and 106 but no
  // special row such as 105, and now_red counts 104.
  const std::map<std::string, int> want = {{"completed", 3}, {"alt_path", 5}, {"available", 2}, {"locked", 1},
                                           {"active", 1},    {"special", 8},  {"green", 9},     {"yellow", 1},
                                           {"red", 2},       {"now_green", 2}, {"now_red", 1}};
  // Equal sizes rule out an extra counter, which the loop below would not notice.
  ASSERT_EQ(counts.size(), want.size()) << counts.dump();
  // The default of -1 matches no wanted count, so a missing counter fails here.
  for (const auto& [k, v] : want) EXPECT_EQ(counts.value(k, -1), v) << k;
  EXPECT_FALSE(counts.contains("done"));
  EXPECT_FALSE(counts.contains("alt"));
  EXPECT_FALSE(counts.contains("now_yellow"));  // the yellow row is locked
}

TEST_F(MissionListTest, SortsByLevelWithPlaceholderLevelsLast) {
  const Json list = world.list(0, 3);
  std::vector<int64_t> ids;
  for (const Json& row : list["missions"]) ids.push_back(row["id"]);
  // 100 and 107 share a level and follow id order. Levels 0 and 1 count as placeholders, so 110
  // (level 0) and 109 (level 1) come after 108 with its level 30.
  const std::vector<int64_t> want = {130, 131, 132, 133, 134, 140, 141, 142, 143, 100, 107,
                                     106, 101, 102, 103, 104, 108, 110, 105, 109};
  EXPECT_EQ(ids, want);
}

TEST_F(MissionListTest, OffsetsMoveTheColourBoundaries) {
  struct Case {
    int64_t green, yellow;
    std::map<int64_t, const char*> colours;
  };
  // Adding Ops 20 to this would overflow, so the limit has to stop at the largest value. -big plus
  // 20 still fits.
  constexpr int64_t big = std::numeric_limits<int64_t>::max();
  // Offsets -5 and 100 give limits 15 and 120, so levels 20, 23 and 24 turn yellow. Offsets -100
  // and -50 give -80 and -30, so even mission 110 with level 0 is red.
  const Case cases[] = {
      {0, 3, {{101, "green"}, {103, "yellow"}, {104, "red"}, {106, "green"}}},
      {-5, 100, {{101, "yellow"}, {103, "yellow"}, {104, "yellow"}, {106, "green"}, {110, "green"}}},
      {-100, -50, {{101, "red"}, {106, "red"}, {110, "red"}}},
      {big, big, {{101, "green"}, {104, "green"}, {108, "green"}}},
      {-big, -big, {{101, "red"}, {110, "red"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.green << "," << c.yellow);
    const Json list = world.list(c.green, c.yellow);
    const auto rows = rows_by_id(list);
    for (const auto& [id, colour] : c.colours) EXPECT_EQ(rows.at(id)["colour"], colour) << id;
  }
  // Each limit is clamped on its own: yellow stays at 20 + 3 although it now lies below the green
  // limit.
  const Json huge = world.list(big, 3)["thresholds"];
  EXPECT_EQ(huge["green_max"], big);
  EXPECT_EQ(huge["yellow_max"], 23);
}

TEST_F(MissionListTest, EmptyAccountHasOpsOneAndNothingDone) {
  // Without a state file the account reads as Ops 1 with an empty done set.
  std::filesystem::remove(world.dirs.paths().STATE_FILE);
  const Json list = world.list(0, 3);
  EXPECT_EQ(list["ops"], 1);
  const auto rows = rows_by_id(list);
  EXPECT_EQ(rows.at(100)["status"], "available");
  // Its parent 100 is no longer done.
  EXPECT_EQ(rows.at(101)["status"], "locked");
  EXPECT_EQ(rows.at(132)["status"], "special");  // nothing done: no parallel copies known
  // A counter that would be zero is left out rather than sent as 0.
  EXPECT_FALSE(list["counts"].contains("completed"));
}

TEST_F(MissionListTest, HiddenGatesLockAndLoseMissions) {
  using testing::gate_entry;
  // 105 special, gated on 103 (locked): locked, and 103 joins its parents.
  // 141 special, gated on 100 (done): stays special.
  // 108 special, gated on 102 (alt_path, not done): lost.
  // 109 special, gated on 102 or 103 (one group): 103 can still be done, so locked.
  // 142 special, gated on 103 (mission group) and system 11 -> 102 (system group, all alt): lost.
  world.prog = (progression_with({
      {105, Json::array({gate_entry(103, "Next")})},
      {141, Json::array({gate_entry(100, "Start")})},
      {108, Json::array({gate_entry(102, "Follow B")})},
      {109, Json::array({gate_entry(102, "Follow B"), gate_entry(103, "Next")})},
      {142, Json::array({gate_entry(103, "Next"), gate_entry(102, "Follow B", 11)})},
  }));
  const auto rows = rows_by_id(world.list(0, 3));
  struct Case {
    int64_t id;
    const char* status;
    bool gated, branch_lost;
  };
  for (const Case& c : {Case{105, "locked", true, false}, Case{141, "special", false, false},
                        Case{108, "alt_path", true, true}, Case{109, "locked", true, false},
                        Case{142, "alt_path", true, true}}) {
    const Json& row = rows.at(c.id);
    EXPECT_EQ(row["status"], c.status) << c.id;
    // gated is true for locked and lost rows alike, while branch_lost marks only the lost ones.
    EXPECT_EQ(row["gated"], c.gated) << c.id;
    EXPECT_EQ(row["branch_lost"], c.branch_lost) << c.id;
  }
  // The mission of an unmet gate is added to the parents; the met gate of 141 adds nothing.
  EXPECT_EQ(rows.at(105)["parents"], Json::array({103}));
  EXPECT_EQ(rows.at(141)["parents"], Json::array());
  // Level 30 makes this row red in the ungated list. Losing the branch replaces the colour taken
  // from the level.
  EXPECT_EQ(rows.at(108)["colour"], "alt");
}

TEST_F(MissionListTest, GateLostDoesNotCascade) {
  // 105 is lost through 102; 109 depends on 105, which was still "locked" in the snapshot.
  world.prog = (progression_with({
      {105, Json::array({gate_entry(102, "Follow B")})},
      {109, Json::array({gate_entry(105, "Event")})},
  }));
  const auto rows = rows_by_id(world.list(0, 3));
  EXPECT_EQ(rows.at(105)["status"], "alt_path");
  // If the loss spread along gates, this would be alt_path like 105.
  EXPECT_EQ(rows.at(109)["status"], "locked");
}

TEST_F(MissionListTest, StoryChoicesCloseMissionsAndMarkChoicePoints) {
  // 101 is closed because 102 was picked in 100. The last argument lists the choice points, and
  // 101 is among them too.
  world.prog = (progression_with({}, {{101, Json{{"in", 100}, {"picked", 102}}}}, {101, 103, 100, 107}));
  const Json list = world.list(0, 3);
  const auto rows = rows_by_id(list);
  EXPECT_EQ(rows.at(101)["status"], "alt_path");
  EXPECT_EQ(rows.at(101)["colour"], "alt");
  EXPECT_EQ(rows.at(101)["branch_lost"], true);
  // The flag shows only on a mission that is still open: of the four choice points listed, 103
  // alone keeps it.
  EXPECT_EQ(rows.at(101)["choice"], false);  // alt_path
  EXPECT_EQ(rows.at(103)["choice"], true);   // locked
  EXPECT_EQ(rows.at(100)["choice"], false);  // completed
  EXPECT_EQ(rows.at(107)["choice"], false);  // alt_path copy
  // The plain list has two, 101 and 106. Closing 101 leaves 106.
  EXPECT_EQ(list["counts"]["now_green"], 1);  // only the active one is left
}

TEST(GateLost, GroupsAndSnapshot) {
  const std::unordered_map<int64_t, std::string> status = {{1, "alt_path"}, {2, "locked"}, {3, "alt_path"}};
  const IdSet none;
  EXPECT_TRUE(data::_gate_lost(Json::array({gate_entry(1, "a")}), none, status));
  // Entries without a third argument share one group, and 2 can still be done, so the group is not
  // lost.
  EXPECT_FALSE(data::_gate_lost(Json::array({gate_entry(1, "a"), gate_entry(2, "b")}), none, status));
  // The 9 puts mission 3 in a group of its own. That group has no way left, and one lost group
  // loses the gate although 2 is still open.
  EXPECT_TRUE(data::_gate_lost(Json::array({gate_entry(2, "b"), gate_entry(3, "c", 9)}), none, status));
  EXPECT_FALSE(data::_gate_lost(Json::array({gate_entry(1, "a")}), IdSet{1}, status));  // done counts as reachable
  // An id without a status is not taken as lost.
  EXPECT_FALSE(data::_gate_lost(Json::array({gate_entry(77, "not in catalog")}), none, status));
  EXPECT_FALSE(data::_gate_lost(Json::array(), none, status));
}

TEST(GateMet, EveryGroupNeedsOneDone) {
  const Json gate = Json::array({gate_entry(1, "a"), gate_entry(2, "b"), gate_entry(3, "c", 9)});
  // Mission 1 meets the first group, but the group of system 9 still needs 3.
  EXPECT_FALSE(data::gate_met(gate, IdSet{1}));
  EXPECT_TRUE(data::gate_met(gate, IdSet{2, 3}));
  EXPECT_TRUE(data::gate_met(Json::array(), IdSet{}));
}

TEST_F(MissionListTest, CachedPerOffsetPairUntilTheStateChanges) {
  const auto a = list();
  // Compares pointers, so equality means the same object came back, not just equal content.
  EXPECT_EQ(list(0, 3), a);
  const auto b = list(1, 4);
  EXPECT_NE(b, a);
  // Five pairs fit; the sixth empties the cache first.
  for (int64_t g = 2; g <= 4; ++g) list(g, 5);
  // (0, 3), (1, 4) and the three pairs from the loop make five, so the first two are still held.
  EXPECT_EQ(list(0, 3), a);
  EXPECT_EQ(list(1, 4), b);
  list(9, 9);
  // The test still holds a, so a newly computed list cannot land on its address and look equal by
  // chance.
  EXPECT_NE(list(0, 3), a);

  const auto before = list();
  world.write_state({100, 101, 130, 131}, {106});
  const auto after = list();
  EXPECT_NE(after, before);
  // 101 is in the new done set, which unlocks 103. The offsets are unchanged, so only the state
  // can have led to the new list.
  EXPECT_EQ(rows_by_id(*after).at(103)["status"], "available");
}

}  // namespace
}  // namespace quenlow::testing
