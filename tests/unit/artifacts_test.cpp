// The artifact view over a small hand-made catalog: entries, order, totals, gallery, currencies, mastery, the
// upgrades for power, the token plan, the single-artifact answer, power_from, the alert lines and the watcher.
//
// Resources: 1 Parsteel; shards 10 Quantum Shard (Rare), 11 Ember Shard and 12 Vigil Shard (Uncommon);
// 20 Artifact Dust, 21 Temporal Dust, 30 an Uncommon choice token, 31 restoration chests, 32 and 33 gallery
// upgrade material (both with the same code: the later one is the currency).
// Artifacts (artifact tree; levels: costs, power):
//   100 Quantum Lens    Ops 10, 3 levels (10 Shards x5 / x10 / x20 + 5 Dust), power 10/20/30, buff 1%/2%/3%;
//                       its level 1 also names Operations 12, which the view's own Operations entry replaces
//   101 Ember Coil      Ops 5, 2 levels (11 Shards x3 / x6), power 5/10; 12-level
//   102 Vigil Mastery   2 levels: "Artifacts at level 2+" x2; then "at level 3+" x1 and Gallery 2
//   103 #Hidden         unreleased
//   104 Temporal Relic  Ops 30, one level of Temporal Dust x4
//   105 (no file)       counts in the tallies only
//   106 other tree
// Account: Ops 20; 100 at 1, 101 at 5 (above its 2 levels), 105 at 3, 106 at 9; 15 Quantum Shards, 1 Dust;
// Gallery at 1 (its level 2: 10 of resource 32, Operations 15, 60 s).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/snapshot.h"
#include "model_fixture.h"
#include "views/artifacts/artifacts.h"
#include "views/overview/overview.h"
#include "watcher/feed.h"
#include "watcher/watcher.h"

namespace quenlow {
namespace {

using testing::tr;

constexpr int64_t TREE = data::ARTIFACT_TREE;

Json cost(int64_t rid, double amount) { return Json{{"resource_id", rid}, {"amount", amount}}; }
// Without requirements the level still gets an empty list. The power is what this level adds, not
// a running total.
Json level(std::vector<Json> costs, double power, std::vector<Json> reqs = {}) {
  return Json{{"costs", costs}, {"strength_increase", power}, {"requirements", reqs}};
}
// What the numbers mean depends on the type. For "BuildingLevel" they are the building and the
// level it needs. For "ArtifactLevel" the id is the lowest level that counts and the level is how
// many artifacts must have reached it, so (3, 1) reads "Artifacts at level 3+" x1.
Json requirement(const char* type, int64_t id, int64_t level) {
  return Json{{"requirement_type", type}, {"requirement_id", id}, {"requirement_level", level}};
}

class ArtifactWorld {
 public:
  // The account's side of the world. Tests change these three members freely, but the change
  // reaches the code under test only through write() or write_state(), or directly through
  // state().
  std::map<int64_t, int64_t> research = {{100, 1}, {101, 5}, {105, 3}, {106, 9}};
  std::map<int64_t, double> resources = {{10, 15}, {20, 1}};
  int64_t gallery = 1;

  // Builds the catalog in memory only; nothing is on disk until write() is called.
  ArtifactWorld() {
    auto& f = files.files;
    struct Res {
      int64_t id;
      const char* name;
      const char* code;
      // Json and not a number, so that null can stand for a resource without a rarity, which the
      // view shows as "?".
      Json rarity;
    };
    const std::vector<Res> rs = {{1, "Parsteel", "Resource_Parsteel", nullptr},
                                 {10, "Quantum Shard", "Resource_Shard_QL", 3},
                                 {11, "Ember Shard", "Resource_Shard_EC", 2},
                                 {12, "Vigil Shard", "Resource_Shard_VM", 2},
                                 {20, "Artifact Dust", "Resource_Artifact_Dust", nullptr},
                                 {21, "Temporal Dust", "Resource_Temporal_Artifact_Dust", nullptr},
                                 {30, "Uncommon Token", "Resource_Artifact_Choice_Token_Unc", nullptr},
                                 {31, "Restoration Chest", "Resource_Artifact_Standard_Gacha", nullptr},
                                 {32, "Old Hall Parts", "Resource_Artifact_Hall_Upgrade", nullptr},
                                 {33, "Hall Parts", "Resource_Artifact_Hall_Upgrade", nullptr}};
    Json summary = Json::array(), names = Json::array();
    for (const Res& r : rs) {
      // The offsets keep the kinds of id apart: resource 10 has its texts under 510 and its art
      // under 7010. A view that mixed them up would show a wrong name or number.
      summary.push_back(Json{{"id", r.id}, {"loca_id", r.id + 500}, {"resource_id", r.code}, {"rarity", r.rarity},
                             {"art_id", r.id + 7000}});
      names.push_back(tr(r.id + 500, "resource_name", r.name));
    }
    // Tags, repeated blanks, a line break and a trailing blank are put in on purpose; the view has
    // to turn this into "Found in Quantum chests."
    names.push_back(tr(510, "resource_description", "<b>Found</b> in   Quantum\nchests. "));
    f["summary/resource.json"] = summary;
    f["translations/materials.json"] = names;

    const Json tree = {{"id", TREE}, {"loca_id", 9}};
    // Texts are found under id + 1000. A null `ops` leaves unlock_level out altogether, and the
    // view then asks for Operations 0.
    auto project = [&](int64_t id, Json ops) {
      Json item = {{"id", id}, {"loca_id", id + 1000}, {"research_tree", tree}, {"art_id", id + 100}};
      if (!ops.is_null()) item["unlock_level"] = ops;
      return item;
    };
    Json quantum = project(100, 10);
    quantum["max_level"] = 3;
    // 105 has neither a level file nor a name, and 106 belongs to tree 1, so neither may become an
    // entry although the account has levels in both.
    f["summary/research.json"] = Json::array({quantum, project(101, 5), project(102, nullptr), project(103, nullptr),
                                              project(104, 30), project(105, nullptr),
                                              Json{{"id", 106}, {"loca_id", 1106}, {"research_tree", {{"id", 1}}}}});
    f["translations/research.json"] = Json::array({
        tr(1100, "research_project_name", "Quantum Lens"),
        tr(1100, "research_project_description", "Increases <b>damage</b> against hostile ships."),
        tr(1101, "research_project_name", "Ember Coil"),
        tr(1101, "research_project_description", "Increases mining speed of Survey and Explorer ships."),
        tr(1102, "research_project_name", "Vigil Mastery"),
        tr(1102, "research_project_description", "Increases hull health in armada battles."),
        tr(1103, "research_project_name", "#Hidden"),
        tr(1103, "research_project_description", "Unused."),
        tr(1104, "research_project_name", "Temporal Relic"),
        tr(1104, "research_project_description", "Reduces repair time."),
    });
    // One value for each level, as a fraction: 0.01 at level 1 is shown as "1%".
    Json buffs = Json::array({Json{{"values", Json::array({Json{{"value", 0.01}}, Json{{"value", 0.02}}, Json{{"value", 0.03}}})},
                                   {"value_is_percentage", true}}});
    f["research/100.json"] = {{"id", 100},
                              {"buffs", buffs},
                              {"levels", Json::array({level({cost(10, 5)}, 10, {requirement("BuildingLevel", 0, 12)}),
                                                      level({cost(10, 10)}, 20), level({cost(10, 20), cost(20, 5)}, 30)})}};
    f["research/101.json"] = {{"id", 101}, {"levels", Json::array({level({cost(11, 3)}, 5), level({cost(11, 6)}, 10)})}};
    // The only levels that require other artifacts, which is what the mastery part of the view is
    // built on.
    f["research/102.json"] = {
        {"id", 102},
        {"levels", Json::array({level({cost(12, 1)}, 7, {requirement("ArtifactLevel", 2, 2)}),
                                level({cost(12, 2)}, 8, {requirement("ArtifactLevel", 3, 1), requirement("BuildingLevel", 73, 2)})})}};
    f["research/103.json"] = {{"id", 103}, {"levels", Json::array({level({cost(1, 1)}, 1)})}};
    f["research/104.json"] = {{"id", 104}, {"levels", Json::array({level({cost(21, 4)}, 4)})}};

    f["summary/building.json"] = Json::array({Json{{"id", 0}}, Json{{"id", 73}}});
    // Only buff 7301 has texts. 7302 has none, so the view has to fall back to the name "Bonus"
    // and an empty description.
    f["translations/starbase_modules.json"] = Json::array(
        {tr(0, "starbase_module_name", "Operations"), tr(73, "starbase_module_name", "Artifact Gallery"),
         tr(7301, "starbase_module_buff_name", "Artifact Power"),
         tr(7301, "starbase_module_buff_description", "More <i>power</i>.")});
    // The second buff has a value for level 1 only, which tests a buff list shorter than the
    // building's levels.
    f["building/73.json"] = {
        {"levels", Json::array({Json{{"costs", Json::array({cost(1, 5)})}},
                                Json{{"costs", Json::array({cost(32, 10)})},
                                     {"requirements", Json::array({requirement("BuildingLevel", 0, 15)})},
                                     {"build_time_in_seconds", 60}}})},
        {"buffs", Json::array({Json{{"loca_id", 7301}, {"values", Json::array({Json{{"value", 0.05}}, Json{{"value", 0.25}}})}},
                               Json{{"loca_id", 7302}, {"values", Json::array({Json{{"value", 12.5}}})}}})}};
  }

  // The catalog must be on disk before the cached one is forgotten, so that the next read loads
  // the new files.
  void write(const std::string& updated_at = "2026-01-01T00:00:00+00:00") {
    files.write(dirs.paths().CATALOG);
    data::forget_catalog();
    write_state(updated_at);
  }
  void write_state(const std::string& updated_at = "2026-01-01T00:00:00+00:00") {
    // Each write adds one more blank than the last. JSON ignores it, but the file's length changes
    // even when two writes fall within one timestamp step, so a reader that compares size and time
    // can tell them apart.
    testing::write_text(dirs.paths().STATE_FILE, json::compact(state(updated_at)) + std::string(++writes_, ' '));
  }
  Json state(const std::string& updated_at = "2026-01-01T00:00:00+00:00") const {
    Json records = {{"research", Json::object()}, {"resource", Json::object()}, {"module", Json::object()}};
    for (const auto& [rid, l] : research) records["research"][std::to_string(rid)] = {{"rid", rid}, {"level", l}};
    for (const auto& [rid, amount] : resources) records["resource"][std::to_string(rid)] = {{"rid", rid}, {"amount", amount}};
    // A gallery of 0 writes no record at all, like an account that hasn't built it.
    if (gallery) records["module"]["73"] = {{"bid", 73}, {"level", gallery}};
    return Json{{"updated_at", updated_at}, {"records", records}, {"other", {{"profile", {{"level", 20}}}}}};
  }

  testing::ModelDirs dirs;
  testing::CatalogFiles files;

 private:
  int writes_ = 0;
};

// Gives a reference into `view`, so the view must outlive it.
const Json& by_id(const Json& view, int64_t id) {
  for (const Json& a : view["artifacts"])
    if (a["id"] == id) return a;
  // Static, because the reference is still used after the return. ADD_FAILURE marks the test as
  // failed but doesn't stop it.
  static const Json none;
  ADD_FAILURE() << "no artifact " << id;
  return none;
}

TEST(ArtifactText, PercentagesAndCategories) {
  // Values are fractions, multiplied by 100 and shown without needless zeros: 0.055 gives "5.5%"
  // and 12.5 gives "1,250%" with a thousands comma. Null stays null and doesn't turn into "0%".
  const struct {
    Json value;
    Json want;
  } pcts[] = {{0.05, "5%"}, {0.25, "25%"}, {0.055, "5.5%"}, {12.5, "1,250%"}, {0.1, "10%"},
              {0, "0%"},     {-0.02, "-2%"}, {nullptr, nullptr}};
  for (const auto& c : pcts) EXPECT_EQ(data::artifact_text::pct(c.value), c.want) << c.value;

  using V = std::vector<std::string>;
  // Keywords match at word boundaries and in any case: "core" and "explorer's boredom" contain
  // "ore" but aren't Mining, while "PLAYER" still counts as PvP. The result has an order of its
  // own, not that of the text: "Critical damage against hostiles" gives Hostiles before Damage.
  const struct {
    const char* desc;
    V want;
  } cats[] = {
      {"Increases mining speed of Survey ships.", V{"Mining", "Speed"}},
      {"More ore from nodes; reduces the repair time.", V{"Mining", "Speed"}},
      {"Bonus against PLAYER stations", V{"PvP"}},
      {"Critical damage against hostiles", V{"Hostiles", "Damage"}},
      {"Adds crit to weapons", V{"Damage"}},
      {"Shield mitigation in armadas", V{"Armadas", "Health & defense"}},
      {"Storage for the core", V{"Other"}},
      {"Gives XP and loot", V{"Loot"}},
      {"Boosts the explorer's boredom", V{"Other"}},
  };
  for (const auto& c : cats) EXPECT_EQ(data::artifact_text::categories(c.desc), c.want) << c.desc;
}

TEST(ArtifactsView, EntriesStatesAndOrder) {
  ArtifactWorld w;
  w.write();
  const Json view = *data::artifacts(data::take_snapshot());
  std::vector<int64_t> order;
  for (const Json& a : view["artifacts"]) {
    order.push_back(a["id"].get<int64_t>());
    // The list leaves the level tables out; artifact_detail is the call that gives them.
    EXPECT_FALSE(a.contains("levels")) << a["id"];
  }
  // Owned first (ready before maxed), then the rest by state; the unreleased last; no file, no entry.
  EXPECT_EQ(order, (std::vector<int64_t>{100, 101, 102, 104, 103}));

  const Json& lens = by_id(view, 100);
  EXPECT_EQ(lens["name"], "Quantum Lens");
  EXPECT_EQ(lens["desc"], "Increases damage against hostile ships.");
  EXPECT_EQ(lens["rarity"], "Rare");
  EXPECT_EQ(lens["kind"], "Regular");
  EXPECT_EQ(lens["categories"], Json::array({"Hostiles", "Damage"}));
  EXPECT_EQ(lens["ops"], 10);
  EXPECT_EQ(lens["value_now"], "1%");
  EXPECT_EQ(lens["value_next"], "2%");
  EXPECT_EQ(lens["value_max"], "3%");
  // Power adds up over the levels: 10 at level 1, and 10 + 20 + 30 = 60 at the top.
  EXPECT_EQ(lens["power"], 10);
  EXPECT_EQ(lens["power_max"], 60);
  EXPECT_EQ(lens["shard"], (Json{{"id", 10}, {"name", "Quantum Shard"}, {"art", 7010}, {"have", 15},
                                 {"how", "Found in Quantum chests."}}));
  // Sums the costs of the levels still ahead: from level 1 these are levels 2 and 3, so 10 + 20 =
  // 30 shards and 5 dust. The 5 shards of level 1 are already spent.
  EXPECT_EQ(lens["to_max"], Json::array({Json{{"id", 10}, {"name", "Quantum Shard"}, {"need", 30}, {"have", 15}},
                                         Json{{"id", 20}, {"name", "Artifact Dust"}, {"need", 5}, {"have", 1}}}));
  EXPECT_EQ(lens["state"], "ready");
  EXPECT_EQ(lens["next"]["action"], "Upgrade");
  // 15 shards held for the 10 that level 2 costs; the ratio isn't capped at 1.
  EXPECT_EQ(lens["next"]["progress"], 1.5);
  EXPECT_EQ(lens["next"]["short"], Json::array());

  const Json& coil = by_id(view, 101);  // a record above the levels counts as the top level
  EXPECT_EQ(coil["level"], 2);
  EXPECT_EQ(coil["state"], "maxed");
  EXPECT_FALSE(coil.contains("next"));
  // 5 + 10, the two levels that exist, though the account's record says 5.
  EXPECT_EQ(coil["power"], 15);
  EXPECT_EQ(coil["kind"], "12-level");
  // Sorted by name; the description mentions Survey first.
  EXPECT_EQ(coil["ships"], Json::array({"Explorer", "Survey"}));

  const Json& vigil = by_id(view, 102);
  EXPECT_EQ(vigil["kind"], "Mastery");
  EXPECT_EQ(vigil["state"], "needs_shards");
  EXPECT_EQ(vigil["next"]["action"], "Restore");
  EXPECT_EQ(vigil["next"]["progress"], 0);
  // The file asks for no building at this level; the entry comes from the view, with 0 because the
  // project has no unlock level.
  EXPECT_EQ(vigil["next"]["reqs"][0], (Json{{"kind", "building"}, {"id", 0}, {"name", "Operations"}, {"need", 0},
                                            {"have", 20}, {"met", true}}));
  // Two projects are at level 2 or more (one of them has no file).
  EXPECT_EQ(vigil["next"]["reqs"][1], (Json{{"kind", "artifacts"}, {"name", "Artifacts at level 2+"}, {"need", 2},
                                            {"have", 2}, {"met", true}}));
  EXPECT_EQ(by_id(view, 104)["kind"], "Temporal");
  // It needs Operations 30 and the account is at 20.
  EXPECT_EQ(by_id(view, 104)["state"], "ops_locked");
  EXPECT_EQ(by_id(view, 104)["rarity"], "?");
  EXPECT_EQ(by_id(view, 103)["released"], false);

  // The four are 100, 101, 102 and 104; the unreleased 103 is counted apart and 105 not at all.
  // Levels owned are 1 + 2 = 3 of 3 + 2 + 2 + 1 = 8, and power is 10 for the lens plus 15 for the
  // coil. Rarity comes from the shard, so the relic, paid in dust without a rarity, falls under
  // "?".
  EXPECT_EQ(view["summary"],
            (Json{{"total", 4}, {"owned", 2}, {"maxed", 1}, {"ready", 1}, {"unreleased", 1}, {"levels", 3},
                  {"max_levels", 8}, {"power", 25},
                  {"by_rarity", {{"Rare", {{"owned", 1}, {"total", 1}}}, {"Uncommon", {{"owned", 1}, {"total", 2}}},
                                 {"?", {{"owned", 0}, {"total", 1}}}}},
                  {"by_kind", {{"Regular", {{"owned", 1}, {"total", 1}}}, {"12-level", {{"owned", 1}, {"total", 1}}},
                               {"Mastery", {{"owned", 0}, {"total", 1}}}, {"Temporal", {{"owned", 0}, {"total", 1}}}}}}));
}

TEST(ArtifactsView, GalleryCurrenciesMasteryCandidatesAndTokens) {
  ArtifactWorld w;
  w.write();
  const Json view = *data::artifacts(data::take_snapshot());

  const Json& gallery = view["gallery"];
  EXPECT_EQ(gallery["level"], 1);
  EXPECT_EQ(gallery["max"], 2);
  // The gallery is at level 1, so "now" is the first value and "next" the second, which is also
  // the last. The second buff has nothing beyond level 1, hence the two nulls.
  EXPECT_EQ(gallery["buffs"], Json::array({Json{{"name", "Artifact Power"}, {"about", "More power."}, {"now", "5%"},
                                                {"next", "25%"}, {"max", "25%"}},
                                           Json{{"name", "Bonus"}, {"about", ""}, {"now", "1,250%"}, {"next", nullptr},
                                                {"max", nullptr}}}));
  EXPECT_EQ(gallery["next"]["level"], 2);
  EXPECT_EQ(gallery["next"]["seconds"], 60);
  EXPECT_EQ(gallery["next"]["reqs"][0]["name"], "Operations");
  // Operations 15 is met at 20, but none of the 10 pieces of resource 32 are held.
  EXPECT_EQ(gallery["next"]["affordable"], false);

  std::vector<std::string> currencies;
  for (const Json& c : view["currencies"]) currencies.push_back(c["name"]);
  // The order is the view's own, not that of the ids, which would put Artifact Dust (20) first.
  // "Old Hall Parts" is missing because resource 33 has the same code and comes later.
  EXPECT_EQ(currencies, (std::vector<std::string>{"Restoration Chest", "Uncommon Token", "Artifact Dust", "Temporal Dust",
                                                  "Hall Parts"}));
  EXPECT_EQ(view["currencies"][0]["what"], "Artifact Restoration chests (Store \u2192 Artifacts)");

  const Json& mastery = view["mastery"];
  ASSERT_EQ(mastery["artifacts"].size(), 1u);
  const Json& tiers = mastery["artifacts"][0]["tiers"];
  EXPECT_EQ(tiers[0]["reqs"].size(), 1u);  // the Operations entry is no mastery gate
  EXPECT_EQ(tiers[0]["met"], true);
  EXPECT_EQ(tiers[0]["shards"], 1);
  EXPECT_EQ(tiers[0]["done"], false);
  EXPECT_EQ(tiers[1]["reqs"][1]["id"], 73);
  EXPECT_EQ(tiers[1]["met"], false);  // the gallery is at 1 of 2
  // The coil (recorded at 5) and 105 (at 3) pass both marks. The tally takes the recorded level,
  // not the one cut to the coil's two levels; otherwise only 105 would count for 3+. The lens is
  // at 1, and 106 is in another tree.
  EXPECT_EQ(mastery["counts"], (Json{{"Artifacts at level 2+", 2}, {"Artifacts at level 3+", 2}}));
  EXPECT_EQ(mastery["gallery"], 1);

  // Only what can be worked on now is listed: the coil is maxed, the relic is locked by Operations
  // and 103 is unreleased.
  ASSERT_EQ(view["best_power"].size(), 2u);
  // Level 2 gives 20 power for 10 shards, so 2 for each shard. No shard is missing, so there is
  // nothing to divide by and per_short is null.
  EXPECT_EQ(view["best_power"][0], (Json{{"id", 100}, {"name", "Quantum Lens"}, {"rarity", "Rare"}, {"kind", "Regular"},
                                         {"combat", true}, {"action", "Upgrade"}, {"level", 2}, {"power", 20},
                                         {"shards", 10}, {"short", 0}, {"ready", true}, {"per_shard", 2},
                                         {"per_short", nullptr}, {"others", Json::array()}}));
  EXPECT_EQ(view["best_power"][1]["id"], 102);
  // Its first level gives 7 power and lacks 1 shard: 7 / 1.
  EXPECT_EQ(view["best_power"][1]["per_short"], 7);

  ASSERT_EQ(view["token_plan"].size(), 2u);
  const Json& token = view["token_plan"][0];
  EXPECT_EQ(token["name"], "Uncommon Token");
  // The coil's shards are Uncommon too, but it is maxed, so the token has only the mastery left as
  // a target.
  ASSERT_EQ(token["targets"].size(), 1u);
  EXPECT_EQ(token["targets"][0]["id"], 102);
  EXPECT_EQ(token["combat_targets"].size(), 1u);
  EXPECT_EQ(view["token_plan"][1]["how"],
            "Opens random restoration chests. Shards for 1 of the artifacts you can work on now would count.");
  EXPECT_EQ(view["token_plan"][1]["random"], true);
}

TEST(ArtifactsView, OneArtifactWithItsLevels) {
  ArtifactWorld w;
  w.write();
  const auto snap = data::take_snapshot();
  const Json lens = data::artifact_detail(snap, 100);
  ASSERT_EQ(lens["levels"].size(), 3u);
  // The file's own Operations requirement gives way to the one built from the unlock level.
  EXPECT_EQ(lens["levels"][0]["reqs"], Json::array({Json{{"kind", "building"}, {"id", 0}, {"name", "Operations"},
                                                          {"need", 10}, {"have", 20}, {"met", true}}}));
  // Unlike the entries of to_max, these costs carry no "have". The Operations entry belongs to
  // level 1 alone, so the list of requirements is empty here.
  EXPECT_EQ(lens["levels"][2], (Json{{"level", 3}, {"value", "3%"}, {"power", 30},
                                     {"costs", Json::array({Json{{"id", 10}, {"name", "Quantum Shard"}, {"need", 20}},
                                                            Json{{"id", 20}, {"name", "Artifact Dust"}, {"need", 5}}})},
                                     {"reqs", Json::array()}}));
  // A project without a file, one of another tree and an unknown id all give null, not an error.
  for (int64_t none : {105, 106, 999}) EXPECT_TRUE(data::artifact_detail(snap, none).is_null()) << none;
}

// Works from a catalog and a bare state, without a snapshot, and gives the power together with the
// number of levels behind it.
TEST(ArtifactsView, PowerFromAnyState) {
  ArtifactWorld w;
  w.write();
  const auto cat = data::catalog();
  // The lens at 1 gives 10 and the coil, cut to its 2 levels, gives 15; 1 + 2 = 3 levels. 105 has
  // no file, so it adds nothing to either number.
  EXPECT_EQ(data::power_from(*cat, w.state()), (std::pair<double, int64_t>{25, 3}));
  // A past state: the lens at 3, the coil not yet restored; other trees never count.
  w.research = {{100, 3}, {106, 40}};
  // 10 + 20 + 30 = 60 from the lens's three levels; the 40 levels of 106 are left out.
  EXPECT_EQ(data::power_from(*cat, w.state()), (std::pair<double, int64_t>{60, 3}));
  EXPECT_EQ(data::power_from(*cat, Json::object()), (std::pair<double, int64_t>{0, 0}));
}

TEST(ArtifactsView, ReadyLinesTileAndTheWatcher) {
  ArtifactWorld w;
  w.write("s1");
  EXPECT_EQ(data::ready_names(data::take_snapshot()), (std::vector<std::string>{"Upgrade Quantum Lens (to level 2)"}));
  EXPECT_EQ(data::overview(data::take_snapshot())["artifacts"],
            (Json{{"owned", 2}, {"total", 4}, {"ready", 1}, {"gallery", 1}}));

  // The watcher: the first sync is the baseline; the next one that makes the mastery and the gallery ready
  // alerts once for each, in code-point order.
  std::vector<std::string> toasts;
  // Toasts are gathered as "title / body" in a local list, and the clock always says 1000, so the
  // result doesn't depend on when the test runs.
  watcher::Feed feed([](std::string_view) { return true; }, [&](const std::string& t, const std::string& b) {
    toasts.push_back(t + " / " + b);
  }, [] { return int64_t{1000}; });
  watcher::Watcher watcher(feed, 0);
  auto pass = [&] { watcher.pass({true, [] { return data::take_snapshot(); }}); };
  pass();
  // The lens is already ready here, yet it gives no alert, because the first pass only notes what
  // is ready.
  EXPECT_TRUE(toasts.empty());
  // One Vigil Shard is the whole cost of the mastery's level 1, whose other requirements are
  // already met.
  w.resources[12] = 1;
  w.resources[32] = 10;  // the old material: the gallery's cost names it by id
  // Only the account changed, so the catalog isn't written again; the new updated_at marks this as
  // another sync.
  w.write_state("s2");
  pass();
  pass();  // nothing new between syncs
  // The lens, ready since the baseline, isn't announced, and the third pass adds no repeats.
  EXPECT_EQ(toasts, (std::vector<std::string>{"Artifact ready / Restore Vigil Mastery (to level 1).",
                                              "Gallery upgrade ready / Upgrade the Artifact Gallery (to level 2)."}));
}

}  // namespace
}  // namespace quenlow
