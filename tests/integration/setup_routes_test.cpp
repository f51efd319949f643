// The setup routes over HTTP on a fresh data folder (no catalog) with a temporary game folder:
// pick the folder by pasting its path, connect the mod, then a "mod" that reads the written settings
// posts its first sync and setup reports it.
#include <gtest/gtest.h>
#include <httplib.h>

#include "lib/fake_game.h"
#include "setup/toml_json.h"
#include "support/test_support.h"
#include "util/files.h"
#include "util/json.h"

namespace quenlow::testing {
namespace {

class SetupRoutes : public ::testing::Test {
 protected:
  SetupRoutes() {
    game_ = tmp_.path() / files::from_utf8("Vorrakine Ünd \"Co\"") / "default" / "game";
    tools::write_fake_game(game_, {.receiver_port = receiver_port_});
    dash_ = std::make_unique<RunningDashboard>(
        tmp_.path(), "quenlow",
        std::map<std::string, std::string>{{"VRK_RECEIVER_PORT", std::to_string(receiver_port_)},
                                           // Nothing answers here: a catalog download fails at once.
                                           {"HL_CATALOG_BASE", fmt::format("http://127.0.0.1:{}/", free_port())}});
  }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", dash_->port());
    c.set_read_timeout(30, 0);
    return c;
  }
  Json get(const std::string& path) const {
    auto res = client().Get(path);
    EXPECT_TRUE(res && res->status == 200) << path;
    return res ? json::try_parse(res->body) : Json();
  }
  Json post(const std::string& path, const Json& body = Json::object()) const {
    auto res = client().Post(path, body.dump(), "application/json");
    EXPECT_TRUE(res && res->status == 200) << path << (res ? res->body : "");
    return res ? json::try_parse(res->body) : Json();
  }
  fs::path data() const { return tmp_.path() / "data"; }

  TempDir tmp_;
  int receiver_port_ = free_port();
  fs::path game_;
  std::unique_ptr<RunningDashboard> dash_;
};

TEST_F(SetupRoutes, FromNothingToTheFirstSync) {
  Json s = get("/api/setup/status");
  EXPECT_EQ(s["game_dir"], nullptr);
  EXPECT_EQ(s["complete"], false);
  EXPECT_EQ(s["catalog"], false);
  EXPECT_EQ(s["browse"], false) << "no folder picker on this platform";
  EXPECT_EQ(post("/api/setup/browse"), Json({{"path", nullptr}, {"ok", false}}));

  // A folder that isn't the game: nothing stored.
  EXPECT_EQ(post("/api/setup/game_dir", {{"path", files::utf8(tmp_.path())}}), Json({{"ok", false}}));
  EXPECT_EQ(post("/api/setup/game_dir", {{"path", 42}}), Json({{"ok", false}}));
  // A relative path would depend on where the app runs: refused even where it would hold the game.
  write_text(data() / "game" / "prime.exe", "");
  EXPECT_EQ(post("/api/setup/game_dir", {{"path", "game"}}), Json({{"ok", false}}));
  EXPECT_EQ(post("/api/setup/game_dir", {{"path", "../data/game"}}), Json({{"ok", false}}));
  EXPECT_FALSE(fs::exists(data() / "settings.json") && read_text(data() / "settings.json").find("game_dir") != std::string::npos);
  EXPECT_EQ(post("/api/setup/connect"), Json({{"ok", false}, {"error", "That folder doesn't contain prime.exe (the game)."}}));

  // Pasted as Explorer copies it: in double quotes, with blanks around.
  EXPECT_EQ(post("/api/setup/game_dir", {{"path", "  \"" + files::utf8(game_) + "\" \n"}}), Json({{"ok", true}}));
  s = get("/api/setup/status");
  EXPECT_EQ(s["game_dir"], files::utf8(game_));
  EXPECT_EQ(s["game_found"], true);
  EXPECT_EQ(s["mod_installed"], true);
  EXPECT_EQ(s["settings_exists"], true);
  EXPECT_EQ(s["connected"], false);

  const std::string before = read_text(game_ / "community_patch_settings.toml");
  EXPECT_EQ(post("/api/setup/connect"), Json({{"ok", true}}));
  s = get("/api/setup/status");
  EXPECT_EQ(s["connected"], true);
  EXPECT_EQ(s["synced"], false);
  int backups = 0;
  for (const auto& e : fs::directory_iterator(game_))
    if (files::utf8(e.path().filename()).starts_with("community_patch_settings.toml.bak-")) {
      ++backups;
      EXPECT_EQ(read_text(e.path()), before);
    }
  EXPECT_EQ(backups, 1);

  // The mod's part: read the target from the settings it was given and post a batch there.
  const auto settings = setup::parse_toml(read_text(game_ / "community_patch_settings.toml"));
  ASSERT_TRUE(settings);
  const Json& target = (*settings)["sync"]["targets"]["hollin"];
  const std::string token = target["token"];
  EXPECT_EQ(target["url"], fmt::format("http://127.0.0.1:{}/", receiver_port_));
  httplib::Client receiver("127.0.0.1", receiver_port_);
  auto res = receiver.Post("/", {{"vrk-sync-token", token}},
                           R"([{"type":"profile","level":3},{"type":"resources","id":1,"amount":5}])", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  s = get("/api/setup/status");
  EXPECT_EQ(s["synced"], true);
  EXPECT_TRUE(s["synced_at"].is_string());
  EXPECT_EQ(s["complete"], false) << "still no catalog";

  // The catalog download starts (and, with nothing to download from, fails).
  EXPECT_EQ(post("/api/setup/catalog"), Json({{"started", true}}));
  ASSERT_TRUE(wait_until([&] { return get("/api/setup/status")["catalog_refresh"]["running"] == false; }));
  EXPECT_EQ(get("/api/setup/status")["catalog_refresh"]["ok"], false);

  // The sync token never reaches the app's log.
  EXPECT_EQ(read_text(data() / "app.log").find(token), std::string::npos);
  EXPECT_EQ(client().Post("/api/setup/nothing", "{}", "application/json")->status, 404);
}

}  // namespace
}  // namespace quenlow::testing
