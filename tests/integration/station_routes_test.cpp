// The station and Ops path routes of the real quenlow-dashboard over HTTP, on the small sample catalog.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <string>

#include "lib/catalog_gen.h"
#include "sample_dashboard.h"
#include "support/test_support.h"
#include "util/json.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;

// One dashboard serves all the tests, which only read from it. The seeded levels are what the
// expected numbers below rest on, so changing them means changing those too.
class StationRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = new testing::SampleDashboard("quenlow-station", [](const fs::path& data) {
      Json modules = Json::object();
      for (int64_t bid : tools::catalog_ids(tools::CatalogGenOptions{}).buildings)
        modules[std::to_string(bid)] = {{"bid", bid}, {"level", bid == 0 ? 12 : 3}};
      Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"},
                    {"records", {{"module", modules}}},
                    {"other", {{"profile", {{"level", 12}}}}}};
      testing::write_text(data / "state.json", json::compact(state));
    });
  }
  static void TearDownTestSuite() { delete app_; }

  static httplib::Result get(const std::string& path) { return app_->get(path); }
  static Json get_json(const std::string& path, int status = 200) { return testing::json_of(get(path), path, status); }

  static inline testing::SampleDashboard* app_ = nullptr;
};

TEST_F(StationRoutes, Station) {
  const Json view = get_json("/api/station");
  EXPECT_EQ(view["ops"], 12);
  ASSERT_FALSE(view["buildings"].empty());
  int64_t total = 0;
  for (const auto& [state, n] : view["counts"].items()) total += n.get<int64_t>();
  // The counts per state must add up to the number of rows, so a building missing from the counts
  // or counted twice shows here.
  EXPECT_EQ(total, static_cast<int64_t>(view["buildings"].size()));
  for (const Json& row : view["buildings"]) {
    EXPECT_NE(row["section"], "Alliance Starbase") << row.dump();
    // Checks both directions: a maxed building has no next level, and any other building must have
    // one.
    EXPECT_TRUE(row["next"].is_null() == (row["state"] == "maxed")) << row.dump();
  }
  // Something is on the way to the next Operations level.
  bool on_path = false;
  for (const Json& row : view["buildings"]) on_path = on_path || row["ops_path"] == true;
  EXPECT_TRUE(on_path);
  EXPECT_EQ(get_json("/api/station"), view);
}

TEST_F(StationRoutes, OpsPathTargets) {
  struct Case {
    std::string query;
    int64_t target;
    bool note;
  };
  // The small sample's Operations has 30 levels.
  const Case cases[] = {
      {"", 13, false},           {"?target=", 13, false},  {"?target=0", 13, false}, {"?target=-3", 13, true},
      {"?target=12", 13, true},  {"?target=15", 15, false}, {"?target=30", 30, false}, {"?target=200", 30, true},
      {"?target=%2B20", 20, false},
  };
  // Empty and 0 mean the default, one level above the current 12, without a note. A target that
  // has to be moved gets a note: -3 and 12 rise to 13, and 200 drops to 30. %2B is an encoded plus
  // sign, so the last case reads as +20.
  for (const Case& c : cases) {
    const Json path = get_json("/api/ops_path" + c.query);
    EXPECT_EQ(path["ops"], 12) << c.query;
    EXPECT_EQ(path["target"], c.target) << c.query;
    EXPECT_EQ(path["note"].is_string(), c.note) << c.query;
    ASSERT_FALSE(path["steps"].empty()) << c.query;
    // The path ends with Operations itself reaching the target: for ?target=15 the last step is
    // building 0 at level 15.
    EXPECT_EQ(path["steps"].back()["id"], 0) << c.query;
    EXPECT_EQ(path["steps"].back()["level"], c.target) << c.query;
  }
}

TEST_F(StationRoutes, OpsPathBadTargetsAnswerPlainly) {
  // The long number doesn't fit in 64 bits, and it is refused rather than lowered to 30 as 200 is.
  // An encoded blank is refused too, although an empty target means the default.
  for (const char* query : {"?target=abc", "?target=1.5", "?target=99999999999999999999", "?target=%20", "?target=1e3"}) {
    const Json body = get_json(std::string("/api/ops_path") + query, 400);
    EXPECT_EQ(body, (Json{{"error", "target must be a whole number (an Operations level)"}})) << query;
  }
}

}  // namespace
}  // namespace quenlow
