// The officers route of the real quenlow-dashboard over HTTP: the small sample catalog with the sample
// account, a catalog whose officer file doesn't parse, and no catalog at all.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "receiver/merge.h"
#include "sample_dashboard.h"
#include "support/test_support.h"
#include "util/json.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;

// Checks the officers route over HTTP, mostly by comparing key lists, counts and names with the
// catalog's summary file and the seeded account. Keys are collected in the order the JSON holds
// them, so the comparisons fix the order of the fields as well as their names. The main test uses
// one dashboard shared by the suite, seeded with the sample account and a shard sources file. The
// two error cases go through shared helpers with folder names of their own, so a broken or absent
// catalog never touches that dashboard.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

// The sample account, and a shard sources file in the app folder naming two crew officers.
void seed_account(const fs::path& data) {
  testing::write_sample_account(data);
  // The app folder lies beside the data folder, so the path goes up one level first. The
  // "_comment" entry holds plain text where the officer entries hold lists.
  testing::write_text(data.parent_path() / "app" / "dashboard" / "shard_sources.json",
                      R"({"_comment": "test", "Tamsin Verrow": ["Event: Ember Tide"], "Orla Quennet": ["Alliance store"]})");
}

class OfficersRoute : public ::testing::Test {
 protected:
  // The seeding function is handed over for the dashboard's data folder; the account and the
  // sources file are this suite's additions to the sample.
  static void SetUpTestSuite() { app_ = new testing::SampleDashboard("quenlow-officers", seed_account); }
  static void TearDownTestSuite() { delete app_; }
  static inline testing::SampleDashboard* app_ = nullptr;
};

TEST_F(OfficersRoute, EveryOfficerWithTheViewsKeys) {
  const Json view = testing::json_of(app_->get("/api/officers"), "/api/officers");
  EXPECT_EQ(keys_of(view), (std::vector<std::string>{"officers", "counts", "suggestions", "crews", "credits"}));
  // The summary file is the reference for how many officers there are: one row for each entry,
  // owned or not.
  const Json summary = Json::parse(testing::read_text(app_->data() / "catalog" / "summary" / "officer.json"));
  ASSERT_EQ(view["officers"].size(), summary.size());
  // The exact fields of a row, in order. A field added to, removed from or moved within the view
  // needs the same change here.
  const std::vector<std::string> row_keys = {
      "id",    "name",  "aka",       "art",     "rarity",   "rarity_n",      "class",
      "faction", "synergy", "rank",  "max_rank", "level",   "shards",        "owned",
      "collecting", "captain", "ability", "below_decks", "shard_missions", "shard_missions_done", "next",
      "promote_ready", "shards_ready"};
  // ASSERT stops at the first row with other keys, so a changed shape gives one message instead of
  // one for each officer.
  for (const Json& row : view["officers"]) ASSERT_EQ(keys_of(row), row_keys) << row["id"];
  EXPECT_EQ(keys_of(view["counts"]),
            (std::vector<std::string>{"owned", "collecting", "total", "promote_ready", "recruit_ready", "shards_ready"}));
  EXPECT_EQ(view["counts"]["total"], summary.size());
  EXPECT_GT(view["counts"]["owned"], 0) << "the sample account owns officers";
  EXPECT_EQ(keys_of(view["suggestions"]),
            (std::vector<std::string>{"Mining", "Hostiles (PvE)", "Armadas", "PvP", "Base defense"}));

  std::vector<std::string> crews;
  for (const Json& c : view["crews"]) {
    crews.push_back(c["name"]);
    for (const Json& m : c["members"]) EXPECT_TRUE(m["found"]) << m["name"] << ": the sample names every crew officer";
  }
  EXPECT_EQ(crews, (std::vector<std::string>{"Classic hostile grinder", "Hostile grinder (newer)", "Early-game hostiles",
                                             "Solo armadas"}));

  // The credit plan's steps carry the app folder's shard sources by officer name.
  ASSERT_FALSE(view["credits"].empty());
  // Counts the steps that should carry sources. Without it the loop would also pass if neither
  // named officer appeared in the plan.
  size_t with_sources = 0;
  for (const Json& entry : view["credits"]) {
    EXPECT_NE(entry["name"].get<std::string>().find("Credits"), std::string::npos);
    for (const Json& step : entry["steps"]) {
      const std::string name = step["name"];
      // An officer missing from the sources file must have an empty list, not a null or an absent
      // field.
      const Json want = name == "Tamsin Verrow"  ? Json::array({"Event: Ember Tide"})
                        : name == "Orla Quennet" ? Json::array({"Alliance store"})
                                                 : Json::array();
      EXPECT_EQ(step["sources"], want) << name;
      // The bool adds 1 for a step with expected sources and 0 for the rest.
      with_sources += !want.empty();
    }
  }
  EXPECT_GT(with_sources, 0u) << "the sample account promotes one of the two";

  // Nothing has synced since the first request, so the view must be equal in full.
  auto again = app_->get("/api/officers");
  ASSERT_TRUE(again);
  EXPECT_EQ(Json::parse(again->body), view) << "answered from cache between syncs";
}

TEST(OfficersRouteErrors, AnOfficerFileThatDoesNotParseFailsOnlyThisRoute) {
  // Takes the first officer of the default catalog as the one whose file is broken. The officers
  // route is the one that should fail, and the three routes at the end are those that should go on
  // answering.
  testing::expect_broken_detail_file_fails_only("quenlow-officers-broken", "officer",
                                                tools::catalog_ids(tools::CatalogGenOptions{}).officers.front(),
                                                "/api/officers", {"/api/research", "/api/missions", "/api/ping"});
}

TEST(OfficersRouteErrors, ClosedWithoutCatalog) {
  // Needs its own folder, because the fixture's dashboard already has a catalog.
  testing::expect_closed_without_catalog("quenlow-officers-none", "/api/officers");
}

}  // namespace
}  // namespace quenlow
