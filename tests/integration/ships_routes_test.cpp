// The ships route of the real quenlow-dashboard over HTTP: the small sample catalog with the sample account,
// the warp notes the mission views carry, a ship file that doesn't parse, and no catalog at all.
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

// Gives the keys in the order items() walks them. The callers compare the result as a vector, so a
// field that is added, dropped or moved fails the check even when the values are right.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

// Passed as the `seed` callback, which runs after the catalog is generated and before the
// dashboard starts, so the account is in place from the first request.
void seed_account(const fs::path& data) { testing::write_sample_account(data); }

// The tests share one dashboard and only send GET requests, so neither depends on what the other
// did. A test that changes the data folder needs its own dashboard, as the broken file test below
// has.
class ShipsRoute : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { app_ = new testing::SampleDashboard("quenlow-ships", seed_account); }
  static void TearDownTestSuite() { delete app_; }
  static inline testing::SampleDashboard* app_ = nullptr;
};

TEST_F(ShipsRoute, TheFleetAndEveryOtherShip) {
  const Json view = testing::json_of(app_->get("/api/ships"), "/api/ships");
  EXPECT_EQ(keys_of(view), (std::vector<std::string>{"owned", "unowned", "counts", "tier_ready", "maxed", "best_warp",
                                                     "out_of_range"}));
  const Json state = Json::parse(testing::read_text(app_->data() / "state.json"));
  std::set<int64_t> owned_hulls;
  // A set, because two ship records may share a hull. Owned rows are checked per record but
  // unowned ones per distinct hull: records with hulls 7, 7 and 9 would mean three owned rows and
  // two ships fewer in `unowned`.
  for (const auto& [key, record] : state["records"]["ship"].items()) owned_hulls.insert(record["hull_id"].get<int64_t>());
  ASSERT_EQ(view["owned"].size(), state["records"]["ship"].size());
  const Json summary = Json::parse(testing::read_text(app_->data() / "catalog" / "summary" / "ship.json"));
  EXPECT_EQ(view["unowned"].size(), summary.size() - owned_hulls.size());

  const std::vector<std::string> owned_keys = {"psid", "hull_id", "name", "art", "grade", "rarity", "type", "faction",
                                               "tier", "max_tier", "level", "max_level", "level_pct", "battle", "warp",
                                               "next"};
  for (const Json& row : view["owned"]) {
    // ASSERT stops the test here, since the sum below reads numbers out of `warp` and needs the
    // field to be an object.
    ASSERT_EQ(keys_of(row), owned_keys) << row["psid"];
    ASSERT_TRUE(row["warp"].is_object()) << row["psid"];
    EXPECT_EQ(row["warp"]["total"], row["warp"]["base"].get<double>() + row["warp"]["bonus"].get<double>());
  }
  int64_t states = 0;
  // The counts must add up to the number of unowned rows: with counts of 4, 5 and 1, `unowned` has
  // to hold ten.
  for (const auto& [state_name, n] : view["counts"].items()) states += n.get<int64_t>();
  EXPECT_EQ(states, static_cast<int64_t>(view["unowned"].size()));

  // The longest range is the largest total, and the ship it names is one of the fleet's.
  double longest = 0;
  for (const Json& row : view["owned"]) longest = std::max(longest, row["warp"]["total"].get<double>());
  ASSERT_TRUE(view["best_warp"].is_object()) << "the sample fleet has engines";
  EXPECT_EQ(view["best_warp"]["warp"].get<double>(), longest);

  auto again = app_->get("/api/ships");
  ASSERT_TRUE(again);
  EXPECT_EQ(Json::parse(again->body), view) << "answered from cache between syncs";
}

TEST_F(ShipsRoute, MissionsBeyondTheLongestRangeCarryTheirNote) {
  const Json ships = testing::json_of(app_->get("/api/ships"), "/api/ships");
  const Json next = testing::json_of(app_->get("/api/whats_next"), "/api/whats_next");
  int64_t flagged = 0;
  for (const char* list : {"missed", "stretch", "current", "upcoming", "holodeck"})
    for (const Json& m : next[list]) {
      // Entries without a text note are skipped. `flagged` counts list entries, so a mission
      // standing in two lists counts twice, and `out_of_range` has to agree with that total.
      if (!m["warp_note"].is_string()) continue;
      ++flagged;
      const std::string note = m["warp_note"];
      // rfind with position 0 can only match at the very start, so 0 means the note begins with
      // these words.
      EXPECT_EQ(note.rfind("Needs warp ", 0), 0u) << note;
      EXPECT_NE(note.find("Your longest range is " + json::compact(ships["best_warp"]["warp"])), std::string::npos) << note;
      const std::string path = "/api/mission/" + json::compact(m["id"]);
      // The mission's own route must carry the same note, word for word, as its list entry.
      EXPECT_EQ(testing::json_of(app_->get(path), path)["warp_note"], m["warp_note"]) << path;
    }
  EXPECT_EQ(ships["out_of_range"], flagged);
}

TEST(ShipsRouteErrors, AShipFileThatDoesNotParseFailsOnlyThisRoute) {
  // The mission views read warp ranges too; without the ship files they go on without them.
  testing::expect_broken_detail_file_fails_only("quenlow-ships-broken", "ship",
                                                tools::catalog_ids(tools::CatalogGenOptions{}).ships.front(),
                                                "/api/ships", {"/api/whats_next", "/api/missions", "/api/station"},
                                                seed_account);
}

TEST(ShipsRouteErrors, ClosedWithoutCatalog) { testing::expect_closed_without_catalog("quenlow-ships-none", "/api/ships"); }

}  // namespace
}  // namespace quenlow
