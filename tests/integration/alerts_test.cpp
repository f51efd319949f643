// The app's watcher end to end: a timer synced through the receiver finishes and shows up once in
// the alert feed; the test alert; odd `since` values.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>

#include "lib/catalog_gen.h"
#include "support/test_support.h"
#include "util/json.h"

namespace quenlow {
namespace {

using testing::RunningDashboard;
using testing::TempDir;
namespace fs = std::filesystem;

int64_t unix_now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The game mod's timer record, as the mod simulator shapes it.
Json job(const std::string& uuid, int64_t start, int64_t duration) {
  return Json{{"type", "job"},        {"uuid", uuid},         {"job_type", 2},
              {"start_time", start}, {"duration", duration}, {"reduction", 0}};
}

class AppAlerts : public ::testing::Test {
 protected:
  void SetUp() override {
    tools::generate_catalog_local(tmp_.path() / "data" / "catalog", tools::CatalogGenOptions{});
    receiver_port_ = testing::free_port();
    app_ = std::make_unique<RunningDashboard>(
        tmp_.path(), "quenlow",
        std::map<std::string, std::string>{{"HL_NO_WATCHER", "0"},
                                           {"HL_TEST_HOOKS", "1"},
                                           {"HL_WATCHER_SECONDS", "0.2"},
                                           {"VRK_RECEIVER_PORT", std::to_string(receiver_port_)}});
    ASSERT_TRUE(testing::wait_until([&] { return fs::exists(tmp_.path() / "data" / "token.txt"); }));
    token_ = testing::read_text(tmp_.path() / "data" / "token.txt");
  }

  void sync(const Json& batch) {
    httplib::Client c("127.0.0.1", receiver_port_);
    c.set_read_timeout(20, 0);
    auto res = c.Post("/", {{"vrk-sync-token", token_}}, batch.dump(), "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
  }

  httplib::Result get(const std::string& path) {
    httplib::Client c("127.0.0.1", app_->port());
    c.set_read_timeout(20, 0);
    return c.Get(path.c_str());
  }

  Json alerts(const std::string& query = "") {
    auto res = get("/api/alerts" + query);
    if (!res || res->status != 200) return Json();
    return json::parse(res->body);
  }

  // The bodies of the feed's events.
  std::vector<std::string> bodies() {
    std::vector<std::string> out;
    const Json feed = alerts();
    for (const auto& e : json::field(feed, "events")) out.push_back(e["body"].get<std::string>());
    return out;
  }

  TempDir tmp_{"quenlow-alerts"};
  int receiver_port_ = 0;
  std::string token_;
  std::unique_ptr<RunningDashboard> app_;
};

TEST_F(AppAlerts, AFinishedTimerAlertsExactlyOnce) {
  const int64_t now = unix_now();
  // One long finished before the start (remembered quietly), one that ends in a moment, one later.
  sync(Json::array({job("old", now - 7200, 60), job("soon", now, 2), job("later", now, 4)}));
  ASSERT_TRUE(testing::wait_until([&] { return bodies().size() >= 2; }, std::chrono::seconds(30))) << alerts().dump();
  // Many passes have looked at the first finished job by the time the second alert is there.
  EXPECT_EQ(bodies(), (std::vector<std::string>{"Ship is done.", "Ship is done."}));
  const Json feed = alerts();
  EXPECT_EQ(feed["latest"], 2);
  EXPECT_EQ(feed["warnings"], Json::array());
  EXPECT_EQ(feed["events"][0]["id"], 1);
  EXPECT_EQ(feed["events"][0]["kind"], "timer");
  EXPECT_EQ(feed["events"][0]["title"], "Timer finished");
  EXPECT_EQ(feed["events"][0]["level"], "info");
  EXPECT_EQ(alerts("?since=1")["events"].size(), 1u);
}

TEST_F(AppAlerts, ASyncGivesOneProgressSnapshot) {
  const fs::path history = tmp_.path() / "data" / "history.jsonl";
  const int64_t now = unix_now();
  sync(Json::array({Json{{"type", "resource"}, {"rid", 1}, {"amount", 10}}}));
  ASSERT_TRUE(testing::wait_until([&] { return fs::exists(history); }, std::chrono::seconds(30)));
  // A second sync ten seconds later with a timer that ends at once: its alert shows that a pass has seen the
  // new sync, which is too soon after the first snapshot for another.
  sync(Json::array({Json{{"type", "resource"}, {"rid", 1}, {"amount", 11}}, job("soon", now, 1)}));
  ASSERT_TRUE(testing::wait_until([&] { return bodies().size() >= 1; }, std::chrono::seconds(30))) << alerts().dump();
  const std::string text = testing::read_text(history);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  auto res = get("/api/history");
  ASSERT_TRUE(res);
  const Json series = json::parse(res->body);
  ASSERT_EQ(series["points"].size(), 1u) << res->body;
  EXPECT_EQ(series["since"], series["points"][0]["t"]);
}

TEST_F(AppAlerts, TestAlertAndOddSinceValues) {
  httplib::Client c("127.0.0.1", app_->port());
  auto posted = c.Post("/api/alerts/test", "{}", "application/json");
  ASSERT_TRUE(posted);
  ASSERT_EQ(posted->status, 200);
  const Json event = json::parse(posted->body);
  EXPECT_EQ(event["kind"], "test");
  EXPECT_EQ(event["title"], "Test alert");
  EXPECT_EQ(event["body"], "Alerts are working.");
  const int64_t id = event["id"].get<int64_t>();

  struct Case {
    const char* query;
    size_t events;
  } cases[] = {{"", 1},          {"?since=", 1},   {"?since=0", 1},  {"?since=-5", 1},
               {"?since=%2B0", 1}, {"?since=1", 0}, {"?since=99999999999999999999999", 0},
               {"?since=-99999999999999999999999", 1}};
  for (const auto& c : cases) {
    const Json feed = alerts(c.query);
    ASSERT_TRUE(feed.is_object()) << c.query;
    EXPECT_EQ(feed["events"].size(), c.events) << c.query;
    EXPECT_EQ(feed["latest"], id) << c.query;
  }
  // Text that is no number fails like any number in a query.
  auto bad = get("/api/alerts?since=abc");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 500);

  // Switched off master toasts leave the feed alone; /api/settings reports the switch.
  auto off = c.Post("/api/settings/alerts", R"({"on":false})", "application/json");
  ASSERT_TRUE(off);
  EXPECT_EQ(json::parse(get("/api/settings")->body)["alerts"], false);
  EXPECT_EQ(json::parse(c.Post("/api/alerts/test", "{}", "application/json")->body)["id"], id + 1);
}

// The app runs its watcher on a thread of that name; HL_NO_WATCHER=1 keeps it off.
TEST(AppWatcher, RunsUnlessSwitchedOff) {
  for (const std::string off : {"0", "1"}) {
    TempDir tmp("quenlow-watcher");
    testing::write_text(tmp.path() / "data" / "catalog" / "version.txt", "1.0\n");
    RunningDashboard app(tmp.path(), "quenlow", {{"HL_NO_WATCHER", off}});
    auto threads = [&] {
      auto res = httplib::Client("127.0.0.1", app.port()).Get("/api/diagnostics/threads");
      return res && res->status == 200 ? res->body : std::string();
    };
    if (off == "0")
      EXPECT_TRUE(testing::wait_until([&] { return threads().find("--- Watcher") != std::string::npos; })) << threads();
    else
      EXPECT_EQ(threads().find("--- Watcher"), std::string::npos) << threads();
  }
}

}  // namespace
}  // namespace quenlow
