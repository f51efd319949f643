// The artifacts route of the real quenlow-dashboard over HTTP: the view, one artifact with its levels, and
// ids that name no artifact.
#include <gtest/gtest.h>

#include <filesystem>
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

void seed_account(const fs::path& data) { testing::write_sample_account(data); }

class ArtifactsRoute : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { app_ = new testing::SampleDashboard("quenlow-artifacts", seed_account); }
  static void TearDownTestSuite() { delete app_; }
  static inline testing::SampleDashboard* app_ = nullptr;
};

TEST_F(ArtifactsRoute, TheViewAndOneArtifact) {
  const Json view = testing::json_of(app_->get("/api/artifacts"), "/api/artifacts");
  std::vector<std::string> keys;
  for (const auto& [key, value] : view.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ops", "artifacts", "summary", "gallery", "currencies", "mastery",
                                            "best_power", "token_plan"}));
  for (const Json& a : view["artifacts"]) ASSERT_FALSE(a.contains("levels")) << a["id"];
  if (view["artifacts"].empty()) return;  // a sample without artifacts still answers

  const Json& first = view["artifacts"][0];
  const std::string path = "/api/artifacts?id=" + json::compact(first["id"]);
  const Json one = testing::json_of(app_->get(path), path);
  ASSERT_TRUE(one["levels"].is_array());
  EXPECT_EQ(one["levels"].size(), first["max"].get<size_t>());
  Json light = one;
  light.erase("levels");
  EXPECT_EQ(light, first) << "the list entry is the full one without its levels";
}

TEST_F(ArtifactsRoute, IdsThatNameNoArtifact) {
  for (const char* id : {"1", "abc", "12x", "-5", "99999999999999999999999"}) {
    const std::string path = std::string("/api/artifacts?id=") + id;
    EXPECT_EQ(testing::json_of(app_->get(path), path, 404), (Json{{"error", "not_found"}})) << id;
  }
  // An empty id counts as none given: the whole view.
  EXPECT_TRUE(testing::json_of(app_->get("/api/artifacts?id="), "empty id").contains("artifacts"));
}

}  // namespace
}  // namespace quenlow
