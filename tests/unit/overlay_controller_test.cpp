#include <gtest/gtest.h>

#include "app/overlay_host.h"
#include "server/overlay.h"
#include "server/routes.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

using overlay::WatchAction;

Json j(const char* text) { return json::parse(text); }

TEST(OverlayController, WatchSteps) {
  struct Case {
    bool on, was_on, running, game;
    WatchAction want;
  } cases[] = {
      {true, false, false, true, WatchAction::open},    // switch on, game started
      {true, true, false, true, WatchAction::open},     // the host ended by itself: started again
      {true, true, true, true, WatchAction::none},      // never a second host
      {true, true, false, false, WatchAction::none},    // no game: nothing to lay it on
      {true, true, true, false, WatchAction::close},    // game closed
      {false, false, true, false, WatchAction::close},  // opened by hand, game closed
      {false, true, true, true, WatchAction::close},    // switched off
      {false, false, true, true, WatchAction::none},    // opened by hand while off: stays
      {false, false, false, true, WatchAction::none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(overlay::watch_step(c.on, c.was_on, c.running, c.game), c.want)
        << c.on << c.was_on << c.running << c.game;
}

TEST(OverlayController, StatusAndHeartbeat) {
  const Json beat = j(R"({"hotkey_ok":true,"visible":true,"game":true,"shown":false})");
  Json s = overlay::status_from(true, true, true, beat, true);
  EXPECT_EQ(s, j(R"({"supported":true,"open":true,"game_found":true,"hotkey":"Ctrl+Shift+O","hotkey_ok":true,
                     "showing":true,"hidden_by_hotkey":true,"error":null})"));
  // A stale heartbeat counts as absent; the process still decides `open`.
  s = overlay::status_from(true, true, false, beat, false);
  EXPECT_EQ(s["open"], true);
  EXPECT_EQ(s["hotkey_ok"], nullptr);
  EXPECT_EQ(s["showing"], false);
  EXPECT_EQ(s["hidden_by_hotkey"], false);
  // `shown` absent is not "hidden by the hotkey".
  s = overlay::status_from(true, true, true, j(R"({"hotkey_ok":null,"visible":null,"game":null,"shown":null})"), true);
  EXPECT_EQ(s["hidden_by_hotkey"], false);
  EXPECT_EQ(s["hotkey_ok"], nullptr);
  // Off Windows nothing is open.
  EXPECT_EQ(overlay::status_from(false, true, false, beat, true)["open"], false);

  struct Fresh {
    bool open;
    int64_t at, now;
    bool want;
  } fresh[] = {{true, 100, 109, true}, {true, 100, 110, false}, {false, 100, 101, false}, {true, 0, 5, false}};
  for (const auto& f : fresh) EXPECT_EQ(overlay::heartbeat_fresh(f.open, f.at, f.now), f.want) << f.at << f.now;
}

TEST(OverlayController, GameExeFromEnvironment) {
  {
    testing::ScopedEnv game("TSY_OVERLAY_GAME", "Overlay-Test-GAME.exe");
    EXPECT_EQ(overlay::game_exe(), "overlay-test-game.exe");
  }
  testing::ScopedEnv none("TSY_OVERLAY_GAME", std::nullopt);
  EXPECT_EQ(overlay::game_exe(), "prime.exe");
  EXPECT_EQ(overlay::host_cmd().back(), "--overlay");
}

#ifndef _WIN32
// Elsewhere than Windows every operation says it isn't supported and starts nothing.
TEST(OverlayController, UnsupportedHere) {
  const Json off = j(R"({"supported":false,"open":false,"game_found":false,"hotkey":"Ctrl+Shift+O",
                         "hotkey_ok":null,"showing":false,"hidden_by_hotkey":false,"error":null})");
  EXPECT_EQ(overlay::status(), off);
  EXPECT_EQ(overlay::open(std::vector<std::string>{"/bin/false"}), off);
  EXPECT_EQ(overlay::close(), off);
  EXPECT_EQ(overlay::find_game(), 0u);
}
#endif

TEST(OverlayController, Routes) {
  testing::TempDir tmp;
  testing::ScopedDataDir data(tmp.path());
  const auto& table = server::routes::table();
  auto run = [&](const std::vector<server::Route>& rows, Json body) {
    server::Call call;
    call.path = "/api/overlay";
    call.body = std::move(body);
    auto reply = server::dispatch(rows, call);
    EXPECT_EQ(reply.status, 200);
    return json::parse(reply.body);
  };
  // The heartbeat answers only ok.
  EXPECT_EQ(run(table.post, j(R"({"action":"host","hotkey_ok":true,"shown":true})")), j(R"({"ok":true})"));
  const Json status = run(table.get, Json::object());
  EXPECT_EQ(status["hotkey"], "Ctrl+Shift+O");
  for (const char* action : {"close", "something", "open"})
    EXPECT_EQ(run(table.post, Json{{"action", action}})["hotkey"], "Ctrl+Shift+O") << action;
}

}  // namespace
}  // namespace quenlow

namespace quenlow {
namespace {

// The host's answers to its widget pages (the window work itself needs Windows).
TEST(OverlayHost, PageCalls) {
  static overlay_host::Host host(1);  // outlives the ticks its calls start
  auto call = [&](const char* widget, const char* message) { return host.page_call(widget, j(message)); };
  EXPECT_EQ(call("fleet", R"({"call":"info"})"),
            j(R"({"name":"fleet","app_open":false,"app_wide":false,"locked":false})"));
  // null toggles the panel, "keep" leaves it, anything else is its truth value.
  EXPECT_EQ(call("fleet", R"({"call":"app","args":[null,null]})"), j(R"({"open":true,"wide":false})"));
  EXPECT_EQ(call("app", R"({"call":"app","args":["keep",1]})"), j(R"({"open":true,"wide":true})"));
  EXPECT_EQ(call("app", R"({"call":"app","args":[0,null]})"), j(R"({"open":false,"wide":true})"));
  EXPECT_EQ(call("fleet", R"({"call":"app","args":[null,""]})"), j(R"({"open":true,"wide":false})"));
  // Without a window a drag is a click.
  EXPECT_EQ(call("timers", R"({"call":"drag"})"), j(R"({"moved":false})"));
  EXPECT_EQ(call("app", R"({"call":"drag"})"), j(R"({"moved":false})"));
  // Sizes: non-numbers ignored, the rest clamped; a height of 1 empties the widget.
  EXPECT_EQ(call("alerts", R"({"call":"size","args":[5000,5000]})"), nullptr);
  EXPECT_EQ(host.phys("alerts"), (overlay::Size{1200, 1400}));
  call("alerts", R"({"call":"size","args":["wide",20]})");
  EXPECT_EQ(host.phys("alerts"), (overlay::Size{1200, 1400}));
  EXPECT_TRUE(host.widget_on("alerts"));
  call("alerts", R"({"call":"size","args":[360,1]})");
  EXPECT_FALSE(host.widget_on("alerts"));
  EXPECT_EQ(call("timers", R"({"call":"nothing"})"), nullptr);
  EXPECT_EQ(host.page_call("timers", j("[1]")), nullptr);
}

}  // namespace
}  // namespace quenlow
