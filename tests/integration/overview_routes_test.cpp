// The overview, history, diagnostics and backup routes of the real quenlow-dashboard over HTTP, on
// the small sample catalog and a data folder that holds secrets the answers must never carry.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/catalog_gen.h"
#include "support/test_support.h"
#include "util/json.h"
#include "util/zip.h"
#include "sample_dashboard.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;

// Seeds one data folder with a small account, a log and several private values, starts a dashboard
// on it and reads its overview, history, diagnostics and export routes. The planted token, player
// name, player id and paths are what the diagnostics test later searches for, so seeding and
// checks have to change together. The export test uses the same folder to see which files get into
// the backup. All files are written before the server starts, and the tests only read.
const std::string TOKEN = "Qw3-rty_uiop4sdfGHJKL9zxcvbnm12Ab";
// Holds letters outside ASCII, so hiding the name is tested on multi-byte UTF-8 text.
const std::string PLAYER = "Kommandør Ærin";

class OverviewRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new testing::TempDir("quenlow-overview");
    const fs::path data = tmp_->path() / "data";
    // A home folder of the test's own, passed as HOME below. Its path appears in a log line, which
    // lets the diagnostics test look for it in the answer.
    home_ = tmp_->path() / "home-of-aerin";
    fs::create_directories(home_);
    tools::generate_catalog_local(data / "catalog", tools::CatalogGenOptions{});
    // One module at level 12 and one job taking the same bid to level 13. The job starts at 100
    // and lasts 50 seconds, so it ended long ago by any real clock. The profile carries the name
    // and id that diagnostics must leave out.
    Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"},
                  {"records",
                   {{"module", {{"0", {{"bid", 0}, {"level", 12}}}}},
                    {"job", {{"u1", {{"job_type", 1}, {"bid", 0}, {"level", 13}, {"start_time", 100}, {"duration", 50}}}}}}},
                  {"other", {{"profile", {{"level", 12}, {"name", PLAYER}, {"id", 99887766}, {"xp", 4321}}}}}};
    testing::write_text(data / "state.json", json::compact(state));
    // From here on come files for the export test: the two token files, the unfinished state.tmp
    // and the nested file must stay out of the backup, while settings.json and sync_log.jsonl
    // belong in it.
    testing::write_text(data / "token.txt", TOKEN);
    testing::write_text(data / "hud_token.txt", "hud-secret");
    testing::write_text(data / "state.tmp", "half written");
    testing::write_text(data / "settings.json", R"({"theme":"dark"})");
    testing::write_text(data / "sync_log.jsonl", "{\"a\":1}\n");
    testing::write_text(data / "nested" / "inside.json", "{}");
    // One ordinary line, then two errors: the first carries the token and the player name, the
    // second a path in the home folder.
    testing::write_text(data / "app.log",
                        "2026-01-01 10:00:00,000 Dashboard started\n"
                        "2026-01-01 10:00:01,000 Sync error: bad token " + TOKEN + " from " + PLAYER + "\n" +
                            "2026-01-01 10:00:02,000 Error reading " + (home_ / "notes.json").string() + "\n");
    app_ = new testing::RunningDashboard(tmp_->path(), "quenlow-dashboard", {{"HOME", home_.string()}});
  }
  static void TearDownTestSuite() {
    delete app_;
    delete tmp_;
  }

  static httplib::Result get(const std::string& path) {
    httplib::Client c("127.0.0.1", app_->port());
    c.set_read_timeout(30, 0);
    return c.Get(path.c_str());
  }
  // Errors that answer in JSON are read the same way, by passing the status expected.
  static Json get_json(const std::string& path, int status = 200) { return testing::json_of(get(path), path, status); }

  static inline testing::TempDir* tmp_ = nullptr;
  static inline testing::RunningDashboard* app_ = nullptr;
  static inline fs::path home_;
};

TEST_F(OverviewRoutes, Overview) {
  const Json view = get_json("/api/overview");
  std::vector<std::string> keys;
  for (const auto& [k, v] : view.items()) keys.push_back(k);
  // The comparison covers the order of the keys too.
  EXPECT_EQ(keys, (std::vector<std::string>{"ops", "xp", "military_might", "synced_at", "counts", "mission_counts",
                                            "artifacts", "next_ops", "resources", "jobs", "catalog_version"}));
  EXPECT_EQ(view["ops"], 12);
  EXPECT_EQ(view["xp"], 4321);
  // The next level after the profile's 12.
  EXPECT_EQ(view["next_ops"]["level"], 13);
  ASSERT_EQ(view["jobs"].size(), 1u);
  const std::string what = view["jobs"][0]["what"];
  // The building's name in the middle comes from the catalog and isn't checked; the arrow must
  // show the job's level, 13.
  EXPECT_TRUE(what.starts_with("Building: ") && what.ends_with(" → L13")) << what;
  // Start 100 plus duration 50.
  EXPECT_EQ(view["jobs"][0]["ends_at"], 150);
  // A finished job stays at 0 and doesn't go negative.
  EXPECT_EQ(view["jobs"][0]["remaining"], 0);
  EXPECT_GT(view["mission_counts"].size(), 0u);
}

TEST_F(OverviewRoutes, History) {
  // With no history in the folder there are no points, and "since" is null rather than left out.
  const Json empty = {{"points", Json::array()}, {"since", nullptr}};
  EXPECT_EQ(get_json("/api/history"), empty);
  EXPECT_EQ(get_json("/api/history?days="), empty);
  // A fraction of a day is a valid number here; only text that isn't a number is refused, with a
  // 400.
  EXPECT_EQ(get_json("/api/history?days=0.5"), empty);
  EXPECT_EQ(get_json("/api/history?days=soon", 400)["error"], "days must be a number");
}

TEST_F(OverviewRoutes, DiagnosticsHoldNothingPersonal) {
  auto res = get("/api/diagnostics");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  const std::string& text = res->body;
  // rfind with position 0 can match only at the very start, so this tests the first line.
  EXPECT_EQ(text.rfind("Quenlow 1.3.0 (source)\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nCatalog "), std::string::npos);
  EXPECT_NE(text.find("\nLast sync 2026-01-01T00:00:00+00:00\n"), std::string::npos);
  // Counts by record type, matching the one job and one module in the seeded state.
  EXPECT_NE(text.find("\nRecords: job 1, module 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPorts: receiver 8270, dashboard " + std::to_string(app_->port()) + "\n"), std::string::npos);
  // The error follows the heading directly, so the ordinary log line before it was left out, and
  // the token has become [hidden].
  EXPECT_NE(text.find("\nRecent errors:\n  2026-01-01 10:00:01,000 Sync error: bad token [hidden]"), std::string::npos)
      << text;
  EXPECT_NE(text.back(), '\n');
  // None of the planted values may occur anywhere in the text, whether they came from the state,
  // the log, a file or a folder path.
  for (const std::string& planted : {TOKEN, PLAYER, std::string("99887766"), home_.string(),
                                     (tmp_->path() / "data").string(), std::string("hud-secret")})
    EXPECT_EQ(text.find(planted), std::string::npos) << planted << " in\n" << text;
}

TEST_F(OverviewRoutes, ThreadStacks) {
  auto res = get("/api/diagnostics/threads");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  // The text must open with a "--- " heading.
  EXPECT_EQ(res->body.rfind("--- ", 0), 0u) << res->body;
}

TEST_F(OverviewRoutes, ExportHoldsTheJsonFilesOnly) {
  auto res = get("/api/export");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/zip");
  EXPECT_EQ(res->get_header_value("Content-Disposition"), "attachment; filename=\"hollin-backup.zip\"");
  const auto entries = zip::read(res->body);
  const fs::path data = tmp_->path() / "data";
  std::vector<std::string> names;
  // Each entry must hold the same bytes as the file of that name on disk.
  for (const auto& e : entries) {
    names.push_back(e.name);
    EXPECT_EQ(e.data, testing::read_text(data / e.name)) << e.name;
  }
  // An exact list, so anything extra fails: the token files, the log, the temporary file, the
  // nested file and the catalog folder all have to be absent.
  EXPECT_EQ(names, (std::vector<std::string>{"settings.json", "state.json", "sync_log.jsonl"}));
}

}  // namespace
}  // namespace quenlow
