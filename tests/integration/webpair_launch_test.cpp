// A website connect code that arrives with a second start of the app (a "tessaria://connect/..." link or
// the installer's file name): the second copy hands it to the running one and ends, and the running copy
// claims it at the web service stand-in, waits for the approval and adds the web target to the mod's
// settings. Real program, real data folder, real game folder, the stand-in over real HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include "base/paths.h"
#include "lib/fake_game.h"
#include "lib/web_service.h"
#include "setup/toml_json.h"
#include "support/test_support.h"
#include "util/files.h"
#include "util/json.h"

namespace quenlow {
namespace {

using testing::ChildProcess;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSyncUrl = "https://sync.example.net/v1/ingest";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class WebpairLaunch : public ::testing::Test {
 protected:
  WebpairLaunch() {
    // Approves every pairing on its first poll, two seconds after it began (the app polls at least
    // two seconds apart).
    tools::WebService::Options options;
    options.interval = 1;
    options.approve_after_polls = 1;
    options.sync_url = kSyncUrl;
    service_ = std::make_unique<tools::WebService>(options);
    tools::write_fake_game(game_, {.receiver_port = receiver_port_});
  }

  fs::path data() const { return tmp_ / "data"; }
  std::string log() const { return testing::read_text(data() / "app.log"); }
  std::string mod_settings() const { return testing::read_text(game_ / "community_patch_settings.toml"); }

  // The web target of the mod's settings as written ({} when there is none).
  Json web_target() const {
    const auto doc = setup::parse_toml(mod_settings());
    EXPECT_TRUE(doc.has_value()) << mod_settings();
    if (!doc) return Json::object();
    const Json& t = json::field(json::field(json::field(*doc, "sync"), "targets"), "vantry_web");
    return t.is_object() ? t : Json::object();
  }

  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args) {
    const std::map<std::string, std::string> env{{"HOLLIN_DATA", data().string()},
                                                 {"VRK_RECEIVER_PORT", std::to_string(receiver_port_)},
                                                 {"VRK_DASHBOARD_PORT", std::to_string(dashboard_port_)},
                                                 {"HL_NO_TRAY", "1"},
                                                 {"HL_NO_WATCHER", "1"},
                                                 // The approval page is only logged, never opened.
                                                 {"HL_TEST_HOOKS", "1"},
                                                 {"TSY_WEB_BASE", service_->base_url()}};
    return std::make_unique<ChildProcess>(testing::bin_dir() / "quenlow", args, env, tmp_.path());
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", dashboard_port_);
    c.set_connection_timeout(2s);
    c.set_read_timeout(30s);
    return c;
  }
  Json get(const std::string& path) const {
    auto res = client().Get(path);
    return res && res->status == 200 ? json::try_parse(res->body) : Json();
  }
  Json post(const std::string& path, const Json& body = Json::object()) const {
    auto res = client().Post(path, body.dump(), "application/json");
    EXPECT_TRUE(res && res->status == 200) << path << (res ? res->body : "");
    return res ? json::try_parse(res->body) : Json();
  }

  // The main copy, once its dashboard answers.
  std::unique_ptr<ChildProcess> start_running() {
    auto app = start({"--background"});
    EXPECT_TRUE(testing::wait_until([&] { return get("/api/version").contains("version") || !app->running(); }));
    EXPECT_TRUE(app->running()) << app->stderr_text();
    return app;
  }

  // A second copy started with `args`: it must hand over and end by itself.
  void start_second(const std::vector<std::string>& args) {
    auto second = start(args);
    EXPECT_EQ(second->wait(60s), std::optional<int>(0)) << second->stderr_text();
  }

  // Waits for the `n`th claim at the stand-in (the app marks the pairing as begun before it sends
  // one), then until that pairing settles; gives its status.
  Json settled(size_t n) const {
    EXPECT_TRUE(testing::wait_until([&] { return claims().size() >= n; }, 60s)) << n << " claims";
    Json s;
    EXPECT_TRUE(testing::wait_until(
        [&] {
          s = get("/api/webpair");
          return s.is_object() && s["state"] != "idle" && s["state"] != "starting" && s["state"] != "waiting";
        },
        60s))
        << s;
    return s;
  }

  std::vector<std::string> claims() const {
    std::vector<std::string> out;
    for (const auto& c : service_->calls())
      if (c.starts_with("/api/pair/claim ")) out.push_back(c);
    return out;
  }

  testing::TempDir tmp_{"quenlow-webpair-launch"};
  int receiver_port_ = testing::free_port();
  int dashboard_port_ = testing::free_port();
  fs::path game_ = tmp_ / "game";
  std::unique_ptr<tools::WebService> service_;
};

TEST_F(WebpairLaunch, SecondStartHandsItsCodeToTheRunningCopy) {
  testing::write_text(data() / "settings.json", Json{{"game_dir", game_.string()}}.dump());
  auto app = start_running();
  const struct {
    std::vector<std::string> args;
    std::string code;
    std::string source;
  } cases[] = {
      {{"--background", "tessaria://connect/ABCDEFGH2345"}, "ABCDEFGH2345", "link"},
      // The browser's name for a second download of the same installer.
      {{"--background", "--installer", (tmp_ / "Downloads" / "quenlow-setup-kmnpqrst6789 (2).exe").string()},
       "KMNPQRST6789",
       "installer"},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    start_second(c.args);
    const Json s = settled(++n);
    EXPECT_EQ(s["state"], "connected") << s;
    EXPECT_EQ(s["connected_to"], kSyncUrl);
    EXPECT_EQ(s["pending_code"], false);
    EXPECT_FALSE(s.contains("secret"));

    // One claim of this code, with the device label.
    const auto made = claims();
    ASSERT_EQ(made.size(), n);
    const Json body = json::try_parse(made.back().substr(std::string("/api/pair/claim ").size()));
    EXPECT_EQ(body, (Json{{"code", c.code}, {"label", fmt::format("Quenlow {} on Windows", paths::VERSION)}}));
    EXPECT_EQ(count_of(log(), "Started with a website connect code (" + c.source + ")"), 1u);
    EXPECT_TRUE(contains(log(), "Test run: not opening " + service_->base_url() + "/approve/" + c.code))
        << log();

    // The mod's settings gained the web target beside the player's own.
    const Json target = web_target();
    EXPECT_EQ(target.value("url", ""), kSyncUrl);
    EXPECT_TRUE(target.value("token", "").starts_with("tsy_")) << target;
    EXPECT_TRUE(contains(mod_settings(), "[sync.targets.guild_tools]"));

    // Disconnecting takes it out again, ready for the next case.
    const Json off = post("/api/webpair/disconnect");
    EXPECT_EQ(off["state"], "disconnected") << off;
    EXPECT_EQ(off["connected_to"], nullptr);
    EXPECT_EQ(web_target(), Json::object());
  }
  EXPECT_EQ(count_of(log(), "Connected this PC to the website (" + service_->base_url() + ")"), std::size(cases));
  // Only the first copy's two servers ever listened; the others handed over.
  EXPECT_EQ(count_of(log(), "listening on"), 2u);
  EXPECT_EQ(count_of(log(), "Already running; opening window."), std::size(cases));
  EXPECT_FALSE(contains(log(), "Couldn't hand the connect code"));
  EXPECT_TRUE(app->running());
}

// Before setup knows the game folder the code waits; connecting the mod in setup claims it.
TEST_F(WebpairLaunch, CodeWaitsUntilSetupConnectsTheMod) {
  auto app = start_running();
  start_second({"--background", "tessaria://connect/ZXCVBNM23456/"});
  Json s = get("/api/webpair");
  EXPECT_EQ(s["pending_code"], true) << s;
  EXPECT_EQ(s["connected_to"], nullptr);
  EXPECT_EQ(s["state"], "idle");
  EXPECT_TRUE(claims().empty());

  EXPECT_EQ(post("/api/setup/game_dir", {{"path", game_.string()}}), Json({{"ok", true}}));
  EXPECT_EQ(post("/api/setup/connect").value("ok", false), true);
  s = settled(1);
  EXPECT_EQ(s["state"], "connected") << s;
  EXPECT_EQ(s["pending_code"], false);
  EXPECT_EQ(s["connected_to"], kSyncUrl);
  ASSERT_EQ(claims().size(), 1u);
  EXPECT_TRUE(contains(claims()[0], R"("code":"ZXCVBNM23456")")) << claims()[0];
  EXPECT_EQ(web_target().value("url", ""), kSyncUrl);
}

}  // namespace
}  // namespace quenlow
