// The sample catalog's artifact tree and the sample account's artifacts, read through the artifacts view as
// the Artifacts page reads them: every kind, rarity and category; shards, currencies and the gallery; an
// account with artifacts of every state that keeps its figures from sync to sync. Both scales; the full one
// is what the demo shows, the small one what the route and browser tests use.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "model/snapshot.h"
#include "model_fixture.h"
#include "receiver/merge.h"
#include "views/artifacts/artifacts.h"

namespace quenlow::testing {
namespace {

using tools::CatalogGenOptions;
using tools::CatalogScale;
using tools::ModSim;
using tools::ModSimOptions;

// What the view makes of one scale's catalog and account.
struct Sample {
  std::string name;
  bool full = false;
  // Worked out from the generator's options and not read from the view, so that the tests can hold
  // one against the other.
  tools::CatalogIds ids;
  Json state, view;
  std::map<int64_t, Json> details;  // artifact id -> its full entry
  std::map<std::string, int64_t> codes;  // currency code -> id, from the view's currencies

  // The pointers lead into this sample's own view, so they are good for as long as the sample
  // exists and its view is not replaced.
  std::vector<const Json*> released() const {
    std::vector<const Json*> out;
    for (const Json& a : view["artifacts"])
      if (a["released"] == true) out.push_back(&a);
    return out;
  }
  // Unreleased artifacts are left out, whatever their state.
  size_t in_state(const std::string& state) const {
    const auto list = released();
    return static_cast<size_t>(std::count_if(list.begin(), list.end(), [&](const Json* a) { return (*a)["state"] == state; }));
  }
};

// The order matters: the view lists its currencies in this order, and the tests use positions in
// it. Position 7 is the artifact dust, 8 the temporal dust, and the last one the currency of the
// gallery.
const std::vector<std::string> kCodes = {
    "Resource_Artifact_Standard_Gacha",     "Resource_Artifact_Premium_Gacha",    "Resource_M55_Isolytic_Gacha_Currency",
    "Resource_Temporal_Artifact_ShardTokens", "Resource_Artifact_Choice_Token_Unc", "Resource_Artifact_Choice_Token_Rare",
    "Resource_M80_Artifact_Conversion_Tokens", "Resource_Artifact_Dust",           "Resource_Temporal_Artifact_Dust",
    "Resource_Artifact_Hall_Upgrade"};

// The catalog has to be on disk before the view is asked for. The directories belong to this
// function and end with it, so the view and all details are copied into the sample before it
// returns.
std::unique_ptr<Sample> make(const std::string& name, const CatalogGenOptions& options) {
  ModelDirs dirs;
  auto s = std::make_unique<Sample>();
  s->name = name;
  s->full = options.scale == CatalogScale::full;
  tools::generate_catalog_local(dirs.paths().CATALOG, options);
  s->ids = tools::catalog_ids(options);
  // The simulator gets the same options as the generator, so the account's records use ids that
  // the catalog contains.
  ModSim sim(ModSimOptions::for_catalog(options));
  s->state = receiver::empty_state();
  // As the demo seeder syncs it: a login and a dozen small batches.
  receiver::merge(s->state, receiver::as_records(sim.login_dump(5000)));
  // The batches are merged on top of the login's state, so the view is of an account after several
  // syncs and not of a fresh one.
  for (int i = 0; i < 12; ++i) receiver::merge(s->state, receiver::as_records(sim.incremental(20)));
  const data::Snapshot snap = data::snapshot_for(std::make_shared<const Json>(s->state));
  s->view = *data::artifacts(snap);
  // Details are taken for unreleased artifacts as well, so the checks on levels and costs cover
  // them too.
  for (const Json& a : s->view["artifacts"]) s->details[a["id"].get<int64_t>()] = data::artifact_detail(snap, a["id"].get<int64_t>());
  return s;
}

class SampleArtifacts : public ::testing::Test {
 protected:
  // Runs once for the whole suite, because generating a catalog and every detail for each test
  // would be repeated work. The tests share the samples and just read them.
  static void SetUpTestSuite() {
    samples_.push_back(make("small", {CatalogScale::small, 3, "artifacts-small"}));
    samples_.push_back(make("full", {CatalogScale::full, 1, "artifacts-full"}));
  }
  static void TearDownTestSuite() { samples_.clear(); }
  static inline std::vector<std::unique_ptr<Sample>> samples_;
};

TEST_F(SampleArtifacts, TheCurrenciesAreAllThereByTheirCodesWithNamesAndArt) {
  for (const auto& s : samples_) {
    SCOPED_TRACE(s->name);
    const Json& currencies = s->view["currencies"];
    // The loops below go by position, so a wrong number of currencies has to stop the test here.
    ASSERT_EQ(currencies.size(), kCodes.size()) << "every currency the page lists";
    std::set<int64_t> ids;
    for (const Json& c : currencies) {
      EXPECT_FALSE(c["name"].get<std::string>().empty()) << c;
      // A name that still contains "Resource" would be the raw code shown in place of a readable
      // name.
      EXPECT_EQ(c["name"].get<std::string>().find("Resource"), std::string::npos) << c;
      EXPECT_TRUE(c["art"].is_number()) << c;
      EXPECT_TRUE(ids.insert(c["id"].get<int64_t>()).second) << c;
    }
    // The ids the sample account was told match the catalog's codes.
    for (size_t i = 0; i + 1 < kCodes.size(); ++i) EXPECT_EQ(s->ids.artifacts.currencies[i], currencies[i]["id"]) << kCodes[i];
    EXPECT_EQ(s->ids.artifacts.gallery_parts, currencies.back()["id"]);
  }
}

TEST_F(SampleArtifacts, EveryKindRarityCategoryAndShipTypeWithAFewUnreleased) {
  const std::set<std::string> categories = {"Mining", "Cargo",   "Speed", "Cost",   "Isolytic",         "Apex", "Armadas",
                                            "PvP",    "Hostiles", "Other", "Damage", "Health & defense", "Loot"};
  for (const auto& s : samples_) {
    SCOPED_TRACE(s->name);
    const Json& list = s->view["artifacts"];
    if (s->full) {
      EXPECT_GE(list.size(), 100u);
      EXPECT_LE(list.size(), 140u);
    } else {
      EXPECT_GE(list.size(), 10u);
    }
    std::set<std::string> kinds, rarities, seen_categories, ships, names;
    size_t hashed = 0, undescribed = 0;
    for (const Json& a : list) {
      EXPECT_TRUE(names.insert(a["name"].get<std::string>()).second) << "two artifacts named " << a["name"];
      // Unreleased artifacts are counted by what gives them away, a name starting with "#" or an
      // empty description, and then skipped: what follows is required of released ones alone.
      if (a["released"] != true) {
        hashed += a["name"].get<std::string>().starts_with("#");
        undescribed += a["desc"].get<std::string>().empty();
        continue;
      }
      kinds.insert(a["kind"].get<std::string>());
      rarities.insert(a["rarity"].get<std::string>());
      for (const Json& c : a["categories"]) seen_categories.insert(c.get<std::string>());
      for (const Json& w : a["ships"]) ships.insert(w.get<std::string>());
      EXPECT_TRUE(a["value_max"].is_string()) << a["name"];
      EXPECT_GT(a["power_max"].get<double>(), 0) << a["name"];
    }
    // These are comparisons of whole sets, so an unexpected kind or rarity fails as well as a
    // missing one.
    EXPECT_EQ(kinds, (std::set<std::string>{"12-level", "Regular", "Temporal", "Mastery"}));
    EXPECT_EQ(rarities, (std::set<std::string>{"Common", "Uncommon", "Rare", "Epic"}));
    EXPECT_EQ(seen_categories, categories);
    EXPECT_EQ(ships, (std::set<std::string>{"Battleship", "Explorer", "Interceptor", "Survey"}));
    // This expects each unreleased artifact to show exactly one of the two signs. One with both
    // would be counted twice, and one with neither not at all.
    EXPECT_EQ(s->view["summary"]["unreleased"], hashed + undescribed);
    EXPECT_GE(hashed, 1u);
    if (s->full) {
      EXPECT_GE(undescribed, 1u);
    }
  }
}

// Each kind's levels as the view tells kinds apart: the dust they cost, the mastery steps they ask for,
// the gallery at levels 5, 10 and 15; the shard (the first cost of level 1) in every level.
TEST_F(SampleArtifacts, LevelsCostAndAskForWhatTheirKindDoes) {
  for (const auto& s : samples_) {
    SCOPED_TRACE(s->name);
    const int64_t dust = s->ids.artifacts.currencies[7], temporal = s->ids.artifacts.currencies[8];
    const auto gallery_max = s->view["gallery"]["max"].get<int64_t>();
    size_t described_shards = 0;
    for (const auto& [id, a] : s->details) {
      SCOPED_TRACE(a["name"].get<std::string>());
      const std::string kind = a["kind"];
      const auto max = a["max"].get<int64_t>();
      // Temporal and 12-level artifacts share the maximum of 12, so the length alone does not tell
      // them apart; the dust does.
      EXPECT_EQ(max, kind == "Regular" ? 20 : kind == "Mastery" ? 10 : 12);
      ASSERT_EQ(a["levels"].size(), static_cast<size_t>(max));
      const Json& shard = a["shard"];
      ASSERT_TRUE(shard["id"].is_number());
      EXPECT_TRUE(shard["name"].get<std::string>().ends_with(" Shards")) << shard;
      described_shards += !shard["how"].get<std::string>().empty();
      std::set<int64_t> thresholds;
      for (const Json& row : a["levels"]) {
        const auto level = row["level"].get<int64_t>();
        std::vector<int64_t> costs;
        for (const Json& c : row["costs"]) costs.push_back(c["id"].get<int64_t>());
        ASSERT_FALSE(costs.empty());
        EXPECT_EQ(costs.front(), shard["id"]) << "level " << level;
        // Regular artifacts cost dust from level 16 and Temporal ones from level 9; the other two
        // kinds never do. A Regular one thus wants just its shard at level 15, and its shard
        // followed by dust at level 16.
        const bool dusty = kind == "Regular" ? level >= 16 : kind == "Temporal" && level >= 9;
        const int64_t which = kind == "Regular" ? dust : temporal;
        std::vector<int64_t> want = {shard["id"].get<int64_t>()};
        if (dusty) want.push_back(which);
        // Compares the complete list in order, so an extra cost or dust placed before the shard
        // fails too.
        EXPECT_EQ(costs, want) << "level " << level;
        // Stays 0 when the level has no gallery requirement, which the check further down expects
        // for levels other than 5, 10 and 15.
        int64_t gallery = 0;
        for (const Json& r : row["reqs"]) {
          if (r["kind"] == "building" && r["id"] == data::GALLERY) gallery = r["need"].get<int64_t>();
          if (r["kind"] == "artifacts") {
            const std::string name = r["name"];
            // The requirement gives the level as text in its name. The 6 skips the length of
            // "level " and the number after it is read.
            const int64_t at = std::stoll(name.substr(name.find("level ") + 6));
            EXPECT_TRUE(at == 5 || at == 10 || at == 15) << name;
            EXPECT_GT(r["need"].get<int64_t>(), 0) << name;
            thresholds.insert(at);
          }
        }
        if (level == 5 || level == 10 || level == 15) {
          EXPECT_GT(gallery, 0) << "level " << level;
          EXPECT_LE(gallery, gallery_max) << "level " << level;
        } else {
          EXPECT_EQ(gallery, 0) << "level " << level;
        }
      }
      // Checked once all levels are through, since the steps may sit on some levels only: Mastery
      // artifacts must have at least one, the other kinds none.
      EXPECT_EQ(!thresholds.empty(), kind == "Mastery");
    }
    // This is a share of 80 percent in whole numbers: of 100 artifacts, at least 80 shards must
    // have a text.
    EXPECT_GE(described_shards * 10, s->details.size() * 8) << "most shards say where they come from";
  }
}

TEST_F(SampleArtifacts, TheGalleryStandsHalfwayWithNamedBuffsAndANextLevelInGalleryParts) {
  for (const auto& s : samples_) {
    SCOPED_TRACE(s->name);
    const Json& g = s->view["gallery"];
    const auto level = g["level"].get<int64_t>(), max = g["max"].get<int64_t>();
    EXPECT_EQ(max, s->full ? 30 : 10);
    // Whole-number division: above 10 of 30 in the full sample, above 3 of 10 in the small one.
    // Staying below the maximum is what guarantees the next level that is checked further down.
    EXPECT_GT(level, max / 3);
    EXPECT_LT(level, max);
    ASSERT_GE(g["buffs"].size(), 3u);
    for (const Json& b : g["buffs"]) {
      EXPECT_NE(b["name"], "Bonus") << b;
      EXPECT_FALSE(b["about"].get<std::string>().empty()) << b;
      // A buff at "0%" would mean that the gallery's present level gives nothing.
      EXPECT_NE(b["now"], "0%") << b;
      EXPECT_TRUE(b["next"].is_string() && b["max"].is_string()) << b;
    }
    ASSERT_TRUE(g["next"].is_object());
    EXPECT_EQ(g["next"]["level"], level + 1);
    EXPECT_GT(g["next"]["seconds"].get<int64_t>(), 0);
    const Json& costs = g["next"]["costs"];
    ASSERT_FALSE(costs.empty());
    EXPECT_EQ(costs[0]["id"], s->ids.artifacts.gallery_parts);
    // Just the first cost, the gallery parts, has to be covered; the other costs may still be
    // short.
    EXPECT_GE(costs[0]["have"].get<double>(), costs[0]["need"].get<double>()) << "the account has the parts";
  }
}

// The account: artifacts restored to low levels, a few maxed, many not restored; some ready, some short
// of shards, some waiting on the gallery, a mastery step or Operations; dust and tokens to plan with.
TEST_F(SampleArtifacts, TheAccountHasArtifactsInEveryState) {
  for (const auto& s : samples_) {
    SCOPED_TRACE(s->name);
    const Json& summary = s->view["summary"];
    const auto released = s->released();
    size_t low = 0, idle = 0, restore = 0, upgrade = 0, dust_levels = 0;
    for (const Json* a : released) {
      const auto level = (*a)["level"].get<int64_t>();
      low += level >= 1 && level <= 8;
      idle += level == 0;
      dust_levels += (*a)["kind"] == "Regular" && level >= 16;
      // Ready artifacts are split by what their next step is, since the page needs examples of
      // both: restoring one from level 0 and raising one already restored.
      if ((*a)["state"] == "ready") ((*a)["next"]["action"] == "Restore" ? restore : upgrade) += 1;
    }
    // The two shares leave room for artifacts above level 8, which neither counter takes. With 120
    // released artifacts they ask for 30 low ones and 24 at level 0.
    EXPECT_GE(low, released.size() / 4);
    EXPECT_GE(idle, released.size() / 5);
    EXPECT_LT(summary["owned"].get<size_t>(), released.size());
    EXPECT_GE(summary["maxed"].get<int64_t>(), 1);
    EXPECT_GE(summary["ready"].get<int64_t>(), 3);
    EXPECT_GE(restore, 1u);
    EXPECT_GE(upgrade, 1u);
    EXPECT_GE(s->in_state("needs_shards"), 3u);
    // The small sample may have either of the two blocked states, so they are added up; the full
    // one must show both, as checked below.
    EXPECT_GE(s->in_state("needs_requirements") + s->in_state("ops_locked"), 1u);
    if (s->full) {
      EXPECT_GE(dust_levels, 1u) << "a regular artifact past level 15";
      EXPECT_GE(s->in_state("needs_requirements"), 1u);
      EXPECT_GE(s->in_state("ops_locked"), 1u);
    }
    // Shards short of the next level on some, more than enough on others, never made-up millions.
    for (const Json* a : released) EXPECT_LT((*a)["shard"]["have"].get<double>(), 5000) << (*a)["name"];

    for (const Json& c : s->view["currencies"]) EXPECT_LT(c["have"].get<double>(), 100000) << c["name"];
    // Looks a currency up by its position, which is the same as in kCodes.
    const auto have = [&](size_t i) { return s->view["currencies"][i]["have"].get<double>(); };
    EXPECT_GT(have(7), 0) << "artifact dust";
    EXPECT_GT(have(8), 0) << "temporal dust";
    ASSERT_EQ(s->view["token_plan"].size(), 5u);
    EXPECT_FALSE(s->view["best_power"].empty());

    // Mastery: restored ones with tiers met and tiers still closed, and the steps counted.
    const Json& mastery = s->view["mastery"];
    ASSERT_FALSE(mastery["artifacts"].empty());
    size_t met = 0, closed = 0;
    for (const Json& m : mastery["artifacts"])
      for (const Json& t : m["tiers"]) (t["met"] == true ? met : closed) += 1;
    // Both sides are needed: a tier that is met and one that is still closed. All artifacts are
    // counted together, so one artifact does not have to have both.
    EXPECT_GE(met, 1u);
    EXPECT_GE(closed, 1u);
    EXPECT_EQ(mastery["counts"].size(), 3u) << mastery["counts"];
  }
}

// Later syncs send the same artifact levels, shards, dust, tokens and gallery level as the login did, and a
// login too small to carry every project, resource and building still carries those.
TEST(SampleArtifactsSync, LaterSyncsKeepTheArtifactFigures) {
  const CatalogGenOptions options{CatalogScale::small, 7, "1"};
  const ModSimOptions sim_options = ModSimOptions::for_catalog(options);
  const auto& shapes = sim_options.artifacts;
  ASSERT_FALSE(shapes.artifacts.empty());
  // Collects the ids whose amounts must not change: the currencies, the shard of each artifact
  // and, added last, the gallery parts. A set, so an id that occurs twice is checked once.
  std::set<int64_t> artifacts, amounts(shapes.currencies.begin(), shapes.currencies.end());
  for (const auto& a : shapes.artifacts) {
    artifacts.insert(a.id);
    amounts.insert(a.shard);
  }
  amounts.insert(shapes.gallery_parts);

  ModSim sim(sim_options);
  Json state = receiver::empty_state();
  receiver::merge(state, receiver::as_records(sim.login_dump(60)));  // too small for every research, resource and building
  // A copy taken before any batch is merged; the state goes on changing, and this is what it is
  // compared with at the end.
  const Json first = state;
  for (const int64_t id : artifacts) EXPECT_TRUE(first["records"]["research"].contains(std::to_string(id))) << id;
  for (const int64_t id : amounts) EXPECT_TRUE(first["records"]["resource"].contains(std::to_string(id))) << id;
  // Stops the test if the gallery is missing, because the last check indexes this very record.
  ASSERT_TRUE(first["records"]["module"].contains(std::to_string(shapes.gallery)));

  size_t touched = 0;
  for (int i = 0; i < 60; ++i) {
    const Json batch = sim.incremental(40);
    for (const Json& r : batch) {
      // Entries that are not objects or have no type are passed over here, but the whole batch
      // still goes to the merge.
      if (!r.is_object() || !r.contains("type")) continue;
      const bool artifact = r["type"] == "research" && artifacts.count(r.value("rid", int64_t{0}));
      const bool amount = r["type"] == "resource" && r["rid"].is_number() && amounts.count(r["rid"].get<int64_t>());
      touched += artifact || amount;
    }
    receiver::merge(state, receiver::as_records(batch));
  }
  // Without this, the comparisons below would also pass if no batch ever sent such a record, and
  // would then prove nothing about later syncs.
  EXPECT_GT(touched, 0u) << "the batches do send artifact records";
  for (const int64_t id : artifacts) {
    const std::string key = std::to_string(id);
    EXPECT_EQ(state["records"]["research"][key]["level"], first["records"]["research"][key]["level"]) << id;
  }
  // Resources are compared by amount, whereas artifacts and the gallery are compared by level.
  for (const int64_t id : amounts) {
    const std::string key = std::to_string(id);
    EXPECT_EQ(state["records"]["resource"][key]["amount"], first["records"]["resource"][key]["amount"]) << id;
  }
  const std::string gallery = std::to_string(shapes.gallery);
  EXPECT_EQ(state["records"]["module"][gallery]["level"], first["records"]["module"][gallery]["level"]);
}

}  // namespace
}  // namespace quenlow::testing
