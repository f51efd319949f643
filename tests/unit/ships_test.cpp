// Warp range and the ships view over a small hand-made catalog (see ships_fixture.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/snapshot.h"
#include "ships_fixture.h"
#include "views/ships/ships.h"
#include "views/ships/warp.h"

namespace quenlow {
namespace {

using testing::ShipWorld;

// Compares psids as text, so "1" finds the number 1 and "2" the string "2". It reads the fixture's
// member, not the written file, and returns a copy. With no match it records a failure and returns
// an empty object, which lets the rest of the test run.
Json record_of(const ShipWorld& w, const std::string& psid) {
  for (const Json& s : w.ships)
    if (data::id_text(s["psid"]) == psid) return s;
  ADD_FAILURE() << "no ship " << psid;
  return Json::object();
}

// Keeps the order of the list, so comparing the ids also checks how the research is sorted.
std::vector<int64_t> research_ids(const Json& warp) {
  std::vector<int64_t> out;
  for (const Json& r : warp["research"]) out.push_back(r["rid"].get<int64_t>());
  return out;
}

// The value -1, a null and a missing faction all mean Neutral. A number the table doesn't know, or
// a value of another type, means Other: even the text "Federation" is not matched by name.
TEST(ShipFaction, ReadsNumbersObjectsAndTheUnknown) {
  const struct {
    Json summary;
    const char* want;
  } cases[] = {
      {{{"faction", testing::SHIP_FED}}, "Federation"},
      {{{"faction", {{"id", testing::SHIP_KARVAN}}}}, "Karvan"},
      {{{"faction", -1}}, "Neutral"},
      {{{"faction", {{"id", -1}}}}, "Neutral"},
      {Json::object(), "Neutral"},
      {{{"faction", nullptr}}, "Neutral"},
      {{{"faction", 12345}}, "Other"},
      {{{"faction", "Federation"}}, "Other"},
      {{{"faction", Json::array()}}, "Other"},
  };
  for (const auto& c : cases) EXPECT_EQ(data::ship_faction(c.summary), c.want) << c.summary;
}

// Numerals and registries keep their capitals, and runs of spaces or tabs become one space. A
// word's first letter stays as given, so "the CUTTER" becomes "the Cutter" and not "The Cutter".
TEST(ShipNiceName, KeepsRegistriesNumeralsAndFirstLetters) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"HARROW LANCE II", "Harrow Lance II"}, {"U.S.S. VIGIL", "U.S.S. Vigil"},  {"ISS  KESTREL\tIV", "ISS Kestrel IV"},
      {"uss vigil", "uss vigil"},             {"the CUTTER", "the Cutter"},       {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(warp::nice(c.name), c.want) << c.name;
}

TEST(ShipWarp, EngineResearchScopesAndTheNextTier) {
  ShipWorld w;
  // The snapshot is built from the files on disk, so write() has to come before take_snapshot().
  w.write();
  const auto snap = data::take_snapshot();

  // Its own tier's engine isn't fitted: the tier-2 engine counts. Federation research applies, the other
  // ship's does not; the longer name wins over the shorter one inside it; on duty, percentage and unmatched
  // research never count; the research file gives the values its summary lacks.
  const Json lance = warp::ship_warp(snap, record_of(w, "1"));
  EXPECT_EQ(lance["base"], 15);
  // Warp Coils at level 3 give 6, Federation Drives at level 1 give 5 and Filed Drive at level 1
  // gives 1: 6 + 5 + 1 = 12. Lance Tuning applies too but is at level 0 and adds nothing.
  EXPECT_EQ(lance["bonus"], 12);
  EXPECT_EQ(lance["total"], 27);
  // Largest gain from the next level first: 501 gains 10 - 5 = 5, 502 gains 3, 506 gains 2 - 1 =
  // 1, and 500 is at its maximum with 0.
  EXPECT_EQ(research_ids(lance), (std::vector<int64_t>{501, 502, 506, 500}));
  // The summary gives this research no max_level, so the max of 2 comes from its two values. The
  // account has no record of it, which reads as level 0.
  EXPECT_EQ(lance["research"][1], (Json{{"rid", 502}, {"name", "Lance Tuning"}, {"level", 0}, {"max", 2}, {"now", 0},
                                       {"next", 3}, {"gain", 3}, {"consumes", true}, {"scope", "ship"}}));
  EXPECT_EQ(lance["research"][3], (Json{{"rid", 500}, {"name", "Warp Coils"}, {"level", 3}, {"max", 3}, {"now", 6},
                                       {"next", nullptr}, {"gain", 0}, {"consumes", false}, {"scope", "all"}}));
  EXPECT_EQ(lance["research"][0]["scope"], "faction");
  // The gain is measured from the fitted engine: 30 - 15 = 15. Measuring from tier 3's own engine,
  // which isn't fitted, would give 10.
  EXPECT_EQ(lance["next_tier"], (Json{{"tier", 4}, {"warp", 30}, {"gain", 15}}));

  // Tier 2's engine is no better than tier 1's, so the next tier named is 3.
  const Json second = warp::ship_warp(snap, record_of(w, "2"));
  // 20 from the engine, then 6 + 1 from the research for all ships and 4 from the ship's own: 31.
  // Federation Drives are left out because this ship is Karvan.
  EXPECT_EQ(second["total"], 31);
  EXPECT_EQ(research_ids(second), (std::vector<int64_t>{506, 500, 503}));
  EXPECT_EQ(second["next_tier"], (Json{{"tier", 3}, {"warp", 26}, {"gain", 6}}));

  // No engine anywhere, or no ship file: base 0, research still counts, no next tier.
  for (const char* psid : {"3", "4"}) {
    const Json none = warp::ship_warp(snap, record_of(w, psid));
    EXPECT_EQ(none["base"], 0) << psid;
    // Only the research for all ships applies here: 6 + 1 = 7.
    EXPECT_EQ(none["total"], 7) << psid;
    EXPECT_TRUE(none["next_tier"].is_null()) << psid;
  }
}

TEST(ShipWarp, LongestRangeMinerAndRaiseTips) {
  ShipWorld w;
  w.write();
  const auto snap = data::take_snapshot();
  EXPECT_EQ(warp::best(snap), (Json{{"warp", 31}, {"ship", "Harrow Lance II"}, {"psid", "2"}}));
  // Only survey ships count for the miner, so the battleship's 31 is passed over.
  EXPECT_EQ(warp::miner(snap), (Json{{"warp", 27}, {"ship", "Harrow Lance"}}));
  // The tier comes first, then the two largest research gains; Filed Drive (+1) is left out.
  EXPECT_EQ(warp::raise_tip(snap, "1"),
            "tier it up to 4 (+15) or research Federation Drives (+5) or research Lance Tuning (+3, uses a Warp Particle)");
  // Warp Coils and Lance II Tuning are at their maximum, so a gain of 0 is not offered.
  EXPECT_EQ(warp::raise_tip(snap, "2"), "tier it up to 3 (+6) or research Filed Drive (+1)");
  EXPECT_EQ(warp::raise_tip(snap, "77"), "");

  // Ties go to the first ship; a ship whose range is 0 is never the longest.
  w.research.clear();
  // With no research the ranges are the bare engines: 0 for hull 12 and 20 for both ships of hull
  // 11.
  w.ships = {Json{{"psid", 5}, {"hull_id", 12}}, Json{{"psid", 6}, {"hull_id", 11}, {"components", Json::array({1101})}},
             Json{{"psid", 7}, {"hull_id", 11}, {"components", Json::array({1101})}}};
  w.write();
  const auto tie = data::take_snapshot();
  EXPECT_EQ(warp::best(tie)["psid"], "6");
  EXPECT_TRUE(warp::miner(tie).is_null());

  w.ships = {Json{{"psid", 5}, {"hull_id", 12}}};
  w.write();
  EXPECT_TRUE(warp::best(data::take_snapshot()).is_null());
  // With no longest ship to name there is no tip at all, which differs from an empty text.
  EXPECT_EQ(warp::mining_reach_tip(data::take_snapshot(), 20), std::nullopt);
}

TEST(ShipWarp, MiningReachTexts) {
  ShipWorld w;
  w.write();
  const auto snap = data::take_snapshot();
  // A need equal to the range counts as reached, as 27 shows. Past that the text falls back to any
  // ship that reaches the need, and at 40, beyond every ship, to advice on raising the longest
  // range.
  const struct {
    double need;
    const char* want;
  } cases[] = {
      {20, "This mission needs warp 20. Survey ships that reach it: Harrow Lance (warp 27)."},
      {27, "This mission needs warp 27. Survey ships that reach it: Harrow Lance (warp 27)."},
      {30, "This mission needs warp 30 and your survey ships reach warp 27 at most (Harrow Lance). Any ship can mine, "
           "just more slowly, so send Harrow Lance II (warp 31)."},
      {40, "This mission needs warp 40 and none of your ships reach it yet; your longest range is Harrow Lance II "
           "(warp 31). To raise it: tier it up to 3 (+6) or research Filed Drive (+1)."},
  };
  for (const auto& c : cases) EXPECT_EQ(warp::mining_reach_tip(snap, c.need), c.want) << c.need;

  // Two survey ships of 27 and 42: a need of 40 names only the one that reaches it. Without survey ships,
  // the battleship is sent.
  w.ships.push_back(Json{{"psid", 8}, {"hull_id", 10}, {"tier", 4}, {"components", Json::array({401})}});
  // The new ship's engine 401 gives 30, and the same research bonus of 12 makes 42.
  w.write();
  EXPECT_EQ(warp::mining_reach_tip(data::take_snapshot(), 40),
            "This mission needs warp 40. Survey ships that reach it: Harrow Lance (warp 42).");
  // record_of's copy is made before the assignment drops the old list, so picking from the list
  // being replaced works.
  w.ships = {record_of(w, "2")};
  w.write();
  EXPECT_EQ(warp::mining_reach_tip(data::take_snapshot(), 30),
            "This mission needs warp 30 and you have no survey ship. Any ship can mine, just more slowly, so send "
            "Harrow Lance II (warp 31).");
}

TEST(ShipsView, OwnedRowsNextTiersAndCounts) {
  ShipWorld w;
  w.write();
  const Json view = data::detail::build_ships(data::take_snapshot());
  std::vector<std::string> order;
  for (const Json& r : view["owned"]) order.push_back(r["psid"].get<std::string>());
  // Hulls 12 and 99 have no grade and so come last; tier 2 puts psid 3 ahead of psid 4, which has
  // no tier.
  EXPECT_EQ(order, (std::vector<std::string>{"2", "1", "3", "4"}));  // grade, then tier

  const Json& lance = view["owned"][1];
  EXPECT_EQ(lance["name"], "HARROW LANCE");
  EXPECT_EQ(lance["type"], "Survey");
  EXPECT_EQ(lance["faction"], "Federation");
  EXPECT_EQ(lance["max_tier"], 4);
  EXPECT_EQ(lance["max_level"], 20);
  EXPECT_EQ(lance["level_pct"], 0.5);
  EXPECT_TRUE(lance["battle"].is_null());
  EXPECT_FALSE(lance.contains("refits"));
  EXPECT_EQ(lance["warp"]["total"], 27);
  const Json& next = lance["next"];
  EXPECT_EQ(next["tier"], 4);
  EXPECT_EQ(next["parts_done"], 1);  // the shield is fitted; the armor costs nothing and isn't counted
  EXPECT_EQ(next["parts_total"], 2);
  EXPECT_EQ(next["ready"], false);
  // Only parts still to be fitted are summed. Engine 401 costs 100 Parsteel and 50 Tritanium; the
  // fitted shield's 200 Parsteel is left out.
  ASSERT_EQ(next["costs"].size(), 2u);
  EXPECT_EQ(next["costs"][0]["name"], "Tritanium");  // the short cost first
  EXPECT_EQ(next["costs"][0]["need"], 50);
  EXPECT_EQ(next["costs"][0]["have"], 10);
  ASSERT_TRUE(next["costs"][0].contains("how"));
  // The help may be null, so its text is checked only when there is one; rfind from position 0
  // tests the start of the string.
  if (next["costs"][0]["how"].is_string()) EXPECT_NE(next["costs"][0]["how"].get<std::string>().rfind("You have", 0), 0u);
  // Comparing the whole object also shows that a covered cost carries no "how".
  EXPECT_EQ(next["costs"][1], (Json{{"name", "Parsteel"}, {"need", 100}, {"have", 1000}}));

  const Json& second = view["owned"][0];
  EXPECT_EQ(second["faction"], "Karvan");
  EXPECT_EQ(second["max_tier"], 3);  // from its file's tiers
  // Part 1201 is already fitted, so nothing is left to pay and the tier is ready.
  EXPECT_EQ(second["next"], (Json{{"tier", 2}, {"parts_done", 1}, {"parts_total", 1}, {"costs", Json::array()}, {"ready", true}}));

  const Json& unknown = view["owned"][3];
  EXPECT_EQ(unknown["name"], "Ship 99");
  EXPECT_EQ(unknown["type"], "?");
  EXPECT_EQ(unknown["faction"], "Neutral");
  EXPECT_TRUE(unknown["next"].is_null());
  EXPECT_TRUE(view["owned"][2]["next"].is_null());  // at its top tier

  EXPECT_EQ(view["tier_ready"], 1);
  // Both rows without a next tier count: the Vigil at its top tier and the hull the catalog lacks.
  EXPECT_EQ(view["maxed"], 2);
  EXPECT_EQ(view["best_warp"], (Json{{"warp", 31}, {"ship", "Harrow Lance Ii"}}));
}

TEST(ShipsView, CatalogShipsByState) {
  ShipWorld w;
  w.write();
  const Json view = data::detail::build_ships(data::take_snapshot());
  std::vector<int64_t> order;
  for (const Json& r : view["unowned"]) order.push_back(r["hull_id"].get<int64_t>());
  // Grouped by state, nearest to being built first, which is why 15 comes before 13.
  EXPECT_EQ(order, (std::vector<int64_t>{14, 15, 13}));  // owned hulls left out
  EXPECT_EQ(view["counts"], (Json{{"blueprints_only", 1}, {"needs_resources", 1}, {"needs_buildings", 1}}));

  const Json& hauler = view["unowned"][0];  // an alliance requirement the account can't be checked against
  EXPECT_EQ(hauler["state"], "blueprints_only");
  // A requirement that can't be checked is neither met nor unmet, and it doesn't hold the ship
  // back from blueprints_only.
  EXPECT_TRUE(hauler["requirements"][0]["met"].is_null());
  // The price comes from the hull's own file; the account has no Latinum record, which reads as 0.
  EXPECT_EQ(hauler["store"], (Json{{"currency", "Latinum"}, {"per_blueprint", 25}, {"have", 0}}));
  EXPECT_EQ(hauler["blueprints_needed"], 20);
  EXPECT_EQ(hauler["build_cost"], Json::array({Json{{"name", "Parsteel"}, {"need", 100}, {"have", 1000}}}));

  const Json& cutter = view["unowned"][2];  // short of buildings and of resources: buildings win
  EXPECT_EQ(cutter["state"], "needs_buildings");
  EXPECT_EQ(cutter["faction"], "Other");
  EXPECT_EQ(cutter["requirements"][0]["name"], "Academy");
  EXPECT_EQ(cutter["requirements"][0]["met"], false);
  EXPECT_TRUE(cutter["store"].is_null());
  // Hull 15 has neither a max_tier in the summary nor a file with tiers to count, so its top tier
  // stays null.
  EXPECT_EQ(view["unowned"][1]["max_tier"], nullptr);
}

TEST(ShipsView, OddRecordsAndFilesGivePlainRows) {
  ShipWorld w;
  w.ships = {
      Json{{"psid", 1}, {"hull_id", 10}, {"tier", "three"}, {"components", "none"}},
      Json{{"hull_id", "11"}},
      Json{{"psid", Json::object()}, {"hull_id", nullptr}},
      Json{{"psid", 9}, {"hull_id", 10}, {"tier", 9}, {"level", 99}},
  };
  w.files.files["ship/11.json"] = {{"id", 11}, {"tiers", "none"}};
  w.files.files["ship/12.json"] = Json::array();  // not an object: no file for that hull
  w.write();
  const Json view = data::detail::build_ships(data::take_snapshot());
  ASSERT_EQ(view["owned"].size(), 4u);
  // Each odd record still gets a row, with a text psid even where the record has none or holds an
  // object.
  for (const Json& row : view["owned"]) {
    EXPECT_TRUE(row["psid"].is_string()) << row;
    EXPECT_TRUE(row["warp"].is_object()) << row;
  }
  // Cached: the same object until the account changes.
  const auto first = data::ships(data::take_snapshot());
  EXPECT_EQ(data::ships(data::take_snapshot()), first);
  // The ships are unchanged; the file only grows by one padding space and the loaded catalog is
  // dropped. That must be enough to give a new object.
  w.write();
  EXPECT_NE(data::ships(data::take_snapshot()), first);
}

}  // namespace
}  // namespace quenlow
