// A small hand-made station for the station and Ops path tests.
//
// Resources 1 Parsteel, 2 Tritanium, 3 Dilithium (99 is in no summary). Research 50 "Warp Basics".
// Operations (0) has 5 levels: 2 costs 100 Parsteel; 3 needs Generator 2; 4 needs Generator 3 and
// Shipyard 1; 5 needs Shipyard 2 and Warp Basics 1. The Generator (1, 3 levels) needs Operations at
// its level; the Shipyard (3, drydocks, 2 levels) needs Operations 3 / 4 and Generator 2 / 3 (and
// Warp Basics 1 at level 2): Generator 2 is a prerequisite both share.
// The other buildings each show one state: 20 Capped Yard (needs Ops 5), 21 Locked Bay (Ops 4),
// 22 Half Silo (1,800 Tritanium), 23 Near Silo (1,000 Tritanium), 24 Relay (an unknown requirement,
// section 7), 25 Odd Costs (resource 99), 26 Dock (upgrade running), 27 Research Hut (Warp Basics 1),
// 28 Officer Club (total officer level 100), 29 Rid Dock (running, its job names it by `rid`),
// 7 No File (no building file, max_level 4), 8 Short File (max_level 10, two levels in the file),
// 9 Starbase (section 2, never listed); 5 Loop A and 6 Loop B are only used by the path tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/snapshot.h"
#include "model_fixture.h"
#include "util/json.h"

namespace quenlow::testing {

inline Json station_req(const char* type, Json id, int64_t level) {
  return Json{{"requirement_type", type}, {"requirement_id", std::move(id)}, {"requirement_level", level}};
}

inline Json station_level(Json reqs, std::vector<std::pair<int64_t, double>> costs, Json seconds = 60) {
  Json c = Json::array();
  for (const auto& [rid, amount] : costs) c.push_back(Json{{"resource_id", rid}, {"amount", amount}});
  Json level = {{"requirements", std::move(reqs)}, {"costs", std::move(c)}};
  if (!seconds.is_null()) level["build_time_in_seconds"] = std::move(seconds);
  return level;
}

// The account the tests vary.
struct StationAccount {
  int64_t ops = 3;
  std::map<int64_t, int64_t> modules = {{0, 3}, {1, 2}, {20, 1}, {8, 2}};
  std::map<int64_t, double> resources = {{1, 1000}, {2, 900}};
  std::map<int64_t, int64_t> research;
  std::vector<int64_t> officer_levels = {30, 40};
  Json jobs = Json::object();
};

class StationWorld {
 public:
  StationWorld() {
    auto& f = files.files;
    f["summary/resource.json"] = Json::array({Json{{"id", 1}, {"loca_id", 901}}, Json{{"id", 2}, {"loca_id", 902}},
                                              Json{{"id", 3}, {"loca_id", 903}}});
    f["translations/materials.json"] = Json::array({tr(901, "resource_name", "Parsteel"),
                                                    tr(902, "resource_name", "Tritanium"),
                                                    tr(903, "resource_name", "Dilithium")});
    f["summary/research.json"] = Json::array({Json{{"id", 50}, {"loca_id", 3050}}});
    f["translations/research.json"] = Json::array({tr(3050, "research_project_name", "Warp Basics")});

    struct B {
      int64_t id;
      const char* name;
      int64_t section;
      int64_t max_level;
    };
    const std::vector<B> buildings = {
        {0, "Operations", 0, 5},    {1, "Generator", 0, 3},     {3, "Shipyard", 1, 0},   {5, "Loop A", 0, 2},
        {6, "Loop B", 0, 2},        {7, "No File", 0, 4},      {8, "Short File", 0, 10}, {9, "Starbase", 2, 3},
        {20, "Capped Yard", 1, 3},  {21, "Locked Bay", 0, 3},   {22, "Half Silo", 0, 1},  {23, "Near Silo", 0, 1},
        {24, "Relay", 7, 1},        {25, "Odd Costs", 0, 1},    {26, "Dock", 1, 2},       {27, "Research Hut", 0, 1},
        {28, "Officer Club", 0, 1}, {29, "Rid Dock", 0, 1}};
    Json summary = Json::array(), names = Json::array();
    for (const B& b : buildings) {
      summary.push_back(Json{{"id", b.id}, {"section", b.section}, {"max_level", b.max_level}, {"unlock_level", 1}});
      names.push_back(tr(b.id, "starbase_module_name", b.name));
    }
    names.push_back(tr(1, "starbase_module_description", "  Makes Parsteel.  "));
    f["summary/building.json"] = summary;
    f["translations/starbase_modules.json"] = names;

    auto ops = [](int64_t level) { return station_req("BuildingLevel", 0, level); };
    auto bld = [](int64_t id, int64_t level) { return station_req("BuildingLevel", id, level); };
    set_levels(0, {station_level({}, {}), station_level({}, {{1, 100}}), station_level({bld(1, 2)}, {{1, 200}}),
                   station_level({bld(1, 3), bld(3, 1)}, {{1, 300}}),
                   station_level({bld(3, 2), station_req("ResearchLevel", 50, 1)}, {{1, 400}, {2, 50}})});
    set_levels(1, {station_level({ops(1)}, {{1, 10}}), station_level({ops(2)}, {{1, 20}}),
                   station_level({ops(3)}, {{1, 30}}, 90)});
    set_levels(3, {station_level({ops(3), bld(1, 2)}, {{1, 50}}),
                   station_level({ops(4), bld(1, 3), station_req("ResearchLevel", 50, 1)}, {{1, 60}})});
    set_levels(5, {station_level({bld(6, 1)}, {{1, 1}})});
    set_levels(6, {station_level({bld(5, 1)}, {{1, 1}})});
    set_levels(8, {station_level({}, {{1, 1}}), station_level({}, {{1, 1}})});
    set_levels(9, {station_level({}, {{1, 1}})});
    set_levels(20, {station_level({}, {}), station_level({ops(5)}, {{1, 10}})});
    set_levels(21, {station_level({ops(4), bld(1, 9)}, {{1, 10}})});
    set_levels(22, {station_level({ops(1)}, {{2, 1800}})});
    set_levels(23, {station_level({ops(1)}, {{2, 1000}, {1, 10}})});
    set_levels(24, {station_level({station_req("AllianceLevel", 1, 2)}, {{1, 5}}, nullptr)});
    set_levels(25, {station_level({}, {{99, 5}})});
    set_levels(26, {station_level({}, {{1, 5}}), station_level({}, {{1, 5}})});
    set_levels(27, {station_level({station_req("ResearchLevel", 50, 1)}, {})});
    set_levels(28, {station_level({station_req("TotalOfficerLevel", 0, 100)}, {})});
    set_levels(29, {station_level({ops(9)}, {})});
    files.files["building/notes.json"] = Json{{"levels", Json::array()}};  // not a building: no digits
    files.write(dirs.paths().CATALOG);
  }

  void set_levels(int64_t id, Json levels) {
    files.files["building/" + std::to_string(id) + ".json"] = Json{{"id", id}, {"levels", std::move(levels)}};
  }
  // Writes the catalog again and drops the loaded one, as a catalog refresh does.
  void rewrite_catalog() {
    files.write(dirs.paths().CATALOG);
    data::forget_catalog();
  }

  static Json state(const StationAccount& a) {
    Json records = {{"module", Json::object()}, {"resource", Json::object()}, {"research", Json::object()},
                    {"officer", Json::object()}, {"job", a.jobs}};
    for (const auto& [bid, level] : a.modules) records["module"][std::to_string(bid)] = {{"bid", bid}, {"level", level}};
    for (const auto& [rid, amount] : a.resources)
      records["resource"][std::to_string(rid)] = {{"rid", rid}, {"amount", amount}};
    for (const auto& [rid, level] : a.research) records["research"][std::to_string(rid)] = {{"rid", rid}, {"level", level}};
    for (size_t i = 0; i < a.officer_levels.size(); ++i)
      records["officer"][std::to_string(i)] = {{"oid", i}, {"level", a.officer_levels[i]}};
    return Json{{"updated_at", "2026-01-01T00:00:00+00:00"}, {"records", records},
                {"other", {{"profile", {{"level", a.ops}}}}}};
  }

  // A snapshot of the account with the clock at `now`.
  static data::Snapshot snap(const StationAccount& a, int64_t now = 1200) {
    data::Snapshot s = data::snapshot_for(std::make_shared<const Json>(state(a)));
    s.now = now;
    return s;
  }

  ModelDirs dirs;
  CatalogFiles files;
};

}  // namespace quenlow::testing
