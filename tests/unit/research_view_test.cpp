// The research view over a small hand-made catalog: node states and their next level, requirement
// entries, the order of nodes and trees, the suggestions, the buff formatter and the loaders.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/hooks.h"
#include "research_fixture.h"
#include "views/guide/guide.h"
#include "views/research/research.h"

namespace quenlow {
namespace {

using testing::ResearchWorld;
using testing::research_level;
using testing::research_req;

// Builds the per-level list that _buff_value reads: position 0 holds level 1, position 1 holds
// level 2. A null stands for a level whose entry exists but carries no value key, which differs
// from a list that is simply too short.
Json values(std::vector<Json> list) {
  Json out = Json::array();
  for (Json& v : list) out.push_back(v.is_null() ? Json::object() : Json{{"value", std::move(v)}});
  return out;
}

Json buff_detail(Json vals, Json percentage) {
  Json buff = {{"values", std::move(vals)}};
  // Passing null leaves the flag out of the buff altogether. The case with 1500.0 relies on that:
  // with no flag the number is formatted as plain, "1,500" and not as a percentage.
  if (!percentage.is_null()) buff["value_is_percentage"] = std::move(percentage);
  return Json{{"buffs", Json::array({buff})}};
}

// With the percentage flag, a small number is multiplied by 100 (0.125 gives "12.5%"), while 10 is
// taken as it stands and gives "10%". Without the flag, thousands are grouped. A level outside the
// list, a missing value or a value of the wrong type gives null instead of an error.
TEST(ResearchBuffValue, FormatsAsTheGameShowsIt) {
  const struct {
    const char* what;
    Json detail;
    int64_t level;
    Json want;
  } cases[] = {
      {"a fraction is a share", buff_detail(values({0.05}), true), 1, "5%"},
      {"a fraction with a decimal", buff_detail(values({0.125}), true), 1, "12.5%"},
      {"rounded to one decimal", buff_detail(values({0.33333}), true), 1, "33.3%"},
      {"a negative fraction", buff_detail(values({-0.05}), true), 1, "-5%"},
      {"5 and above is a percentage already", buff_detail(values({10}), true), 1, "10%"},
      {"a percentage with a decimal", buff_detail(values({12.5}), true), 1, "12.5%"},
      {"a huge percentage in the general form", buff_detail(values({12345678.0}), true), 1, "1.23457e+07%"},
      {"a plain whole number", buff_detail(values({1500}), false), 1, "1,500"},
      {"a whole number stored as a float", buff_detail(values({1500.0}), nullptr), 1, "1,500"},
      {"a plain fraction", buff_detail(values({2.5}), false), 1, "2.5"},
      {"the value of the level asked", buff_detail(values({1, 2}), false), 2, "2"},
      {"level 0", buff_detail(values({0.05}), true), 0, nullptr},
      {"a level past the values", buff_detail(values({0.05}), true), 2, nullptr},
      {"a value missing at that level", buff_detail(values({nullptr, 3}), false), 1, nullptr},
      {"a value given as text", buff_detail(values({"3"}), false), 1, nullptr},
      {"no buffs", Json{{"buffs", Json::array()}}, 1, nullptr},
      {"an empty detail", Json::object(), 1, nullptr},
      {"only the first buff is read",
       Json{{"buffs", Json::array({Json{{"values", values({1})}}, Json{{"values", values({7, 8})}}})}}, 2, nullptr},
  };
  // The row's description is printed on failure, since the loop would otherwise not tell which
  // case broke.
  for (const auto& c : cases) EXPECT_EQ(data::_buff_value(c.detail, c.level), c.want) << c.what;
}

// Projects that between them take every state; see the comments for what each one shows.
class ResearchStates : public ::testing::Test {
 protected:
  void SetUp() override {
    // A level with the default arguments has no requirements and costs 100 of resource 1, of which
    // the account has 1000000. It can therefore be started at once, and whatever a project adds to
    // it is the one thing that decides its state.
    auto simple = [](Json reqs = Json::array(), std::vector<std::pair<int64_t, double>> costs = {{1, 100}}) {
      return research_level(std::move(reqs), std::move(costs));
    };
    auto three = [&] { return Json::array({simple(), simple(), simple()}); };
    auto& p1 = w.add(1, "Fresh");
    // The member takes just the array inside the detail, hence the ["buffs"] at the end. The
    // project is at level 0, so the first value, 0.05, is the next one and shows as "5%".
    p1.max_level = 3, p1.levels = three(), p1.buffs = buff_detail(values({0.05, 0.1, 0.15}), true)["buffs"];
    auto& p2 = w.add(2, "Under way");  // a job runs though a requirement is unmet
    p2.max_level = 3, p2.levels = Json::array({simple(Json::array({research_req("ResearchLevel", 1, 5)})), simple()});
    auto& p3 = w.add(3, "Overdue");  // maxed, with a job whose end has passed
    p3.max_level = 3, p3.levels = three();
    auto& p4 = w.add(4, "Ops and lab");
    // Project 4 differs from project 5 by the second requirement, on building 0, which the view
    // names Operations. That one, at 20 of 25, turns needs_requirements into ops_locked even
    // though the lab is short as well.
    p4.max_level = 2, p4.levels = Json::array({simple(Json::array(
                                      {research_req("BuildingLevel", 7, 12), research_req("BuildingLevel", 0, 25)}))});
    auto& p5 = w.add(5, "Needs lab");
    p5.max_level = 2, p5.levels = Json::array({simple(Json::array({research_req("BuildingLevel", 7, 12)}))});
    auto& p6 = w.add(6, "Expensive");
    // Resource 1 is covered, but 5000 of resource 2 is asked and the account has 1000. One short
    // cost is enough for needs_resources.
    p6.max_level = 2, p6.levels = Json::array({simple(Json::array(), {{1, 10}, {2, 5000}})});
    auto& p7 = w.add(7, "Officer total");
    p7.max_level = 2, p7.levels = Json::array({simple(Json::array({research_req("TotalOfficerLevel", 0, 500)}))});
    auto& p8 = w.add(8, "Done");
    p8.max_level = 2, p8.levels = Json::array({simple(), simple()});
    // The account has this project at level 2, so the current value is the second entry, 2500, and
    // there is no next value.
    p8.buffs = buff_detail(values({1000, 2500}), false)["buffs"];
    auto& p9 = w.add(9, "No file");
    p9.max_level = 3;
    auto& p10 = w.add(10, "No file, no max");
    p10.max_level = 0;
    auto& p11 = w.add(11, "Max from the file");
    // A catalog maximum of 0 means that the number of levels in the detail file is used, here 2.
    // Project 10 has the same 0 but no file, so its level 0 already equals its maximum and it
    // counts as maxed.
    p11.max_level = 0, p11.levels = Json::array({simple(), simple()});
    auto& p12 = w.add(12, "Unknown names");
    p12.max_level = 1, p12.levels = Json::array({simple(Json::array(
                           {research_req("BuildingLevel", 999, 1), research_req("ResearchLevel", 888, 1)}))});
    auto& p13 = w.add(13, "Crew and hull");
    p13.max_level = 1, p13.levels = Json::array({simple(Json::array(
                           {research_req("OfficerRank", 50, 3), research_req("ShipTier", 60, 4)}))});
    auto& p14 = w.add(14, "Short file");  // below max, but the file ends
    // The account is at level 2 of 5 and the file stops at level 2. With no entry for level 3
    // there is nothing to judge, so the state is unknown and the node has no next key.
    p14.max_level = 5, p14.levels = Json::array({simple(), simple()});
    auto& p15 = w.add(15, "Instant");
    // The last two arguments are the seconds and the power. Zero seconds would make power per hour
    // a division by zero, so the view gives null there.
    p15.max_level = 1, p15.levels = Json::array({research_level(Json::array(), {{1, 1}}, 0, 50)});
    auto& p16 = w.add(16, "Alliance");
    p16.max_level = 1, p16.levels = Json::array({simple(Json::array(
                           {research_req("AllianceLevel", 1, 5), research_req("OfficerRank", 51, 1)}))});
    auto& p17 = w.add(17, "No time or power");
    // Null seconds and power are read as 0, and an empty cost list leaves nothing to be short of,
    // so the project is still ready.
    p17.max_level = 1, p17.levels = Json::array({research_level(Json::array(), {}, nullptr, nullptr)});

    // Projects without a record here count as level 0. Record 777 has no project in the catalog
    // and must not produce a node.
    w.account.research = {{3, 3}, {8, 2}, {14, 2}, {777, 5}};
    w.account.officer_ranks = {{50, 3}};
    // Three ships of one hull, with tiers 2, 4 and none: the requirement of tier 4 in project 13
    // is met by the best of them, not by the first or the last.
    w.account.ships = {{60, 2}, {60, 4}, {60, nullptr}};
    // Job "a" ends at 999000 + 5000 - 500 = 1003500, which is 3500 seconds after the view's time.
    // Job "b" ended at 900100, and it counts although its job_type differs from that of "a". Job
    // "c" has a bid of 8 and no rid; were it matched to project 8, that project would be
    // in_progress and not maxed.
    w.account.jobs = {
        Json{{"uuid", "a"}, {"job_type", 3}, {"rid", 2}, {"start_time", 999000}, {"duration", 5000}, {"reduction", 500}},
        Json{{"uuid", "b"}, {"job_type", 1}, {"rid", 3}, {"start_time", 900000}, {"duration", 100}},
        Json{{"uuid", "c"}, {"job_type", 1}, {"bid", 8}, {"start_time", 999000}, {"duration", 5000}},
        Json{{"uuid", "d"}, {"job_type", 3}, {"rid", ""}, {"start_time", 999000}, {"duration", 5000}},
    };
    w.write();
    // The time is fixed so that the remaining seconds can be compared exactly. The view is built
    // once per test here, after the write; a test that adds projects later has to write and build
    // its own view.
    view = w.view(1'000'000);
  }

  const Json& node(int64_t id) { return ResearchWorld::node(view, id); }

  ResearchWorld w;
  Json view;
};

TEST_F(ResearchStates, EachProjectGetsItsState) {
  // One row per project of the fixture. The next column says whether the node carries a next
  // level, which needs a level below the maximum and an entry for it in the detail file. Project 3
  // shows that a running job does not bring one by itself.
  const struct {
    int64_t id;
    const char* state;
    int64_t max;
    bool next;
  } cases[] = {
      {1, "ready", 3, true},                // no research records: level 0, nothing in the way
      {2, "in_progress", 3, true},          // a running job wins over an unmet requirement
      {3, "in_progress", 3, false},         // ... and over being maxed
      {4, "ops_locked", 2, true},           // Operations and another building unmet
      {5, "needs_requirements", 2, true},
      {6, "needs_resources", 2, true},
      {7, "ready", 2, true},                // an officer-level total never blocks here
      {8, "maxed", 2, false},
      {9, "unknown", 3, false},             // no detail file
      {10, "maxed", 0, false},              // no detail file and no max level
      {11, "ready", 2, true},               // max level 0: the file's levels count
      {12, "needs_requirements", 1, true},  // unknown building and project
      {13, "ready", 1, true},
      {14, "unknown", 5, false},            // the file has no entry for the next level
      {15, "ready", 1, true},
      {16, "needs_requirements", 1, true},  // an officer the account doesn't own
      {17, "ready", 1, true},
  };
  // The size check catches extra nodes, which the loop below would not see because it looks up
  // just the ids listed.
  ASSERT_EQ(view["nodes"].size(), std::size(cases)) << "one node per catalog project, none for record 777";
  for (const auto& c : cases) {
    const Json& n = node(c.id);
    EXPECT_EQ(n["state"], c.state) << c.id;
    EXPECT_EQ(n["max"], c.max) << c.id;
    EXPECT_EQ(n.contains("next"), c.next) << c.id;
    // The key has to be absent, not merely null, in the other states.
    EXPECT_EQ(n.contains("remaining"), n["state"] == "in_progress") << c.id;
  }
  EXPECT_EQ(node(2)["remaining"], 3500.0);  // start + duration - reduction - now
  EXPECT_EQ(node(3)["remaining"], 0.0);     // ended in the past: never negative
  EXPECT_EQ(node(2)["next"]["level"], 1);
  EXPECT_EQ(view["ops"], 20);
}

TEST_F(ResearchStates, NodeCarriesEverythingThePageShows) {
  // The whole node is compared, so an added key fails the test as much as a missing one. Power per
  // hour is 10 power over 3600 seconds, thus 10.0, and value_now is null because level 0 has no
  // value.
  const Json want = {
      {"id", 1},
      {"name", "Fresh"},
      {"tree", "Combat"},
      {"tree_type", "Main"},
      {"row", 0},
      {"col", 0},
      {"level", 0},
      {"max", 3},
      {"desc", "About <b>Fresh</b>."},
      {"value_now", nullptr},
      {"value_next", "5%"},
      {"priority", 3},
      {"state", "ready"},
      {"next",
       {{"level", 1},
        {"requirements", Json::array()},
        {"costs", {{{"id", 1}, {"name", "Parsteel"}, {"need", 100}, {"have", 1000000}}}},
        {"seconds", 3600},
        {"power", 10},
        {"power_per_hour", 10.0}}},
  };
  EXPECT_EQ(node(1), want);
  EXPECT_EQ(node(8)["value_now"], "2,500");
  EXPECT_EQ(node(8)["value_next"], nullptr);  // nothing past max
  EXPECT_EQ(node(15)["next"]["power_per_hour"], nullptr);  // 0 seconds
  EXPECT_EQ(node(17)["next"]["seconds"], 0);
  EXPECT_EQ(node(17)["next"]["power"], 0);
  EXPECT_EQ(node(17)["next"]["costs"], Json::array());
  EXPECT_EQ(node(6)["next"]["costs"][1], (Json{{"id", 2}, {"name", "Tritanium"}, {"need", 5000}, {"have", 1000}}));
}

TEST_F(ResearchStates, RequirementEntriesByType) {
  // The index is the position within the next level's requirements, which stay in the order of the
  // detail file. An id the catalog does not know gets a name made from the kind and the number,
  // with 0 as what the account has.
  const struct {
    int64_t project;
    size_t index;
    Json want;
  } cases[] = {
      {4, 0, {{"kind", "building"}, {"id", 7}, {"name", "Research Lab"}, {"need", 12}, {"have", 10}, {"met", false}}},
      {4, 1, {{"kind", "building"}, {"id", 0}, {"name", "Operations"}, {"need", 25}, {"have", 20}, {"met", false}}},
      {2, 0, {{"kind", "research"}, {"id", 1}, {"name", "Fresh"}, {"need", 5}, {"have", 0}, {"met", false}}},
      {12, 0, {{"kind", "building"}, {"id", 999}, {"name", "Building 999"}, {"need", 1}, {"have", 0}, {"met", false}}},
      {12, 1, {{"kind", "research"}, {"id", 888}, {"name", "Research 888"}, {"need", 1}, {"have", 0}, {"met", false}}},
      {13, 0, {{"kind", "officer"}, {"id", 50}, {"name", "Kell rank"}, {"need", 3}, {"have", 3}, {"met", true}}},
      // The best tier among the hull's ships; a ship without a tier counts as 0. No id.
      {13, 1, {{"kind", "ship"}, {"name", "Vanguard tier"}, {"need", 4}, {"have", 4}, {"met", true}}},
      {16, 0, {{"kind", "other"}, {"name", "AllianceLevel"}, {"need", 5}, {"have", nullptr}, {"met", nullptr}}},
      {16, 1, {{"kind", "officer"}, {"id", 51}, {"name", "Officer 51 rank"}, {"need", 1}, {"have", 0}, {"met", false}}},
      {7, 0, {{"kind", "other"}, {"name", "TotalOfficerLevel"}, {"need", 500}, {"have", nullptr}, {"met", nullptr}}},
  };
  // Entries of kind "other" have null for both have and met: the view cannot tell, so they do not
  // block. That is why project 7 is ready, while project 16 is held back by its officer and not by
  // AllianceLevel.
  for (const auto& c : cases) EXPECT_EQ(node(c.project)["next"]["requirements"][c.index], c.want) << c.project;
}

TEST_F(ResearchStates, TreeNamesAndTypes) {
  // Each project is filled in before the next is added, so no reference has to stay valid while
  // the list of projects grows.
  auto& a = w.add(20, "Nameless tree", ResearchWorld::NAMELESS);
  a.levels = Json::array({research_level(Json::array(), {})});
  auto& b = w.add(21, "Odd tree", ResearchWorld::ODD);
  b.levels = Json::array({research_level(Json::array(), {})});
  auto& c = w.add(22, "Ascending", ResearchWorld::ASCENSION);
  c.levels = Json::array({research_level(Json::array(), {})});
  auto& d = w.add(23, "Station", ResearchWorld::STATION);
  d.levels = Json::array({research_level(Json::array(), {})});
  w.write();
  // The fixture's own view was built before these four projects existed, so a new one is needed
  // after the second write.
  const Json v = w.view();
  const struct {
    int64_t id;
    const char* tree;
    const char* type;
    int priority;
  } cases[] = {{20, "Other", "Main", 0},
               {21, "Odd Tree", "Other", 0},
               {22, "Ascension", "Special", 0},
               {23, "Station", "Main", 2},
               {1, "Combat", "Main", 3}};
  // The expected values cover the fallbacks: a tree without a name is shown as "Other" but still
  // counts as a main tree, while the odd tree keeps its name and gets the type "Other". A tree
  // without a priority of its own has 0.
  for (const auto& x : cases) {
    const Json& n = ResearchWorld::node(v, x.id);
    EXPECT_EQ(n["tree"], x.tree) << x.id;
    EXPECT_EQ(n["tree_type"], x.type) << x.id;
    EXPECT_EQ(n["priority"], x.priority) << x.id;
  }
}

// Pulls one key out of a list so that orders can be compared as plain arrays. A null key copies
// the elements themselves.
Json ids(const Json& list, const char* key = "id") {
  Json out = Json::array();
  for (const Json& e : list) out.push_back(key ? e[key] : e);
  return out;
}

TEST(ResearchOrder, TreesThenStateThenClosenessThenPlace) {
  ResearchWorld w;
  auto one = [](std::vector<std::pair<int64_t, double>> costs = {{1, 1}}) {
    return Json::array({research_level(Json::array(), std::move(costs))});
  };
  // Row, column and maximum are taken as Json so that a caller can pass null, as project 107 does
  // for its place.
  auto add = [&](int64_t id, int64_t tree, Json row, Json col, Json levels, Json max = 1) {
    auto& p = w.add(id, "P" + std::to_string(id), tree);
    p.row = std::move(row), p.col = std::move(col), p.levels = std::move(levels), p.max_level = std::move(max);
  };
  add(101, ResearchWorld::COMBAT, 1, 1, one());
  add(102, ResearchWorld::COMBAT, 0, 2, one());
  add(103, ResearchWorld::COMBAT, 0, 1, one());
  add(104, ResearchWorld::COMBAT, 0, 0, one({{1, 0}, {2, 2000}}));  // half of the Tritanium
  // The account has 1000 of resource 2, so this project is at 1000 / 1111, about 0.9, and project
  // 104 at 1000 / 2000 = 0.5. It goes first although its row is 3 and the other's is 0: closeness
  // is compared before place.
  add(105, ResearchWorld::COMBAT, 3, 0, one({{2, 1111}}));          // nine tenths: first
  add(106, ResearchWorld::COMBAT, 0, 0, Json::array({research_level(Json::array(), {}), research_level(Json::array(), {})}), 2);
  add(107, ResearchWorld::COMBAT, nullptr, nullptr, one());  // no place: as row 0, column 0
  // Level 2 of a maximum of 2 is maxed, even though the file describes a single level. These 2
  // levels also make Galaxy tie with Combat, whose 2 come from project 106.
  add(201, ResearchWorld::GALAXY, 0, 0, one(), 2);
  Json six = Json::array();
  for (int i = 0; i < 6; ++i) six.push_back(research_level(Json::array(), {}));
  add(301, ResearchWorld::STATION, 0, 0, six, 6);
  add(401, ResearchWorld::ASCENSION, 0, 0, Json::array({research_level(Json::array(), {})}), 60);  // file ends: unknown
  // The sums of these levels order the main trees: Station 5, Combat 2, Galaxy 2. Ascension's 50
  // would lead if the tree type did not come first.
  w.account.research = {{106, 2}, {201, 2}, {301, 5}, {401, 50}};
  w.write();
  const Json v = w.view();
  // Station has the most levels of the main trees; Combat and Galaxy tie and go by name; the
  // special tree comes last whatever its levels.
  EXPECT_EQ(ids(v["nodes"]), Json({301, 107, 103, 102, 101, 105, 104, 106, 201, 401}));
  // The missing place counts as 0, 0 just for sorting; the node still shows null.
  EXPECT_EQ(ResearchWorld::node(v, 107)["row"], nullptr);
  // The counts add up to the ten nodes. A state that no project has is left out instead of being
  // listed as 0.
  EXPECT_EQ(v["counts"], (Json{{"ready", 5}, {"needs_resources", 2}, {"maxed", 2}, {"unknown", 1}}));
  // For Combat, max_levels is 6 projects with one level plus project 106 with two, thus 8. Started
  // counts projects above level 0, which includes the maxed one.
  EXPECT_EQ(v["trees"], Json::parse(R"([
    {"tree":"Station","type":"Main","nodes":1,"levels":5,"max_levels":6,"ready":1,"started":1},
    {"tree":"Combat","type":"Main","nodes":7,"levels":2,"max_levels":8,"ready":4,"started":1},
    {"tree":"Galaxy","type":"Main","nodes":1,"levels":2,"max_levels":2,"ready":0,"started":1},
    {"tree":"Ascension","type":"Special","nodes":1,"levels":50,"max_levels":60,"ready":0,"started":1}])"));
}

// `pph` ready projects of one tree, with power per hour as given (one hour each).
void add_ready(ResearchWorld& w, int64_t tree, int64_t first_id, std::vector<double> pph) {
  for (size_t i = 0; i < pph.size(); ++i) {
    auto& p = w.add(first_id + static_cast<int64_t>(i), "R" + std::to_string(first_id + static_cast<int64_t>(i)), tree);
    p.col = static_cast<int64_t>(i);
    p.max_level = 1;
    // No requirements and no costs make the project ready, and 3600 seconds make its power equal
    // to its power per hour. The column set above decides the order between equal scores.
    p.levels = Json::array({research_level(Json::array(), {}, 3600, pph[i])});
  }
}

TEST(ResearchSuggestions, BestPowerPerHourWeightedByTreeAtMostThreePerTree) {
  ResearchWorld w;
  add_ready(w, ResearchWorld::COMBAT, 100, {70, 100, 90, 80});  // x2.5: 175, 250, 225, 200
  add_ready(w, ResearchWorld::STATION, 200, {50, 60});          // x2: 100, 120
  add_ready(w, ResearchWorld::GALAXY, 300, {30});               // x2: 60
  add_ready(w, ResearchWorld::ASCENSION, 400, {1000});          // not a main tree
  add_ready(w, ResearchWorld::ODD, 500, {1000});                // unknown tree type
  auto& instant = w.add(600, "Instant", ResearchWorld::NAMELESS);  // 0 seconds: scores 0, still taken
  // The nameless tree is of type Main, so this project may be suggested. It comes last because
  // without a duration it has no rate to score.
  instant.max_level = 1, instant.levels = Json::array({research_level(Json::array(), {}, 0, 500)});
  auto& locked = w.add(700, "Locked", ResearchWorld::GALAXY);  // not ready: never suggested
  // Level 99 of building 7 is far above the account's 10. With 5000 power in an hour this project
  // would lead the list if its state were not looked at.
  locked.max_level = 1, locked.levels = Json::array({research_level(Json::array({research_req("BuildingLevel", 7, 99)}), {}, 3600, 5000)});
  w.write();
  // The fourth Combat project (175) loses its place to Station's best (120).
  EXPECT_EQ(w.view()["recommended"], Json({101, 102, 103, 201, 200, 300, 600}));
}

TEST(ResearchSuggestions, TwelveAtMostAndTiesKeepTheListOrder) {
  ResearchWorld w;
  add_ready(w, ResearchWorld::COMBAT, 100, {10, 10, 10, 10});  // equal scores: by column
  add_ready(w, ResearchWorld::STATION, 200, {100, 90, 80});
  add_ready(w, ResearchWorld::GALAXY, 300, {100, 90, 80});
  add_ready(w, ResearchWorld::STARSHIPS, 400, {100, 90, 80});
  // The limit of three per tree leaves 15 candidates, so the limit of twelve has to drop three
  // more. These score 1 each, below Combat's 10 x 2.5 = 25, and are the ones to go.
  add_ready(w, ResearchWorld::NAMELESS, 500, {1, 1, 1});
  w.write();
  const Json rec = w.view()["recommended"];
  ASSERT_EQ(rec.size(), 12u);
  // Station and Galaxy score alike (x2) and Station has the same levels: Galaxy goes first by name.
  EXPECT_EQ(rec, Json({300, 200, 301, 201, 302, 202, 400, 401, 402, 100, 101, 102}));
}

TEST(ResearchView, CachedUntilTheAccountChanges) {
  ResearchWorld w;
  add_ready(w, ResearchWorld::COMBAT, 100, {10});
  // The job ends at 1100, so at 1050 there are 50 seconds left.
  w.account.jobs = {Json{{"rid", 100}, {"start_time", 1000}, {"duration", 100}}};
  w.write();
  const auto first = data::research(data::take_snapshot(), 1050);
  // The comparison is between the returned pointers, not the contents. At 9999 the job would be
  // long over, so getting the same object shows that a different time alone does not rebuild the
  // view.
  EXPECT_EQ(data::research(data::take_snapshot(), 9999), first) << "the same object between syncs";
  EXPECT_EQ((*first)["nodes"][0]["remaining"], 50.0) << "as of when it was built";
  w.account.jobs.clear();
  // Just the account is written again; the catalog stays as it was. That alone has to be enough
  // for a new view.
  w.write_account(w.account);
  const auto second = data::research(data::take_snapshot(), 1050);
  EXPECT_NE(second, first);
  EXPECT_EQ((*second)["nodes"][0]["state"], "ready");
}

TEST(ResearchLoaders, DetailsByTheirOwnIdTextsAndTrees) {
  ResearchWorld w;
  add_ready(w, ResearchWorld::COMBAT, 100, {10});
  // The detail files are keyed by the id inside them: this one is found as 101 whatever its name.
  // The two below, an object without an id and a list, are skipped without an error, which leaves
  // 100 and 101.
  w.files.files["research/renamed.json"] = {{"id", 101}, {"levels", Json::array()}};
  w.files.files["research/no-id.json"] = {{"levels", Json::array()}};
  w.files.files["research/list.json"] = Json::array({1, 2});
  w.write();
  testing::write_text(w.dirs.paths().CATALOG / "research" / "notes.txt", "not a detail file");
  const auto cat = data::catalog();
  const auto details = data::_research_details(*cat);
  EXPECT_EQ(details->size(), 2u);
  EXPECT_TRUE(details->count(100) && details->count(101));
  EXPECT_EQ(data::_research_details(*cat), details) << "read once per catalog";
  // The loader keeps the name as the catalog spells it, in capitals; the view is what shows it as
  // "Combat". A tree without a name has no entry at all.
  EXPECT_EQ(data::_tree_names(*cat)->at("9001"), "COMBAT");
  EXPECT_EQ(data::_tree_names(*cat)->count("9005"), 0u);
  EXPECT_EQ(data::_research_descriptions(*cat)->at("100100"), "About <b>R100</b>.");
}

TEST(ResearchLoaders, MissingFolderLeavesProjectsUnknown) {
  ResearchWorld w;
  add_ready(w, ResearchWorld::COMBAT, 100, {10});
  // Null levels mean that no detail file is written for the project. As it is the sole project,
  // the loader finds no details and must carry on instead of throwing.
  w.projects.front().levels = nullptr;
  w.write();
  const Json v = w.view();
  EXPECT_EQ(v["nodes"][0]["state"], "unknown");
  EXPECT_EQ(v["nodes"][0]["value_now"], nullptr);
  EXPECT_EQ(v["recommended"], Json::array());
}

TEST(ResearchLoaders, BrokenFileFailsTheRequestUntilFixed) {
  ResearchWorld w;
  add_ready(w, ResearchWorld::COMBAT, 100, {10});
  w.write();
  const std::filesystem::path broken = w.dirs.paths().CATALOG / "research" / "100.json";
  testing::write_text(broken, "{\"id\": 100, \"levels\": [");
  // A try block is used in place of EXPECT_THROW because the message matters too: it has to name
  // the file that could not be read.
  try {
    (void)w.view();
    ADD_FAILURE() << "a broken detail file must fail the view";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("100.json"), std::string::npos) << e.what();
  }
  // The research path reads the same files.
  EXPECT_THROW((void)guide::research_path(data::take_snapshot(), int64_t{100}), std::runtime_error);
  testing::write_text(broken, "{\"id\": 100, \"levels\": []}");
  // The repaired file has no levels, so unknown is the normal answer for a project at level 0 of
  // 1. Had the failure been cached, this call would throw again.
  EXPECT_EQ(w.view()["nodes"][0]["state"], "unknown") << "a failed load is not remembered";
}

TEST(ResearchLoaders, TheWarmUpReadsTheFilesAhead) {
  ResearchWorld w;
  add_ready(w, ResearchWorld::COMBAT, 100, {10});
  w.write();
  launcher::make_hooks().load_research_details();
  // With the folder gone, a view that still had to read the files would find no details and report
  // unknown, as in the test for the missing folder.
  std::filesystem::remove_all(w.dirs.paths().CATALOG / "research");
  EXPECT_EQ(w.view()["nodes"][0]["state"], "ready") << "the files were read before they went away";
}

}  // namespace
}  // namespace quenlow

namespace quenlow {
namespace {

TEST(ResearchProject, EveryLevelAndWhatItOpens) {
  ResearchWorld w;
  auto& base = w.add(1, "Base");
  base.max_level = 3;
  // The account is at level 1, so level 2 decides the state. It lacks both the lab (10 of 12) and
  // resource 2 (1000 of 5000), and the expected needs_requirements shows that requirements are
  // judged before costs.
  base.levels = Json::array({research_level(Json::array(), {{1, 10}}, 60, 5),
                             research_level(Json::array({research_req("BuildingLevel", 7, 12)}), {{2, 5000}}, 120, 6),
                             research_level(Json::array(), {}, 180, 7)});
  base.buffs = buff_detail(values({0.01, 0.02, 0.03}), true)["buffs"];
  auto& next = w.add(2, "Next", ResearchWorld::STATION);
  // Two levels of this project ask for Base, at 2 and at 3. The expected unlocks hold a single
  // entry, for the lower one, so a project is listed once however many of its levels depend on
  // Base.
  next.levels = Json::array({research_level(Json::array(), {}),
                             research_level(Json::array({research_req("ResearchLevel", 1, 2)}), {}),
                             research_level(Json::array({research_req("ResearchLevel", 1, 3)}), {})});
  auto& self = w.add(3, "Self");  // a project needing itself opens nothing
  self.levels = Json::array({research_level(Json::array({research_req("ResearchLevel", 3, 1)}), {})});
  w.account.research = {{1, 1}};
  w.write();
  const Json p = data::research_project(data::take_snapshot(), 1, 0);
  EXPECT_EQ(p["name"], "Base");
  EXPECT_EQ(p["state"], "needs_requirements");
  ASSERT_EQ(p["levels"].size(), 3u);
  // The rows are like the next level of a node, but they carry the value and whether the level is
  // done in place of the power per hour. What the account has is shown on finished levels too.
  EXPECT_EQ(p["levels"][0], (Json{{"level", 1},
                                  {"requirements", Json::array()},
                                  {"costs", {{{"id", 1}, {"name", "Parsteel"}, {"need", 10}, {"have", 1000000}}}},
                                  {"seconds", 60},
                                  {"power", 5},
                                  {"value", "1%"},
                                  {"done", true}}));
  EXPECT_EQ(p["levels"][1]["requirements"][0]["met"], false);
  EXPECT_EQ(p["levels"][2]["done"], false);
  EXPECT_EQ(p["unlocks"], (Json{{{"id", 2}, {"name", "Next"}, {"tree", "Station"}, {"at", 2}, {"needs", 2}}}));
  EXPECT_EQ(data::research_project(data::take_snapshot(), 3, 0)["unlocks"], Json::array());
  // An id the catalog does not know gives null, not an exception.
  EXPECT_TRUE(data::research_project(data::take_snapshot(), 99, 0).is_null());
}

}  // namespace
}  // namespace quenlow
