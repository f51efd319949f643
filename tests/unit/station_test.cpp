// The station view and the Ops path over a small hand-made station (station_fixture.h).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "station_fixture.h"
#include "views/station/station.h"

namespace quenlow {
namespace {

using testing::StationAccount;
using testing::StationWorld;

const Json& row_of(const Json& view, const std::string& name) {
  for (const Json& r : view["buildings"])
    if (r["name"] == name) return r;
  static const Json none;
  ADD_FAILURE() << "no row " << name;
  return none;
}

StationAccount with_jobs() {
  StationAccount a;
  a.jobs = {{"a", {{"job_type", 1}, {"bid", 26}, {"start_time", 1000}, {"duration", 500}, {"reduction", 100}}},
            {"b", {{"job_type", 1}, {"rid", 29}, {"start_time", 0}, {"duration", 10.5}}},
            {"c", {{"job_type", 2}, {"bid", 22}, {"start_time", 1000}, {"duration", 5000}}}};
  return a;
}

TEST(Station, StatesAndOrder) {
  StationWorld world;
  const Json view = data::_station(StationWorld::snap(with_jobs()));
  EXPECT_EQ(view["ops"], 3);
  std::vector<std::pair<std::string, std::string>> got;
  for (const Json& r : view["buildings"]) got.emplace_back(r["name"], r["state"]);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Rid Dock", "upgrading"},         {"Dock", "upgrading"},
      {"Generator", "ready"},            {"Shipyard", "ready"},
      {"Relay", "ready"},                {"Near Silo", "needs_resources"},
      {"Half Silo", "needs_resources"},  {"Odd Costs", "needs_resources"},
      {"Loop A", "needs_buildings"},     {"Loop B", "needs_buildings"},
      {"Officer Club", "needs_buildings"}, {"Operations", "needs_buildings"},
      {"Research Hut", "needs_buildings"}, {"Capped Yard", "ops_capped"},
      {"Locked Bay", "ops_locked"},      {"No File", "maxed"},
      {"Short File", "maxed"}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(view["counts"], (Json{{"upgrading", 2}, {"ready", 3}, {"needs_resources", 3}, {"needs_buildings", 5},
                                  {"ops_capped", 1}, {"ops_locked", 1}, {"maxed", 2}}));
}

TEST(Station, RowDetails) {
  StationWorld world;
  const Json view = data::_station(StationWorld::snap(with_jobs()));
  struct Case {
    const char* name;
    Json expect;  // members of the row to compare
  };
  const Case cases[] = {
      // The next Ops level's path runs through the Generator and the Shipyard, not Operations itself.
      {"Generator", {{"id", 1}, {"section", "Station"}, {"level", 2}, {"max", 3}, {"unlock_ops", 1},
                     {"about", "Makes Parsteel."}, {"ops_path", true}}},
      {"Shipyard", {{"section", "Drydocks & Defense"}, {"max", 2}, {"ops_path", true}, {"about", ""}}},
      {"Operations", {{"ops_path", false}, {"level", 3}}},
      {"Relay", {{"section", "Other"}, {"ops_path", false}}},
      // Building upgrades running: seconds left at the snapshot's time, whole, never negative.
      {"Dock", {{"upgrading_left", 200}}},
      {"Rid Dock", {{"upgrading_left", 0}}},
      // No building file: maxed at level 0, max from the summary; the file's levels end the rest.
      {"No File", {{"level", 0}, {"max", 4}, {"next", nullptr}}},
      {"Short File", {{"level", 2}, {"max", 10}, {"next", nullptr}}},
  };
  for (const Case& c : cases) {
    const Json& row = row_of(view, c.name);
    for (const auto& [key, value] : c.expect.items()) EXPECT_EQ(row[key], value) << c.name << " " << key;
  }
  EXPECT_FALSE(row_of(view, "Generator").contains("upgrading_left"));
  EXPECT_FALSE(row_of(view, "Half Silo").contains("upgrading_left"));  // its job isn't a building upgrade
}

TEST(Station, NextLevelRows) {
  StationWorld world;
  const Json view = data::_station(StationWorld::snap(StationAccount{}));

  const Json& capped = row_of(view, "Capped Yard")["next"];
  EXPECT_EQ(capped["level"], 2);
  EXPECT_EQ(capped["needs_ops"], 5);
  EXPECT_EQ(capped["requirements"],
            Json({{{"kind", "building"}, {"id", 0}, {"name", "Operations"}, {"need", 5}, {"have", 3}, {"met", false}}}));
  EXPECT_EQ(row_of(view, "Locked Bay")["next"]["needs_ops"], 4);
  EXPECT_EQ(row_of(view, "Generator")["next"]["needs_ops"], nullptr);
  EXPECT_EQ(row_of(view, "Generator")["next"]["seconds"], 90);
  EXPECT_EQ(row_of(view, "Relay")["next"]["seconds"], nullptr);

  // Requirement rows of every kind; an unknown type is shown, never met nor unmet.
  EXPECT_EQ(row_of(view, "Relay")["next"]["requirements"],
            Json({{{"kind", "other"}, {"name", "AllianceLevel"}, {"need", 2}, {"have", nullptr}, {"met", nullptr}}}));
  EXPECT_EQ(row_of(view, "Research Hut")["next"]["requirements"],
            Json({{{"kind", "research"}, {"id", 50}, {"name", "Warp Basics"}, {"need", 1}, {"have", 0}, {"met", false}}}));
  EXPECT_EQ(row_of(view, "Officer Club")["next"]["requirements"],
            Json({{{"kind", "officers"}, {"name", "Total officer level"}, {"need", 100}, {"have", 70}, {"met", false}}}));

  // Costs in the level's order; an unknown resource keeps its id and gets a plain name.
  const Json& near = row_of(view, "Near Silo")["next"]["costs"];
  ASSERT_EQ(near.size(), 2u);
  EXPECT_EQ(near[0]["name"], "Tritanium");
  EXPECT_EQ(near[0]["need"], 1000);
  EXPECT_EQ(near[0]["have"], 900);
  EXPECT_TRUE(near[0].contains("how"));  // short, and nothing else blocks: the guide's help (or null)
  EXPECT_FALSE(near[1].contains("how"));  // covered
  const Json& odd = row_of(view, "Odd Costs")["next"]["costs"];
  ASSERT_EQ(odd.size(), 1u);
  ASSERT_TRUE(odd[0].contains("how"));
  EXPECT_EQ(odd, Json({{{"id", 99}, {"name", "Resource 99"}, {"need", 5}, {"have", 0}, {"how", odd[0].at("how")}}}));
  // Blocked by something else: no help on the costs.
  for (const Json& c : row_of(view, "Locked Bay")["next"]["costs"]) EXPECT_FALSE(c.contains("how"));
}

TEST(Station, MetRequirementsAndTheCache) {
  StationWorld world;
  StationAccount a;
  a.research = {{50, 1}};
  a.officer_levels = {60, 40};
  a.modules[6] = 1;
  const Json view = data::_station(StationWorld::snap(a));
  for (const char* name : {"Research Hut", "Officer Club", "Loop A"}) EXPECT_EQ(row_of(view, name)["state"], "ready") << name;

  // One result per snapshot key; a new snapshot of another account computes again.
  const data::Snapshot s = StationWorld::snap(a);
  const auto first = data::station(s);
  EXPECT_EQ(data::station(s), first);
  EXPECT_NE(data::station(StationWorld::snap(a)), first);
}

TEST(Station, NoBuildingFilesAtAll) {
  StationWorld world;
  for (auto it = world.files.files.begin(); it != world.files.files.end();)
    it = it->first.rfind("building/", 0) == 0 ? world.files.files.erase(it) : std::next(it);
  std::filesystem::remove_all(world.dirs.paths().CATALOG / "building");
  world.rewrite_catalog();
  const Json view = data::_station(StationWorld::snap(StationAccount{}));
  EXPECT_EQ(view["counts"], (Json{{"maxed", 17}}));
  EXPECT_TRUE(data::next_ops(StationWorld::snap(StationAccount{})).is_null());
}

std::vector<std::pair<int64_t, int64_t>> steps_of(const Json& path) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (const Json& s : path["steps"]) out.emplace_back(s["id"], s["level"]);
  return out;
}

TEST(OpsPath, TargetsAndOrder) {
  StationWorld world;
  StationAccount a;
  a.ops = 2;
  a.modules = {{0, 2}, {1, 1}};
  using Steps = std::vector<std::pair<int64_t, int64_t>>;
  const Steps to3 = {{1, 2}, {0, 3}};
  const Steps to4 = {{1, 2}, {0, 3}, {1, 3}, {3, 1}, {0, 4}};
  const Steps to5 = {{1, 2}, {0, 3}, {1, 3}, {3, 1}, {0, 4}, {3, 2}, {0, 5}};
  struct Case {
    int64_t asked;
    int64_t target;
    Steps steps;
    bool note;
  };
  const Case cases[] = {
      {0, 3, to3, false},   // the default: the next level
      {2, 3, to3, true},    // a level already reached plans the next one
      {-7, 3, to3, true},   // so does a negative one
      {3, 3, to3, false},
      {4, 4, to4, false},   // the Generator 2 both Operations 3 and the Shipyard need comes once, first
      {5, 5, to5, false},
      {200, 5, to5, true},  // beyond the levels the game data has: its last level
  };
  for (const Case& c : cases) {
    const Json path = data::ops_path(StationWorld::snap(a), c.asked);
    EXPECT_EQ(path["ops"], 2) << c.asked;
    EXPECT_EQ(path["target"], c.target) << c.asked;
    EXPECT_EQ(steps_of(path), c.steps) << c.asked;
    EXPECT_EQ(path["note"].is_string(), c.note) << c.asked << " " << path["note"];
    EXPECT_EQ(path["stopped"], Json::array()) << c.asked;
  }
}

TEST(OpsPath, TotalsStepsAndOtherRequirements) {
  StationWorld world;
  StationAccount a;
  a.ops = 2;
  a.modules = {{0, 2}, {1, 1}};
  const Json path = data::ops_path(StationWorld::snap(a), 5);
  const Json& first = path["steps"][0];
  EXPECT_EQ(first, (Json{{"id", 1}, {"name", "Generator"}, {"level", 2}, {"seconds", 60},
                         {"costs", {{{"id", 1}, {"name", "Parsteel"}, {"need", 20}, {"have", 1000}}}}, {"is_ops", false}}));
  EXPECT_EQ(path["steps"][1]["is_ops"], true);
  // Parsteel: 20 + 200 + 30 + 50 + 300 + 60 + 400; Tritanium 50. Largest sum first.
  EXPECT_EQ(path["total_costs"], Json({{{"id", 1}, {"name", "Parsteel"}, {"need", 1060.0}, {"have", 1000}},
                                        {{"id", 2}, {"name", "Tritanium"}, {"need", 50.0}, {"have", 900}}}));
  EXPECT_EQ(path["total_seconds"], 60 * 6 + 90);
  // Warp Basics is needed by two upgrades and listed once.
  EXPECT_EQ(path["other_requirements"],
            Json({{{"kind", "research"}, {"id", 50}, {"name", "Warp Basics"}, {"need", 1}, {"have", 0}, {"met", false}}}));
  a.research = {{50, 1}};
  EXPECT_EQ(data::ops_path(StationWorld::snap(a), 5)["other_requirements"], Json::array());
}

TEST(OpsPath, LoopsAndMissingLevelsEnd) {
  StationWorld world;
  auto bld = [](int64_t id, int64_t level) { return testing::station_req("BuildingLevel", id, level); };
  // Operations 2 needs Loop A 1, which needs Loop B 1, which needs Loop A 1 again; Operations 3
  // needs Short File 3, a level its file lacks.
  world.set_levels(0, {testing::station_level({}, {}), testing::station_level({bld(5, 1)}, {{1, 1}}),
                       testing::station_level({bld(8, 3)}, {{1, 1}})});
  world.rewrite_catalog();
  StationAccount a;
  a.ops = 1;
  a.modules = {{0, 1}};
  const Json path = data::ops_path(StationWorld::snap(a), 3);
  EXPECT_EQ(steps_of(path), (std::vector<std::pair<int64_t, int64_t>>{{6, 1}, {5, 1}, {0, 2}, {8, 1}, {8, 2}, {0, 3}}));
  EXPECT_EQ(path["stopped"], Json({{{"id", 5}, {"name", "Loop A"}, {"level", 1}, {"why", "loop"}},
                                   {{"id", 8}, {"name", "Short File"}, {"level", 3}, {"why", "no_level"}}}));
  // The station view still answers, with Loop A and B waiting on each other.
  const Json view = data::_station(StationWorld::snap(a));
  EXPECT_EQ(row_of(view, "Loop A")["state"], "needs_buildings");
  EXPECT_EQ(row_of(view, "Loop A")["ops_path"], true);
}

TEST(OpsPath, AtTheLastLevel) {
  StationWorld world;
  StationAccount a;
  a.ops = 5;
  a.modules = {{0, 5}};
  const Json path = data::ops_path(StationWorld::snap(a), 0);
  EXPECT_EQ(path["target"], 6);
  EXPECT_EQ(path["steps"], Json::array());
  EXPECT_EQ(path["total_costs"], Json::array());
  EXPECT_EQ(path["total_seconds"], 0);
  EXPECT_TRUE(path["note"].is_string());
  EXPECT_TRUE(data::next_ops(StationWorld::snap(a)).is_null());
  EXPECT_EQ(row_of(data::_station(StationWorld::snap(a)), "Operations")["state"], "maxed");
}

TEST(OpsPath, OperationsFromTheProfile) {
  // The profile says Operations 3 while the building record lags behind: plans start at 3.
  StationWorld world;
  StationAccount a;
  a.ops = 3;
  a.modules = {{0, 1}, {1, 2}};
  EXPECT_EQ(steps_of(data::ops_path(StationWorld::snap(a), 4)),
            (std::vector<std::pair<int64_t, int64_t>>{{1, 3}, {3, 1}, {0, 4}}));
}

TEST(NextOps, WhatTheNextLevelNeeds) {
  StationWorld world;
  StationAccount a;
  a.resources = {{1, 100}};
  const Json next = data::next_ops(StationWorld::snap(a));
  EXPECT_EQ(next["level"], 4);
  EXPECT_EQ(next["build_seconds"], 60);
  EXPECT_EQ(next["requirements"].size(), 2u);
  EXPECT_EQ(next["requirements"][0]["met"], false);  // the Generator is at 2 of 3
  EXPECT_EQ(next["costs"][0]["need"], 300);
  EXPECT_TRUE(next["costs"][0]["help"].is_object());  // short: the guide's help
}

}  // namespace
}  // namespace quenlow
