// A small hand-made catalog and account for the ships and warp range tests.
//
// Resources 1 Parsteel, 2 Tritanium, 3 Latinum. Ships (hull: name, type, faction, grade, tiers):
//   10 "HARROW LANCE"      Survey, Federation, grade 2, max tier 4; warp engines 10, 15, 20, 30 (tiers 1-4);
//                          tier 4 also has 402 (no cost) and 403 (Parsteel 200)
//   11 "Harrow Lance II"   Battleship, Karvan (as an object), grade 3; engines 20, 20, 26; tier 2's part 1201
//   12 "U.S.S. Vigil"      Interceptor, faction -1, no grade, max tier 2; no engine at all
//   13 "The Cutter"        Explorer, faction 12345, grade 4: needs Academy (8) at 5 and 5,000 Tritanium
//   14 "Quarry Hauler"     Survey, Federation, grade 1: an alliance requirement only, blueprints for 25 Latinum
//   15 "Dray"              Interceptor, faction "text", grade 1: 500 Tritanium
// Warp research (research id: description, values):
//   500 Warp Coils        all ships, 2/4/6
//   501 Federation Drives all Federation ships, 5/10
//   502 Lance Tuning      the Harrow Lance, 3/6, consumes a Warp Particle
//   503 Lance II Tuning   the Harrow Lance II, 4 (max 1)
//   504 Duty Drive        all ships while on duty (never counted)
//   505 Percent Drive     all ships, a percentage (never counted)
//   506 Filed Drive       all ships; values only in its own file, 1/2
//   507 Zephyr Tuning     names no catalog ship (never counted)
// Default account: research 500 at 3, 501 at 1, 503 at 1, 506 at 1; Parsteel 1,000, Tritanium 10;
// Academy at 3; ships (psid: hull, tier, fitted parts):
//   1: 10, tier 3, 101 102 201 202 302 403 (its own tier's engine 301 is not fitted) -> 15 + 12 = 27
//   "2": 11, tier 1, 1101 1201                                                       -> 20 + 11 = 31
//   3: 12, tier 2                                                                     -> 0 + 7 = 7
//   4: 99, a hull the catalog lacks                                                   -> 0 + 7 = 7
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/catalog.h"
#include "model_fixture.h"
#include "util/json.h"

namespace quenlow::testing {

inline constexpr int64_t SHIP_FED = 2064723306, SHIP_KARVAN = 4153667145;

class ShipWorld {
 public:
  std::map<int64_t, int64_t> research = {{500, 3}, {501, 1}, {503, 1}, {506, 1}};
  std::map<int64_t, double> resources = {{1, 1000}, {2, 10}};
  std::vector<Json> ships = {
      Json{{"psid", 1}, {"hull_id", 10}, {"tier", 3}, {"level", 12}, {"level_percentage", 0.5},
           {"components", Json::array({101, 102, 201, 202, 302, 403, 0, -4})}},
      Json{{"psid", "2"}, {"hull_id", 11}, {"tier", 1}, {"level", 3}, {"components", Json::array({1101, 1201})}},
      Json{{"psid", 3}, {"hull_id", 12}, {"tier", 2}},
      Json{{"psid", 4}, {"hull_id", 99}},
  };

  ShipWorld() {
    auto& f = files.files;
    f["summary/resource.json"] = Json::array(
        {Json{{"id", 1}, {"loca_id", 101}}, Json{{"id", 2}, {"loca_id", 102}}, Json{{"id", 3}, {"loca_id", 103}}});
    f["translations/materials.json"] =
        Json::array({tr(101, "resource_name", "Parsteel"), tr(102, "resource_name", "Tritanium"),
                     tr(103, "resource_name", "Latinum")});
    f["summary/building.json"] = Json::array({Json{{"id", 8}}});
    f["translations/starbase_modules.json"] = Json::array({tr(8, "starbase_module_name", "Academy")});

    auto cost = [](int64_t rid, double amount) { return Json::array({Json{{"resource_id", rid}, {"amount", amount}}}); };
    auto part = [](int64_t id, const char* tag, Json build_cost, Json distance = nullptr) {
      Json data = {{"tag", tag}};
      if (!distance.is_null()) data["distance"] = distance;
      return Json{{"id", id}, {"build_cost", std::move(build_cost)}, {"data", std::move(data)}};
    };
    auto tier = [](int64_t n, std::vector<Json> parts) { return Json{{"tier", n}, {"components", parts}}; };

    f["summary/ship.json"] = Json::array({
        Json{{"id", 10}, {"loca_id", 210}, {"art_id", 7}, {"grade", 2}, {"rarity", 3}, {"hull_type", 1},
             {"faction", SHIP_FED}, {"max_tier", 4}, {"max_level", 20}},
        Json{{"id", 11}, {"loca_id", 211}, {"grade", 3}, {"rarity", 4}, {"hull_type", 3},
             {"faction", {{"id", SHIP_KARVAN}}}},
        Json{{"id", 12}, {"loca_id", 212}, {"hull_type", 0}, {"faction", -1}, {"max_tier", 2}},
        Json{{"id", 13}, {"loca_id", 213}, {"grade", 4}, {"hull_type", 2}, {"faction", 12345}, {"max_tier", 5},
             {"build_requirements", Json::array({Json{{"requirement_type", "BuildingLevel"}, {"requirement_id", 8},
                                                      {"requirement_level", 5}}})},
             {"blueprints_required", 80}, {"build_cost", cost(2, 5000)}},
        Json{{"id", 14}, {"loca_id", 214}, {"grade", 1}, {"hull_type", 1}, {"faction", SHIP_FED},
             {"build_requirements", Json::array({Json{{"requirement_type", "AllianceLevel"}, {"requirement_id", 0},
                                                      {"requirement_level", 3}}})},
             {"blueprints_required", 20}, {"build_cost", cost(1, 100)}},
        Json{{"id", 15}, {"loca_id", 215}, {"grade", 1}, {"hull_type", 0}, {"faction", "text"},
             {"build_cost", cost(2, 500)}},
    });
    f["translations/ships.json"] = Json::array(
        {tr(210, "ship_name", "HARROW LANCE"), tr(211, "ship_name", "Harrow Lance II"), tr(212, "ship_name", "U.S.S. Vigil"),
         tr(213, "ship_name", "The Cutter"), tr(214, "ship_name", "Quarry Hauler"), tr(215, "ship_name", "Dray")});
    f["ship/10.json"] = {{"id", 10}, {"hull_type", 1},
                         {"tiers", Json::array({tier(1, {part(101, "Warp", cost(1, 5), 10), part(102, "Armor", cost(1, 5))}),
                                                tier(2, {part(201, "Warp", cost(1, 5), 15), part(202, "Armor", cost(1, 5))}),
                                                tier(3, {part(301, "Warp", cost(1, 5), 20), part(302, "Armor", cost(1, 5))}),
                                                tier(4, {part(401, "Warp", Json::array({Json{{"resource_id", 1}, {"amount", 100}},
                                                                                        Json{{"resource_id", 2}, {"amount", 50}}}),
                                                              30),
                                                         part(402, "Armor", Json::array()), part(403, "Shield", cost(1, 200))})})}};
    f["ship/11.json"] = {{"id", 11}, {"hull_type", 3},
                         {"tiers", Json::array({tier(1, {part(1101, "Warp", cost(1, 5), 20)}),
                                                tier(2, {part(1201, "Warp", cost(1, 10), 20)}),
                                                tier(3, {part(1301, "Warp", cost(1, 10), 26)})})}};
    f["ship/12.json"] = {{"id", 12}, {"hull_type", 0},
                         {"tiers", Json::array({tier(1, {part(121, "Armor", cost(1, 5))}), tier(2, {part(122, "Armor", cost(1, 5))})})}};
    f["ship/14.json"] = {{"id", 14}, {"blueprint_costs", Json::array({Json{{"cost", {{"resource_id", 3}, {"amount", 25}}}}})}};

    struct R {
      int64_t id;
      std::string name, desc;
      std::vector<double> values;
      Json max;
      bool percent = false;
    };
    const std::vector<R> rs = {
        {500, "Warp Coils", "Increases the warp range of all ships by {0}.", {2, 4, 6}, 3},
        {501, "Federation Drives", "Increases the Warp Range of all Federation ships by {0}.", {5, 10}, 2},
        {502, "Lance Tuning", "  Increases the warp range of the Harrow Lance by {0}. Consumes a Warp Particle.  ", {3, 6}, nullptr},
        {503, "Lance II Tuning", "Increases the warp range of the Harrow Lance II by {0}.", {4}, 1},
        {504, "Duty Drive", "While the captain is on duty, increases the warp range of all ships by {0}.", {9}, 1},
        {505, "Percent Drive", "Increases the warp range of all ships by {0}.", {0.1}, 1, true},
        {506, "Filed Drive", "Increases the warp range of all ships by {0}.", {}, 2},
        {507, "Zephyr Tuning", "Increases the warp range of the Zephyr by {0}.", {7}, 1},
    };
    Json summary = Json::array(), texts = Json::array();
    for (const R& r : rs) {
      Json values = Json::array();
      for (double v : r.values) values.push_back(Json{{"value", v}});
      Json item = {{"id", r.id}, {"loca_id", r.id + 1000},
                   {"buffs", Json::array({Json{{"values", values}, {"value_is_percentage", r.percent}}})}};
      if (!r.max.is_null()) item["max_level"] = r.max;
      summary.push_back(std::move(item));
      texts.push_back(tr(r.id + 1000, "research_project_name", r.name));
      texts.push_back(tr(r.id + 1000, "research_project_description", r.desc));
    }
    f["summary/research.json"] = summary;
    f["translations/research.json"] = texts;
    f["research/506.json"] = {{"id", 506},
                              {"buffs", Json::array({Json{{"values", Json::array({Json{{"value", 1}}, Json{{"value", 2}}})},
                                                          {"value_is_percentage", false}}})}};
  }

  // Writes the catalog and the account as the members say.
  void write(Json extra_records = Json::object()) {
    files.write(dirs.paths().CATALOG);
    data::forget_catalog();
    Json records = {{"ship", Json::object()}, {"research", Json::object()}, {"resource", Json::object()},
                    {"module", {{"8", {{"bid", 8}, {"level", 3}}}}}};
    for (size_t i = 0; i < ships.size(); ++i) records["ship"][std::to_string(i)] = ships[i];
    for (const auto& [rid, level] : research) records["research"][std::to_string(rid)] = {{"rid", rid}, {"level", level}};
    for (const auto& [rid, amount] : resources) records["resource"][std::to_string(rid)] = {{"rid", rid}, {"amount", amount}};
    for (auto& [type, list] : extra_records.items()) records[type] = list;
    const Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"}, {"records", records},
                        {"other", {{"profile", {{"level", 20}}}}}};
    write_text(dirs.paths().STATE_FILE, json::compact(state) + std::string(++writes_, ' '));
  }

  ModelDirs dirs;
  CatalogFiles files;

 private:
  int writes_ = 0;  // pads each write so the file's size changes too
};

}  // namespace quenlow::testing
