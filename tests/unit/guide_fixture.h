// A small hand-made catalog and account for the guide tests.
//
// Resources: 1 Parsteel (mined, dropped), 2 Dilithium (mined; 3 is its "1M Dilithium Token"),
// 4 Augment Credits (from 5 Corrupted Data, mined in Dusk, and 6 Decoded Data, no source),
// 7 Ascend Key, 8 Survey Samples (only a description), 9 Mission Points (mission rewards),
// 10 Faction Rep (nothing), 11 Raw Ore (mined), 12 Tritanium (dropped at 12 and 40),
// 13 Rare Alloy (dropped at 35 and 40 only), 14 Ascension Approval.
// Systems (level, warp): 10 Aster (5, 10) Federation, 11 Brill (8, 25) Karvan, 12 Cato (30, 40),
// 13 Dusk (6, 15) Augmented, 14 Ember (9) deep space, 15 Fen (3, 5), 16 Gale (7, 30) Federation,
// no system file, 17 Hale (4, no warp) broken system file.
// Parsteel nodes: Aster 150K, Brill 50K, Cato 900K, Gale unknown.
// Research: 310 Warp Theory needs 311 Impulse at 2 (which needs 312 Basics) and 313 Advanced
// (which needs Impulse at 5); 320/321 need each other; 330 has no file; 300 Rapid Ascension
// needs 301 Ascension Basics. Buildings 0 Operations, 5 Research Lab, 7 Shipyard, 8 Academy, none
// with a building file (a test adds those it needs).
// Account by default: Ops 10, 100 Parsteel, 5M Dilithium, Research Lab 4, mission 201 done.
#pragma once

#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include "model/catalog.h"
#include "model_fixture.h"
#include "util/json.h"
#include "model/snapshot.h"
#include "views/guide/guide.h"

namespace quenlow::testing {

// Puts a small game catalog and a player account on disk, so that guide tests run against files
// and not against hand-built objects. GuideWorld fills a map of Json files in memory, writes it
// out and then writes the account's state file; make_ctx() takes a snapshot and adds the officer
// and miner views kept in one static GuideViews. A test therefore creates a GuideWorld first,
// changes the account or views next, and makes a new context after each change. Later edits to the
// files map reach the disk when rewrite_catalog() is called.
inline constexpr int64_t FED = 2064723306;
inline constexpr int64_t KAR = 4153667145;
inline constexpr int64_t AUG = 2113010081;

// The maps are keyed by id, so an account holds at most one record per resource, module or
// project. hulls is a vector because the same hull may be owned twice. write_account() turns the
// whole struct into records, so whatever a test leaves alone keeps the defaults given here.
struct GuideAccount {
  int64_t ops = 10;
  std::map<int64_t, Json> resources = {{1, 100}, {2, 5000000}};
  std::map<int64_t, int64_t> modules = {{5, 4}};
  std::map<int64_t, int64_t> research;
  std::vector<int64_t> completed = {201};
  std::vector<int64_t> hulls;  // ship records, in this order
};

// What other views would tell the guide, set by a test; GuideWorld's end clears it.
struct GuideViews {
  // An empty officer view still has both keys, the same shape use_officers() in the sources test
  // builds; miner starts as null, which stands for having no survey ship.
  Json officers = Json{{"officers", Json::array()}, {"suggestions", Json::object()}};
  Json miner;
};
// The function-local static gives one instance for the whole test program, so a view set in one
// test would still be there in the next if nothing reset it.
inline GuideViews& guide_views() {
  static GuideViews views;
  return views;
}

// The guide context of the account on disk, with the views a test set.
inline guide::GuideContext make_ctx() {
  // The snapshot is taken on each call and the views are copied, so a context made earlier does
  // not follow a use_officers() or use_miner() that comes after it.
  guide::GuideContext ctx(data::take_snapshot());
  const GuideViews& v = guide_views();
  ctx.officers = std::make_shared<const Json>(v.officers);
  ctx.miner = v.miner;
  return ctx;
}

class GuideWorld {
 public:
  GuideWorld() {
    auto& f = files.files;
    const std::vector<std::tuple<int64_t, std::string, std::string>> resources = {
        {1, "Parsteel", "Basic ore."},
        {2, "Dilithium", ""},
        {3, "1M Dilithium Token", "Opens into Dilithium."},
        {4, "Augment Credits", ""},
        {5, "Corrupted Data", ""},
        {6, "Decoded Data", ""},
        {7, "Ascend Key", ""},
        {8, "Survey Samples", "Collected from  <i>anomalies</i>\n in space."},
        {9, "Mission Points", ""},
        {10, "Faction Rep", ""},
        {11, "Raw Ore", ""},
        {12, "Tritanium", ""},
        {13, "Rare Alloy", ""},
        {14, "Ascension Approval", ""},
    };
    // A resource's summary entry carries no name: the name sits in the translations under the
    // loca_id, here 900 + id. Parsteel (1) is thus found under 901, and both files must use the
    // same offset.
    Json summary = Json::array(), materials = Json::array();
    for (const auto& [id, name, about] : resources) {
      summary.push_back(Json{{"id", id}, {"loca_id", 900 + id}});
      materials.push_back(tr(900 + id, "resource_name", name));
      // An empty text writes no description entry at all. Survey Samples has a tag, a line break
      // and double spaces in its text on purpose: the sources test expects it as "Collected from
      // anomalies in space."
      if (!about.empty()) materials.push_back(tr(900 + id, "resource_description", about));
    }
    f["summary/resource.json"] = summary;
    f["translations/materials.json"] = materials;

    struct Sys {
      int64_t id;
      std::string name;
      int64_t level;
      // Json and not a number, so that null can mark a system whose warp is not given; Ember's 0
      // is a real value and is written.
      Json warp;
      Json faction;
      bool deep;
      Json mines;
    };
    const std::vector<Sys> systems = {
        {10, "Aster", 5, 10, {FED}, false, {1, 2}},  {11, "Brill", 8, 25, {KAR}, false, {1, 11}},
        {12, "Cato", 30, 40, Json::array(), false, {1}}, {13, "Dusk", 6, 15, {AUG}, false, {5}},
        {14, "Ember", 9, 0, Json::array(), true, Json::array()}, {15, "Fen", 3, 5, Json::array(), false, Json::array()},
        {16, "Gale", 7, 30, {FED}, false, {1, 2}},   {17, "Hale", 4, nullptr, Json::array(), false, {2}},
    };
    Json sys_summary = Json::array(), sys_names = Json::array();
    for (const Sys& s : systems) {
      Json e = {{"id", s.id}, {"level", s.level}, {"faction", s.faction}, {"is_deep_space", s.deep},
                {"mine_resources", s.mines}};
      // Hale ends up without an est_warp key, which is a different case from a key that holds 0 or
      // null.
      if (!s.warp.is_null()) e["est_warp"] = s.warp;
      sys_summary.push_back(std::move(e));
      sys_names.push_back(tr(s.id, "title", s.name));
    }
    sys_names.push_back(tr(4001, "title", "Vesta Prime"));  // a planet
    f["summary/system.json"] = sys_summary;
    f["translations/systems.json"] = sys_names;
    // Only Aster, Brill, Cato and Dusk get a system file here. Gale lists Parsteel and Dilithium
    // in the summary but has no file, so its node sizes stay unknown while it still counts as a
    // place to mine.
    set_node(10, 150000);
    f["system/11.json"] = {{"id", 11}, {"mines", {{{"resource", 1}, {"amount", 50000}}, {{"resource", 11}, {"amount", 1000}}}}};
    f["system/12.json"] = {{"id", 12}, {"mines", {{{"resource", 1}, {"amount", 900000}}}}};
    f["system/13.json"] = {{"id", 13}, {"mines", {{{"resource", 5}, {"amount", 300}}}}};

    // Each entry covers a rule of the drop tips. 501 has a maximum of 0, which is no drop; 503 has
    // a faction the expected tip leaves out; 504 has no systems to name. With Ops at 10 the tips
    // look up to level 12, so 503 is just within reach while 504 and 505 are above it.
    f["summary/hostile.json"] = Json::array({
        hostile(500, 6, 1000, FED, {10, 14}, {{1, 10}}),
        hostile(501, 6, 500, KAR, {11}, {{1, 0}}),
        hostile(502, 4, 10, FED, {15}, {}, true),
        hostile(506, 5, 10, FED, {15}, {}, false, true),
        hostile(503, 12, 9000, 99999, {12}, {{12, 5}}),
        hostile(504, 40, 50000, FED, {}, {{12, 5}, {13, 5}}),
        hostile(505, 35, 40000, KAR, {12}, {{13, 5}}),
        hostile(507, 8, 100, FED, {12, 14}, {}),
        hostile(508, 6, 2000, FED, {16}, {}),
    });

    Json missions = Json::array(), titles = Json::array();
    // Adds the summary entry and the title under the same mission id, since a mission has no
    // separate loca_id here.
    auto mission = [&](int64_t id, const std::string& name, Json level, Json rewards) {
      missions.push_back(Json{{"id", id}, {"recommeded_level", level}, {"total_rewards", rewards}});
      titles.push_back(tr(id, "mission_title", name));
    };
    // The last reward has type 5, not the type 1 that reward() writes, and its resource_id 201
    // matches no resource of this catalog.
    mission(200, "Gather", 12, {reward(9, 50), reward(1, 1000), Json{{"type", 5}, {"resource_id", 201}, {"amount", 1}}});
    mission(201, "Done one", 3, {reward(9, 20)});
    // Gives Mission Points twice, yet the expected tip names Helper only once.
    mission(202, "Helper", 1, {reward(9, 5), reward(9, 7)});
    mission(203, "Tour", 5, Json::array());
    mission(204, "No detail", 5, Json::array());
    f["summary/mission.json"] = missions;
    f["translations/mission_titles.json"] = titles;
    // The tasks form a graph with the awkward shapes a walk must survive: 1 forks to 2 and 3, both
    // lead on to 4, 3 also points back to 1, and 4 points to a task 99 that does not exist. Code
    // that follows next_steps has to remember visited tasks or it would never end.
    f["mission/203.json"] = {{"id", 203},
                             {"first_task_id", 1},
                             {"tasks",
                              {{"1", task(2, {2, 3}, {{"target_system", 10}})},
                               {"2", task(9, {4})},
                               {"3", task(16, {4, 1}, {{"resource_id", 1}, {"resource_amount", 500}})},
                               {"4", task(28, {99}, {{"module_id", 5}, {"level", 3}})}}}};

    f["summary/building.json"] = Json::array({Json{{"id", 0}}, Json{{"id", 5}}, Json{{"id", 7}}, Json{{"id", 8}}});
    f["translations/starbase_modules.json"] =
        Json::array({tr(0, "starbase_module_name", "Operations"), tr(5, "starbase_module_name", "Research Lab"),
                     tr(7, "starbase_module_name", "Shipyard"), tr(8, "starbase_module_name", "Academy")});

    const std::vector<std::pair<int64_t, std::string>> research = {
        {300, "Rapid Ascension"}, {301, "Ascension Basics"}, {310, "Warp Theory"}, {311, "Impulse"},
        {312, "Basics"},          {313, "Advanced"},         {320, "Loop A"},      {321, "Loop B"},
        {330, "No File"},         {340, "Self"}};
    Json rs = Json::array(), rnames = Json::array();
    // Research names use an offset of 3000, so Warp Theory (310) is translated under 3310.
    for (const auto& [id, name] : research) {
      rs.push_back(Json{{"id", id}, {"loca_id", id + 3000}});
      rnames.push_back(tr(id + 3000, "research_project_name", name));
    }
    f["summary/research.json"] = rs;
    f["translations/research.json"] = rnames;
    set_research(300, {level({req("ResearchLevel", 301, 1)}, {{14, 1}}, 86400)});
    set_research(301, {level({}, {{1, 500}}, 43200)});
    // The position in the list is the level: the first entry is what it takes to reach level 1. An
    // account at level 1 therefore needs the second entry, with Research Lab 12.
    set_research(310, {level({req("ResearchLevel", 311, 2), req("ResearchLevel", 313, 1), req("BuildingLevel", 5, 10)},
                             {{1, 1000}}, 86400),
                       level({req("BuildingLevel", 5, 12)}, {{1, 2000}}, 172800),
                       level({}, {{1, 3000}}, 172800)});
    // Levels 1 and 2 cost 100 + 200 = 300 Dilithium and 3 hours. The three levels after them cost
    // 300 each, so a path that wrongly went up to 5 would show 1,200.
    set_research(311, {level({}, {{2, 100}}, 3600), level({req("ResearchLevel", 312, 1)}, {{2, 200}}, 7200),
                       level({}, {{2, 300}}, 1), level({}, {{2, 300}}, 1), level({}, {{2, 300}}, 1)});
    set_research(312, {level({req("BuildingLevel", 5, 3)}, {{1, 50}}, 7200)});
    set_research(313, {level({req("ResearchLevel", 311, 5), req("BuildingLevel", 5, 6)}, {{1, 10}, {9, 4}}, 7200)});
    set_research(320, {level({req("ResearchLevel", 321, 1)}, {{1, 1}}, 1)});
    set_research(321, {level({req("ResearchLevel", 320, 1)}, {{1, 1}}, 1)});
    // Needs itself, and also has a requirement that is neither research nor a building.
    set_research(340, {level({req("ResearchLevel", 340, 1), req("OfficerRank", 9, 3)}, {{1, 1}}, 1)});

    f["summary/ship.json"] = Json::array({Json{{"id", 700}, {"loca_id", 7700}}, Json{{"id", 701}, {"loca_id", 7701}}});
    f["translations/ships.json"] = Json::array({tr(7700, "ship_name", "u.s.s. MINER"), tr(7701, "ship_name", "Other")});
    f["ship/700.json"] = {{"id", 700}, {"ability", {{{"id", 1}, {"loca_id", 7001}}, {{"id", 2}, {"loca_id", 7002}}}}};
    // Ability 7001 has markup and a number placeholder in its texts, while 7002 does not mention
    // Parsteel; the tips test expects only "Extra Parsteel mining" for this ship.
    f["translations/ship_buffs.json"] = Json::array({
        tr(7001, "ship_ability_desc", "Increases <b>Parsteel</b>  mining speed."),
        tr(7001, "ship_ability_shortdesc", "+{0:0%} Parsteel mining"),
        tr(7002, "ship_ability_desc", "Boosts shields."),
        tr(7002, "ship_ability_name", "Shielding"),
    });
    files.write(dirs.paths().CATALOG);
    // Written as plain text because the files map holds Json values, and a lone brace does not
    // parse.
    write_text(dirs.paths().CATALOG / "system" / "17.json", "{");

    // Starts from the paths in use and changes just the settings file, so that a test can write
    // its own settings there.
    paths::Paths p = paths::get();
    p.SETTINGS_FILE = p.DATA / "settings.json";
    paths::use(p);
    write_account(GuideAccount{});
  }
  // Puts the static views back to their defaults, so that no officers or miner carry over into the
  // next test.
  ~GuideWorld() { guide_views() = GuideViews(); }

  // Rewrites Aster's system file with a Parsteel node of this size and drops the catalog, as a
  // catalog refresh does.
  void set_node(int64_t system, double parsteel) {
    // Changes the map in memory and nothing else; a test must call rewrite_catalog() afterwards
    // for the new size to count. Parsteel appears twice, and the tips are expected to quote the
    // bigger node: 150K, not the 90K listed last.
    files.files["system/" + std::to_string(system) + ".json"] = {
        {"id", system}, {"mines", {{{"resource", 1}, {"amount", parsteel}}, {{"resource", 2}, {"amount", 2000000}},
                                   {{"resource", 1}, {"amount", 90000}}}}};
  }
  void rewrite_catalog() {
    // Write first, then forget: the next data::catalog() has to load the new files.
    files.write(dirs.paths().CATALOG);
    data::forget_catalog();
  }

  void write_account(const GuideAccount& a) {
    // Every section exists even when the account has nothing in it, as research has by default.
    // The file is built from scratch each time, so a new account replaces the old one and is not
    // merged with it.
    Json records = {{"mission", Json::object()}, {"resource", Json::object()}, {"module", Json::object()},
                    {"research", Json::object()}, {"ship", Json::object()}};
    for (int64_t id : a.completed) records["mission"][std::to_string(id)] = {{"mid", id}};
    for (const auto& [rid, amount] : a.resources) records["resource"][std::to_string(rid)] = {{"rid", rid}, {"amount", amount}};
    for (const auto& [bid, lvl] : a.modules) records["module"][std::to_string(bid)] = {{"bid", bid}, {"level", lvl}};
    for (const auto& [rid, lvl] : a.research) records["research"][std::to_string(rid)] = {{"rid", rid}, {"level", lvl}};
    // Each ship gets its own psid, so hulls 700, 701, 700 become ships 9000, 9001 and 9002, and
    // the repeated hull is not lost under a shared key.
    for (size_t i = 0; i < a.hulls.size(); ++i)
      records["ship"][std::to_string(9000 + i)] = {{"psid", 9000 + i}, {"hull_id", a.hulls[i]}};
    Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"}, {"records", records},
                  {"other", {{"profile", {{"level", a.ops}}}}}};
    // updated_at is the same in each write, so it cannot tell two accounts apart. The first write
    // ends in one space, the second in two; JSON ignores trailing whitespace, so the content is
    // unaffected.
    write_text(dirs.paths().STATE_FILE, json::compact(state) + std::string(++writes_, ' '));
  }

  static Json task(int64_t type, std::vector<int64_t> next = {}, Json attributes = Json::object()) {
    return Json{{"type", type}, {"next_steps", next}, {"attributes", std::move(attributes)}};
  }

  // Declared before the files map, so the directories are set up first and taken down last.
  ModelDirs dirs;
  CatalogFiles files;

 private:
  static Json reward(int64_t rid, double amount) { return Json{{"type", 1}, {"resource_id", rid}, {"amount", amount}}; }
  static Json hostile(int64_t id, int64_t lvl, double strength, int64_t faction, std::vector<int64_t> systems,
                      std::vector<std::pair<int64_t, double>> drops, bool scout = false, bool outpost = false) {
    Json d = Json::array();
    // The minimum is 0 for each drop; the maximum alone decides whether it counts as one.
    for (const auto& [rid, max] : drops) d.push_back(Json{{"resource_id", rid}, {"min", 0}, {"max", max}});
    return Json{{"id", id},      {"level", lvl},         {"strength", strength}, {"faction", {{"id", faction}}},
                {"is_scout", scout}, {"is_outpost", outpost}, {"systems", systems},   {"resources", d}};
  }
  static Json req(const char* type, int64_t id, int64_t lvl) {
    return Json{{"requirement_type", type}, {"requirement_id", id}, {"requirement_level", lvl}};
  }
  static Json level(Json reqs, std::vector<std::pair<int64_t, double>> costs, double seconds) {
    Json c = Json::array();
    for (const auto& [rid, amount] : costs) c.push_back(Json{{"resource_id", rid}, {"amount", amount}});
    return Json{{"requirements", reqs}, {"costs", c}, {"research_time_in_seconds", seconds}};
  }
  void set_research(int64_t id, Json levels) {
    // Fills the map only, so the constructor calls it before files.write().
    files.files["research/" + std::to_string(id) + ".json"] = {{"id", id}, {"levels", std::move(levels)}};
  }

  int writes_ = 0;  // pads each write so the file's size changes too
};

}  // namespace quenlow::testing
