// The HUD: the alliance schedule's next starts, the summary over a small hand-made account, and the phone
// server's answers against a real server on a free port.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "base/paths.h"
#include "base/prefs.h"
#include "model/snapshot.h"
#include "model_fixture.h"
#include "server/hudlan.h"
#include "support/test_support.h"
#include "views/alliance/next_events.h"
#include "views/hud/hud.h"

namespace quenlow {
namespace {

using testing::tr;

// Days count from Monday as 0, so 2 is Wednesday and 6 is Sunday. A start must lie strictly after
// now: at 19:00:00 a daily 19:00 event moves to the next day, 86400 seconds on, and a Wednesday
// 18:00 event moves almost a whole week, 7 * 86400 - 3600.
TEST(AllianceSchedule, NextStarts) {
  const data::LocalTime wednesday{2026, 12, 16, 19, 0, 0};
  const struct {
    Json event;
    data::LocalTime now;
    Json next;  // null: left out
    // Counted from the clock's exact second, not its minute: from 23:30:10 to 00:15 is 44 minutes
    // and 50 seconds, so 2690.
    int64_t in_seconds;
    const char* when;
  } cases[] = {
      {{{"day", "daily"}, {"time", "20:00"}}, wednesday, "2026-12-16T20:00", 3600, "Every day 20:00"},
      {{{"day", "daily"}, {"time", "19:00"}}, wednesday, "2026-12-17T19:00", 86400, "Every day 19:00"},  // now exactly
      {{{"day", 2}, {"time", "21:30"}}, wednesday, "2026-12-16T21:30", 9000, "Wednesday 21:30"},
      {{{"day", 2}, {"time", "18:00"}}, wednesday, "2026-12-23T18:00", 7 * 86400 - 3600, "Wednesday 18:00"},
      {{{"day", 0}, {"time", "08:00"}}, wednesday, "2026-12-21T08:00", 5 * 86400 - 11 * 3600, "Monday 08:00"},
      {{{"day", 6}, {"time", "23:59"}}, {2026, 12, 31, 23, 59, 30}, "2027-01-03T23:59", 3 * 86400 - 30, "Sunday 23:59"},
      {{{"day", "daily"}, {"time", "00:15"}}, {2026, 12, 31, 23, 30, 10}, "2027-01-01T00:15", 2690, "Every day 00:15"},
      {{{"day", 7}, {"time", "08:00"}}, wednesday, nullptr, 0, ""},
      {{{"day", "daily"}, {"time", "24:00"}}, wednesday, nullptr, 0, ""},
      {{{"day", "daily"}, {"time", "8"}}, wednesday, nullptr, 0, ""},
  };
  for (const auto& c : cases) {
    // The row is const, so a copy takes the extra keys; remind is checked below to show that it
    // passes through.
    Json event = c.event;
    event["name"] = "Territory";
    event["remind"] = 15;
    const Json got = data::next_events(Json::array({event}), c.now);
    // A day past 6, the hour 24 and a time without minutes each drop the event from the result and
    // raise no error.
    if (c.next.is_null()) {
      EXPECT_EQ(got, Json::array()) << c.event;
      continue;
    }
    // The ASSERT must come first, since got[0] on an empty const array is undefined behaviour.
    ASSERT_EQ(got.size(), 1u) << c.event;
    EXPECT_EQ(got[0]["next"], c.next) << c.event;
    EXPECT_EQ(got[0]["in_seconds"], c.in_seconds) << c.event;
    EXPECT_EQ(got[0]["when"], c.when) << c.event;
    EXPECT_EQ(got[0]["remind"], 15) << "the event's own keys stay";
  }
  // The later event is given first, so only sorting by start can put the 19:30 one ahead of the
  // 22:00 one.
  const Json both = data::next_events(Json::array({Json{{"name", "Late"}, {"day", "daily"}, {"time", "22:00"}},
                                                   Json{{"name", "Soon"}, {"day", "daily"}, {"time", "19:30"}}}),
                                      wednesday);
  EXPECT_EQ(both[0]["name"], "Soon");
}

// A fixed clock in seconds. The job times below are offsets from it, so the time left can be
// checked exactly.
constexpr int64_t NOW = 1'800'000'000;

// Puts a catalog and a state file on disk for data::take_snapshot() to read, so the tests cover
// the way from the files to the summary.
class HudWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Json summary = Json::array(), titles = Json::array();
    // Integer division gives neighbours the same level: 84 and 85 both get 100 - 42 = 58, the
    // lowest. Such ties are what the order by name is checked on.
    for (int64_t id = 1; id <= 85; ++id) {
      summary.push_back(Json{{"id", id}, {"recommeded_level", 100 - id / 2}});
      // Adding 1000 keeps the numbers at four digits, so sorting by name as text gives the same
      // order as sorting by id.
      titles.push_back(tr(id, "mission_title", "Mission " + std::to_string(1000 + id)));
    }
    files_.files["summary/mission.json"] = summary;
    files_.files["translations/mission_titles.json"] = titles;
    files_.write(dirs_.paths().CATALOG);
    // Comes after the write, so that catalog data kept from an earlier test can't be used in place
    // of these files.
    data::forget_catalog();

    Json jobs = Json::object();
    // Takes the wanted end and works back: start is ends - 1000 and duration is 1000, so start
    // plus duration is ends again.
    auto job = [&](const std::string& key, int64_t type, int64_t ends) {
      jobs[key] = Json{{"job_type", type}, {"start_time", ends - 1000}, {"duration", 1000}};
    };
    // t0 ends last, at NOW + 1000, and t9 first, at NOW + 550, so the order of the keys is the
    // reverse of the order expected in the summary.
    for (int i = 0; i < 10; ++i) job("t" + std::to_string(i), 2, NOW + 1000 - i * 50);  // ten ship timers
    job("ended", 2, NOW - 1);
    job("away1", 13, NOW + 900);
    job("away2", 13, NOW + 300);
    Json active = Json::object();
    for (int64_t id = 1; id <= 85; ++id) active[std::to_string(id)] = Json{{"mid", id}};
    active["unknown"] = Json{{"mid", 999}};
    // The summary returns updated_at as synced_at and the profile's level as ops.
    state_ = Json{{"updated_at", "2026-01-01T00:00:00+00:00"},
                  {"records", {{"job", jobs}, {"active_mission", active}}},
                  {"other", {{"profile", {{"level", 31}}}}}};
    testing::write_text(dirs_.paths().STATE_FILE, json::compact(state_));
  }

  testing::ModelDirs dirs_;
  testing::CatalogFiles files_;
  // Kept as a member so that a test can change the state and write the file again.
  Json state_;
};

TEST_F(HudWorld, Summary) {
  // Seen from 19:00, these start in 7200, 1800 and 3600 seconds. The list expected below holds the
  // two soonest, without the Armada.
  const Json events = Json::array({Json{{"name", "Armada"}, {"day", "daily"}, {"time", "21:00"}, {"remind", 10}},
                                   Json{{"name", "Raid"}, {"day", "daily"}, {"time", "19:30"}, {"remind", 10}},
                                   Json{{"name", "War"}, {"day", "daily"}, {"time", "20:00"}, {"remind", 10}}});
  // Two separate clocks go in: NOW for the job timers and the local time for the events. They
  // don't have to name the same moment.
  const Json hud = hud::summary(data::take_snapshot(), NOW, {2026, 12, 16, 19, 0, 0}, events);
  EXPECT_EQ(hud["ops"], 31);
  EXPECT_EQ(hud["synced_at"], "2026-01-01T00:00:00+00:00");
  EXPECT_EQ(hud["now"], NOW);
  // Six of the ten, soonest first; the one that ended a second ago and the away teams are not timers.
  ASSERT_EQ(hud["timers"].size(), 6u);
  // This is t9, at 1000 - 9 * 50 = 550 seconds. The sixth and last shown is t4, at 1000 - 4 * 50 =
  // 800.
  EXPECT_EQ(hud["timers"][0], (Json{{"what", "Ship"}, {"ends_at", NOW + 550}, {"left", 550}}));
  EXPECT_EQ(hud["timers"][5]["left"], 800);
  // Both type 13 jobs are still running, so out is 2 and ready is 0; next_left belongs to the
  // sooner one, away2.
  EXPECT_EQ(hud["away"], (Json{{"out", 2}, {"next_left", 300}, {"ready", 0}}));
  EXPECT_EQ(hud["boosts"], Json::array());
  EXPECT_EQ(hud["alliance"], Json::array({Json{{"name", "Raid"}, {"when", "Every day 19:30"}, {"left", 1800}},
                                          Json{{"name", "War"}, {"when", "Every day 20:00"}, {"left", 3600}}}));
  EXPECT_EQ(hud["warnings"], Json::array());
  // The unknown mission is left out; 80 of the 85, by level, then name.
  ASSERT_EQ(hud["missions"].size(), 80u);
  // Lowest level first. In this order the five missions past the limit are ids 1 to 5, at levels
  // 98 to 100.
  EXPECT_EQ(hud["missions"][0], (Json{{"id", 84}, {"name", "Mission 1084"}, {"level", 58}}));
  EXPECT_EQ(hud["missions"][1]["id"], 85);

  // No away team out and no events.
  state_["records"]["job"].erase("away1");
  state_["records"]["job"].erase("away2");
  testing::write_text(dirs_.paths().STATE_FILE, json::compact(state_) + " ");
  const Json quiet = hud::summary(data::take_snapshot(), NOW, {2026, 12, 16, 19, 0, 0}, Json::array());
  // With nobody out, next_left is null and not 0, which would read as a team due back now.
  EXPECT_EQ(quiet["away"], (Json{{"out", 0}, {"next_left", nullptr}, {"ready", 0}}));
  EXPECT_EQ(quiet["alliance"], Json::array());
}

// The phone server on a free port, with a HUD page in the app folder.
class PhoneServer : public HudWorld {
 protected:
  // The base class has to run first: this copies the current paths, changes only the port and puts
  // them back, then writes the page into the app folder.
  void SetUp() override {
    HudWorld::SetUp();
    paths::Paths p = paths::get();
    p.HUD_PORT = testing::free_port();
    paths::use(p);
    testing::write_text(p.APP_DIR / "dashboard" / "static" / "hud.html", "<!doctype html><title>HUD</title>");
  }
  // Runs even when an ASSERT ends the test early, so the server is stopped before the fixture's
  // members are destroyed.
  void TearDown() override { hudlan::stop(); }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", paths::get().HUD_PORT);
    c.set_read_timeout(10, 0);
    return c;
  }
};

TEST_F(PhoneServer, AnswersOnlyThePageAndTheKeyedSummary) {
  // Called with no argument, apply() goes by the saved preference; the tests further down pass the
  // setting in directly.
  prefs::save(Json{{"hud_phone", true}});
  const Json on = hudlan::apply();
  ASSERT_EQ(on["on"], true) << on;
  EXPECT_EQ(on["error"], nullptr);
  EXPECT_EQ(on["port"], paths::get().HUD_PORT);
  const std::string key = hudlan::key();
  EXPECT_EQ(key.size(), 24u);
  // The url may be null while the server is on, so the link is checked only when there is one.
  if (on["url"].is_string()) EXPECT_NE(on["url"].get<std::string>().find("/hud.html?k=" + key), std::string::npos);

  auto c = client();
  // Far longer than a real key, yet it must get the same 403 as any other wrong one.
  const std::string long_key(20000, 'a');
  const struct {
    std::string path;
    int status;
    std::string type;
    std::string body;  // "*": any
  } cases[] = {
      {"/", 200, "text/html; charset=utf-8", "<!doctype html><title>HUD</title>"},
      {"/hud.html?k=whatever", 200, "text/html; charset=utf-8", "*"},
      {"/api/hud?k=" + key, 200, "application/json", "*"},
      {"/api/hud?k=" + key + "&k=wrong", 200, "application/json", "*"},  // the first k counts
      {"/api/hud?k=wrong&k=" + key, 403, "application/json", R"({"error":"bad key"})"},
      {"/api/hud", 403, "application/json", R"({"error":"bad key"})"},
      {"/api/hud?k=", 403, "application/json", R"({"error":"bad key"})"},
      {"/api/hud?k=" + key.substr(0, 23), 403, "application/json", R"({"error":"bad key"})"},
      {"/api/hud?k=" + key + "x", 403, "application/json", R"({"error":"bad key"})"},
      {"/api/hud?k=%C3%A9%C3%A9", 403, "application/json", R"({"error":"bad key"})"},
      {"/api/hud?k=" + long_key, 403, "application/json", R"({"error":"bad key"})"},
      {"/favicon.ico", 404, "text/plain", ""},
      {"/api/prefs", 404, "text/plain", ""},
      {"/api/settings", 404, "text/plain", ""},
      {"/static/app.js", 404, "text/plain", ""},
  };
  for (const auto& c_ : cases) {
    auto res = c.Get(c_.path);
    // Messages show just 60 characters of the path, because one row's path holds the 20000
    // character key.
    ASSERT_TRUE(res) << c_.path.substr(0, 60);
    EXPECT_EQ(res->status, c_.status) << c_.path.substr(0, 60);
    EXPECT_EQ(res->get_header_value("Content-Type"), c_.type) << c_.path.substr(0, 60);
    if (c_.body != "*") EXPECT_EQ(res->body, c_.body) << c_.path.substr(0, 60);
    // These headers are expected on refusals and unknown paths as well as on the page and the
    // summary.
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store") << c_.path.substr(0, 60);
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << c_.path.substr(0, 60);
    EXPECT_EQ(res->get_header_value("Referrer-Policy"), "no-referrer") << c_.path.substr(0, 60);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size())) << c_.path.substr(0, 60);
  }
  const Json hud = Json::parse(c.Get("/api/hud?k=" + key)->body);
  EXPECT_EQ(hud["ops"], 31);
  // Looks for a comma followed by a space, so a text in the summary that held one would fail this
  // too.
  EXPECT_EQ(c.Get("/api/hud?k=" + key)->body.find(", "), std::string::npos) << "compact JSON";
  // The method is refused before key or path matter: the summary without a key, the page and an
  // unknown path all give 405 with an empty body.
  for (const char* path : {"/api/hud", "/", "/api/prefs"}) {
    auto res = c.Post(path, "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 405) << path;
    EXPECT_EQ(res->body, "") << path;
  }

  // A new link: the old key fails.
  const std::string fresh = hudlan::new_key();
  EXPECT_NE(fresh, key);
  EXPECT_EQ(c.Get("/api/hud?k=" + key)->status, 403);
  EXPECT_EQ(c.Get("/api/hud?k=" + fresh)->status, 200);

  // Switched off: the server stops and the status says so.
  prefs::save(Json{{"hud_phone", false}});
  EXPECT_EQ(hudlan::apply(), (Json{{"on", false}, {"error", nullptr}, {"port", paths::get().HUD_PORT}, {"url", nullptr}}));
  // A false result means that no response came at all, unlike an error status, which would still
  // be a response.
  EXPECT_FALSE(client().Get("/"));
}

TEST_F(PhoneServer, KeyFileAndPortInUse) {
  const auto file = paths::get().DATA / "hud_token.txt";
  // An empty, a blank and a 10 character file are all replaced by a new 24 character key.
  for (const char* stored : {"", "   \n", "short10chr"}) {
    testing::write_text(file, stored);
    const std::string k = hudlan::key();
    EXPECT_EQ(k.size(), 24u) << stored;
    EXPECT_EQ(hudlan::key(), k) << "kept once made";
  }
  // White space around a stored key is trimmed; the 24 letters left are accepted as they are.
  testing::write_text(file, "  abcdefghijklmnopqrstuvwx  \n");
  EXPECT_EQ(hudlan::key(), "abcdefghijklmnopqrstuvwx");

  // Another program holds the port.
  httplib::Server other;
  // Binding is enough to hold the port, so this server never has to listen.
  ASSERT_TRUE(other.bind_to_port("0.0.0.0", paths::get().HUD_PORT));
  const Json busy = hudlan::apply(Json{{"hud_phone", true}});
  EXPECT_EQ(busy["on"], false);
  EXPECT_EQ(busy["error"], "Port " + std::to_string(paths::get().HUD_PORT) + " is in use by another program.");
  // Switching off clears the error even though the other server still holds the port.
  EXPECT_EQ(hudlan::apply(Json{{"hud_phone", false}})["error"], nullptr);
}

TEST_F(PhoneServer, ASummaryThatFailsAnswersFailedAndTheServerGoesOn) {
  ASSERT_EQ(hudlan::apply(Json{{"hud_phone", true}})["on"], true);
  // Broken only after the server has started, so the failure comes up while a request with a good
  // key is being answered.
  testing::write_text(dirs_.paths().STATE_FILE, "{ not json");
  auto c = client();
  auto res = c.Get("/api/hud?k=" + hudlan::key());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(res->body, R"({"error":"failed"})");
  // The two spaces leave the JSON's value alone but give the file another length than the one
  // SetUp wrote, so it can't pass for that earlier file.
  testing::write_text(dirs_.paths().STATE_FILE, json::compact(state_) + "  ");
  EXPECT_EQ(c.Get("/api/hud?k=" + hudlan::key())->status, 200);
}

}  // namespace
}  // namespace quenlow
