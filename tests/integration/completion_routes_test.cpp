// The completion route of the real quenlow-dashboard over HTTP, on the small sample catalog.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib/catalog_gen.h"
#include "sample_dashboard.h"
#include "support/test_support.h"
#include "util/json.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;

// One dashboard process serves every test here. Each test writes state.json with a chosen number
// of finished missions, then asks over HTTP what the server makes of it. write_state() and the
// expected totals both draw on ids_, the mission ids of the generated catalog, so the answers can
// be checked without fixed numbers. Since the tests share one data folder, a test that needs a
// certain account writes it first, and one that disturbs the catalog puts it back.
class CompletionRoute : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The ids come first because the seed callback indexes ids_ through write_state(1, data). The
    // callback passes the folder along, as app_ gets its value only once the constructor has
    // returned.
    ids_ = tools::catalog_ids(tools::CatalogGenOptions{}).missions;
    app_ = new testing::SampleDashboard("quenlow-completion", [](const fs::path& data) { write_state(1, data); });
  }
  static void TearDownTestSuite() { delete app_; }

  // An account at Ops 12 that finished the first `done` missions of the catalog.
  static void write_state(size_t done) { write_state(done, app_->data()); }
  static void write_state(size_t done, const fs::path& data) {
    // Both the timestamp and the trailing spaces depend on `done`: 3 gives second 03 and three
    // spaces. Two accounts with different counts thus differ in updated_at and in padding. `done`
    // must stay below 60 for a valid time and must not exceed ids_.size().
    Json state = {{"updated_at", fmt::format("2026-01-01T00:00:{:02}+00:00", done)},
                  {"records", {{"mission", Json::object()}}},
                  {"other", {{"profile", {{"level", 12}}}}}};
    for (size_t i = 0; i < done; ++i) state["records"]["mission"][std::to_string(ids_[i])] = {{"mid", ids_[i]}};
    testing::write_text(data / "state.json", json::compact(state) + std::string(done, ' '));
  }

  static Json get_json(const std::string& path) { return testing::json_of(app_->get(path), path); }

  static inline testing::SampleDashboard* app_ = nullptr;
  static inline std::vector<int64_t> ids_;
};

TEST_F(CompletionRoute, EveryMissionCountedOnceAndEveryBlockerStillOpen) {
  write_state(1);
  const Json c = get_json("/api/completion");
  ASSERT_TRUE(c.is_object());
  EXPECT_EQ(c["ops"], 12);
  EXPECT_EQ(c["counts"]["done"], 1);
  int64_t total = 0;
  for (const auto& [bucket, n] : c["counts"].items()) total += n.get<int64_t>();
  EXPECT_EQ(total, static_cast<int64_t>(ids_.size()));
  const int64_t achievable = c["achievable"].get<int64_t>();
  EXPECT_EQ(achievable, c["counts"].value("done", 0) + c["counts"].value("now", 0) + c["counts"].value("later", 0) +
                            c["counts"].value("needs_earlier", 0));
  ASSERT_GT(achievable, 0);
  // With one mission done the share is 100 / achievable, rounded to one decimal: for 7 achievable,
  // 1000 / 7 = 142.86 rounds to 143, which gives 14.3.
  EXPECT_DOUBLE_EQ(c["pct"].get<double>(), std::round(1000.0 / static_cast<double>(achievable)) / 10.0);

  // Where each listed mission is, and who waits on whom.
  std::map<int64_t, std::string> bucket_of;
  for (const auto& [bucket, groups] : c["buckets"].items())
    for (const Json& g : groups)
      for (const Json& m : g["missions"]) bucket_of[m["id"].get<int64_t>()] = bucket;
  EXPECT_EQ(c["buckets"].size(), 5u);
  std::map<int64_t, int64_t> waiting;
  for (const Json& g : c["buckets"]["needs_earlier"])
    for (const Json& m : g["missions"]) {
      EXPECT_FALSE(m["reason"].get<std::string>().empty()) << m;
      ASSERT_TRUE(m.contains("first")) << m;
      const int64_t first = m["first"]["id"].get<int64_t>();
      // The mission to do first can be done now or opens with a higher Ops.
      EXPECT_TRUE(bucket_of[first] == "now" || bucket_of[first] == "later") << m << " waits on " << bucket_of[first];
      ++waiting[first];
    }
  EXPECT_FALSE(waiting.empty()) << "the sample has storylines";

  // What's next names the missions each listed one opens.
  const Json next = get_json("/api/whats_next");
  size_t checked = 0;
  for (const char* list : {"missed", "stretch", "current", "upcoming"})
    for (const Json& item : next[list]) {
      const int64_t id = item["id"].get<int64_t>();
      // The count() test keeps waiting[id] from adding an entry for a mission nobody waits on.
      // `checked` proves that at least one listed mission had waiters, so the loop can't pass on
      // zeros alone.
      EXPECT_EQ(item["opens_total"], waiting.count(id) ? waiting[id] : 0) << id;
      checked += waiting.count(id);
    }
  EXPECT_GT(checked, 0u);
}

TEST_F(CompletionRoute, SameAnswerUntilTheAccountChanges) {
  write_state(1);
  const Json first = get_json("/api/completion");
  EXPECT_EQ(get_json("/api/completion"), first);
  write_state(3);
  const Json after = get_json("/api/completion");
  EXPECT_EQ(after["counts"]["done"], 3);
  EXPECT_NE(after, first);
}

TEST_F(CompletionRoute, ClosedWithoutCatalog) {
  const fs::path version = app_->data() / "catalog" / "version.txt";
  fs::rename(version, version.string() + ".away");
  httplib::Client client = app_->client();
  auto res = client.Get("/api/completion");
  // The file goes back before the first assertion, because a failing ASSERT leaves the test at
  // once and later tests would find no catalog.
  fs::rename(version.string() + ".away", version);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_EQ(Json::parse(res->body), (Json{{"error", "catalog_missing"}}));
}

}  // namespace
}  // namespace quenlow
