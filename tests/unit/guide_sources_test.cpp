// Resource sources and resource help: the order of the tips, conversions, mining reach, tokens,
// hostile drops, missions and the fallbacks.
#include <gtest/gtest.h>

#include "guide_fixture.h"
#include "views/guide/guide.h"
#include "views/guide/guide_internal.h"

namespace quenlow {
namespace {

using testing::GuideAccount;
using testing::GuideWorld;

// Checks the exact wording and order of the tips that tell a player where to get a resource. Each
// test sets up a GuideWorld, changes the account, officers or miner, and then reads the lines
// through tips() or sources(), which build a new context on every call. The constants hold lines
// that several tests share, worked out from the fixture's systems, hostiles and missions, so a
// change to those has to be carried over here.
const std::string kParsteelMines =
    "Mine it at Aster (lvl 5), 150K node, Brill (lvl 8), 50K node, Gale (lvl 7) (Federation/Karvan space) \u2014 4 "
    "systems have it in total.";
// Only hostile 500 appears. 501 lists Parsteel too, but with a maximum of 0.
const std::string kParsteelDrops = "Hostiles drop it: level 6 Federation hostiles in Aster (lvl 5), Ember (lvl 9).";
const std::string kParsteelMissions = "Missions that reward it (not done yet): Gather (lvl 12).";
const std::string kCounter = "This is a progress counter: it goes up as you do what the step describes.";
const std::string kNotMined =
    "Not mined or dropped by hostiles; it usually comes from events, the store, or earlier missions in this chain.";

Json tips(int64_t rid, std::optional<double> need = std::nullopt) { return guide::resource_help(testing::make_ctx(), rid, need)["tips"]; }
// Returns the lines of resource_sources as a Json array, so that both helpers compare against the
// same kind of value.
Json sources(int64_t rid, std::optional<double> need = std::nullopt) {
  Json out = Json::array();
  for (auto& line : guide::resource_sources(testing::make_ctx(), rid, need, 0)) out.push_back(line);
  return out;
}

// A null text becomes a null ability, not an object with empty text. Rank 0 means the officer is
// not owned.
Json officer(const std::string& name, int rank, Json captain, Json ability, Json below) {
  auto ab = [](const Json& text) { return text.is_null() ? Json() : Json{{"name", ""}, {"text", text}}; };
  return Json{{"name", name},        {"rank", rank},          {"owned", rank >= 1},
              {"captain", ab(captain)}, {"ability", ab(ability)}, {"below_decks", ab(below)}};
}

void use_officers(Json rows) { testing::guide_views().officers = Json{{"officers", rows}, {"suggestions", Json::object()}}; }

void use_miner(Json miner) { testing::guide_views().miner = std::move(miner); }

TEST(GuideSources, TipsInOrderOwnLinesFirst) {
  GuideWorld world;
  GuideAccount account;
  // Hull 700 is owned twice but named once in the tip. 701 has no ship file and so no abilities to
  // match.
  account.hulls = {700, 701, 700};
  world.write_account(account);
  // Two of Ona's texts mention Parsteel, yet she gets one line, for the officer ability. The other
  // officer matches as well but is not owned.
  use_officers({officer("Ona", 3, "Increases damage", "Increases Parsteel mining by 10%", "More parsteel cargo"),
                officer("Unowned", 0, "Parsteel", nullptr, nullptr)});
  EXPECT_EQ(tips(1, 500),
            Json({"You have 100 of 500 Parsteel; you need 400 more.", kParsteelMines,
                  "Best things you own for this: Ship: U.S.S. Miner (Extra Parsteel mining) \u00b7 Officer: Ona (rank "
                  "3, as officer) \u2014 Increases Parsteel mining by 10%",
                  kParsteelDrops, kParsteelMissions}));
  EXPECT_EQ(tips(1, 50)[0], "You already have 100 Parsteel \u2014 enough for this step.");
  EXPECT_EQ(tips(1)[0], kParsteelMines);  // no need: no line of the account's own
}

TEST(GuideSources, BoostersMatchTheKeywordAndStopAtSix) {
  GuideWorld world;
  Json rows = Json::array({officer("Rho", 1, nullptr, "raw ore mining +5%", nullptr),
                           officer("Rawl", 2, "Raw materials", nullptr, nullptr)});
  // Together with Rho nine officers match, so the limit of six really cuts the list.
  for (int i = 0; i < 8; ++i) rows.push_back(officer("Miner " + std::to_string(i), 1, nullptr, nullptr, "Raw Ore cargo"));
  use_officers(rows);
  const guide::GuideContext ctx = testing::make_ctx();
  const auto lines = ctx.owned_boosters("Raw Ore");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Officer: Rho (rank 1, as officer) \u2014 raw ore mining +5%");
  EXPECT_EQ(lines[1], "Officer: Miner 0 (rank 1, as below decks) \u2014 Raw Ore cargo");
  // A resource named "Raw ..." looks for its whole name, not for "Raw".
  const Json t = tips(11);
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[1].get<std::string>().find("Rawl"), std::string::npos);
}

TEST(GuideSources, MinerReach) {
  GuideWorld world;
  // Without a survey ship every system at or below Ops with nodes counts, whatever its warp.
  EXPECT_EQ(sources(1)[0], kParsteelMines);
  // Warp 20 reaches Aster (10) but not Brill (25), Gale (30) or Cato (40). All four still count in
  // the total.
  use_miner({{"warp", 20}, {"ship", "Survey One"}});
  EXPECT_EQ(sources(1)[0],
            "Mine it at Aster (lvl 5), 150K node (Federation space); within your miners' warp 20 (Survey One) \u2014 4 "
            "systems have it in total.");
  use_miner({{"warp", 5}, {"ship", "Survey One"}});
  EXPECT_EQ(sources(1)[0],
            "None of the 4 systems with it are within your miners' range (warp 5, Survey One); the closest needs warp 10.");
  use_miner(nullptr);
  GuideAccount low;
  // With no survey ship, reach goes by system level against Ops, and the lowest system with
  // Parsteel is level 5.
  low.ops = 1;
  world.write_account(low);
  EXPECT_EQ(sources(1)[0],
            "None of the 4 systems with it are within your miners' range (you have no survey ship); the closest needs "
            "warp 10.");
  // Unknown node sizes (a missing and a broken system file) sort last, by warp.
  EXPECT_EQ(sources(2)[0], "None of the 3 systems with it are within your miners' range (you have no survey ship); "
                           "the closest needs warp 10.");
  world.write_account(GuideAccount{});
  // The total is not mentioned here, since the line already names all three systems.
  EXPECT_EQ(sources(2)[0], "Mine it at Aster (lvl 5), 2M node, Hale (lvl 4), Gale (lvl 7) (Federation space).");
}

TEST(GuideSources, MiningCantCoverAGapAboveFiftyNodes) {
  GuideWorld world;
  const std::string cant =
      "Mining can't realistically cover this: you're 10M short and the biggest node your miners reach holds 150K. "
      "Look to event rewards, event and faction stores, and your station's generators.";
  // The need is 100 above 10M because the account holds 100. 10M / 150K is about 67 nodes, over
  // the limit of fifty; with a 250K node it is 40, and the normal mining line returns.
  EXPECT_EQ(tips(1, 10000100)[1], cant);
  world.set_node(10, 250000);
  world.rewrite_catalog();
  const Json t = tips(1, 10000100);
  EXPECT_EQ(t[1].get<std::string>().rfind("Mine it at Aster (lvl 5), 250K node,", 0), 0u) << t.dump();
}

TEST(GuideSources, TokensCoverAGap) {
  GuideWorld world;
  const struct {
    double pieces;
    double gap;
    std::string first_mining_line;
  } cases[] = {
      {3, 3e6, "You hold 3M more in unopened Dilithium tokens: enough. Open them from your inventory."},
      {3, 3e6 + 1, "Mine it at Aster (lvl 5), 2M node, Hale (lvl 4), Gale (lvl 7) (Federation space)."},
      {3, 200e6,
       "Mining can't realistically cover this: you're 200M short (197M after opening your 3M in Dilithium tokens) and "
       "the biggest node your miners reach holds 2M. Look to event rewards, event and faction stores, and your "
       "station's generators."},
      {16130, 10e9, "You hold 16.1B more in unopened Dilithium tokens: enough. Open them from your inventory."},
      {0, 1e6, "Mine it at Aster (lvl 5), 2M node, Hale (lvl 4), Gale (lvl 7) (Federation space)."},
  };
  for (const auto& c : cases) {
    GuideAccount a;
    a.resources[3] = c.pieces;
    world.write_account(a);
    // The first tip is the line on what the account holds, so the mining or token line is the
    // second.
    const Json t = tips(2, 5e6 + c.gap);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[1], c.first_mining_line) << c.pieces << " " << c.gap;
    EXPECT_DOUBLE_EQ(guide::token_value(testing::make_ctx(), 2), c.pieces * 1e6);
  }
}

TEST(GuideSources, AugmentCreditsComeFromItsInputs) {
  GuideWorld world;
  GuideAccount a;
  a.resources[4] = 10;
  a.resources[5] = 1234;
  world.write_account(a);
  use_officers({officer("Rix", 1, nullptr, nullptr, "Corrupted Data mining +5%")});
  // Augment Credits cannot be mined, so the holdings, the mining line and the boosters shown are
  // those of Corrupted Data. Decoded Data is an input as well, but it is neither held nor mined
  // and adds no line.
  EXPECT_EQ(tips(4, 500),
            Json({"You have 10 of 500 Augment Credits; you need 490 more.",
                  std::string(guide::CONVERSIONS.find("Augment Credits")->how), "You have 1,234 Corrupted Data.",
                  "Corrupted Data: Mine it at Dusk (lvl 6), 300 node (Augmented space).",
                  "Best things you own for this: Officer: Rix (rank 1, as below decks) \u2014 Corrupted Data mining +5%"}));
}

TEST(GuideSources, DropsMissionsAndFallbacks) {
  GuideWorld world;
  GuideAccount a;
  // Of the resources tested below, only this one has a record in the account, so only it can start
  // with a "You have" line.
  a.resources[10] = 2;
  world.write_account(a);
  const struct {
    int64_t rid;
    std::optional<double> need;
    Json expected;
  } cases[] = {
      {12, 9, {"Hostiles drop it: level 12 hostiles in Cato (lvl 30)."}},  // unknown faction left out
      {13, 9, {"Hostiles drop it: level 40 Federation hostiles."}},        // all droppers above Ops + 2
      {9, 9, {"Missions that reward it (not done yet): Helper (lvl 1), Gather (lvl 12)."}},
      {8, 9, {"The game says: Collected from anomalies in space."}},
      {7, 9, {kCounter}},                                        // no record
      {10, std::nullopt, {kCounter}},                            // no need
      {10, 5, {"You have 2 of 5 Faction Rep; you need 3 more."}},  // the "Not mined" line is left out
      {6, 1, {kCounter}},
  };
  // EXPECT and not ASSERT, so one wrong resource does not hide the others; the id in the message
  // tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(tips(c.rid, c.need), c.expected) << c.rid;
  // Step help keeps the line that resource help leaves out.
  EXPECT_EQ(sources(10, 5), Json({"You have 2 of 5 Faction Rep; you need 3 more.", kNotMined}));
}

TEST(GuideSources, ResearchSourcedResourceCarriesItsPath) {
  GuideWorld world;
  Json help = guide::resource_help(testing::make_ctx(), 7, 1);
  EXPECT_EQ(help["note"], std::string(guide::RESOURCE_RESEARCH.find("Ascend Key")->note));
  EXPECT_EQ(help["source"], std::string(data::DEFAULT_PATCH_NOTES_URL));
  EXPECT_EQ(help["path"]["target"], "Rapid Ascension");
  ASSERT_EQ(help["path"]["steps"].size(), 2u);
  EXPECT_EQ(help["path"]["steps"][0]["name"], "Ascension Basics");
  // The path needs 500 Parsteel against 100 held, so there is a first shortfall to look at.
  EXPECT_FALSE(help["path"]["short"][0].contains("how"));  // no help asked on this path

  // Written after the first call, so the next one shows that the setting overrides the default
  // address.
  testing::write_text(world.dirs.paths().SETTINGS_FILE, R"({"patch_notes_url": "https://example.test/notes"})");
  EXPECT_EQ(guide::resource_help(testing::make_ctx(), 7, 1)["source"], "https://example.test/notes");
  EXPECT_FALSE(guide::resource_help(testing::make_ctx(), 1, 1).contains("note"));
}

TEST(GuideSources, TablesBuiltOncePerCatalog) {
  GuideWorld world;
  const auto first = guide::tables(*data::catalog());
  // Compares the pointers and not the contents: the same catalog must give back the very same
  // tables.
  EXPECT_EQ(guide::tables(*data::catalog()), first);
  // Gale (16) is included although it has no system file, so this list comes from the summary.
  EXPECT_EQ(first->mines.at(1), (std::vector<int64_t>{10, 11, 12, 16}));
  EXPECT_EQ(first->drops.at(1).size(), 1u);  // a max of 0 is no drop
  // The files are unchanged, but the catalog is loaded anew, and that alone must lead to new
  // tables.
  world.rewrite_catalog();
  EXPECT_NE(guide::tables(*data::catalog()), first);
}

}  // namespace
}  // namespace quenlow
