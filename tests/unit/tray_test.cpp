/*
 * Checks the tray's texts and menu as plain values, then the running tray over a fake icon. The
 * fake keeps a shared log of tooltip, notes and flags, and hands the test the event functions a
 * real icon would call. TrayRig wires a tray to counting callbacks; a test calls start, fires
 * events through the log, and waits for the callbacks to show their effect. Notes and warnings go
 * the other way, from the tray to the icon, and only reach it between a successful start and stop.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "app/tray.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

using namespace std::chrono_literals;

// Ages are cut down to whole units: under 60 s is "just now", then minutes up to an hour, hours
// and minutes up to 48 h, then days. Offsets are applied before comparing, so 13:30+02:00 is 11:30
// UTC, 30 minutes before noon. Text that does not parse reads the same as no sync at all.
TEST(TrayMenu, LastSyncLine) {
  // 2026-12-15T12:00:00Z
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1797336000));
  struct Case {
    std::optional<std::string> at;
    std::string want;
  };
  const Case cases[] = {
      {std::nullopt, "No game sync yet"},
      {"", "No game sync yet"},
      {"yesterday", "No game sync yet"},
      {"2026-12-15T11:59:01+00:00", "Last sync: just now"},             // 59 s
      {"2026-12-15T11:59:00+00:00", "Last sync: 1 min ago"},            // 60 s
      {"2026-12-15T11:00:00.250000+00:00", "Last sync: 1 h 0 min ago"},  // 3600 s
      {"2026-12-13T12:01:00+00:00", "Last sync: 47 h 59 min ago"},
      {"2026-12-13T12:00:00+00:00", "Last sync: 2 days ago"},            // 48 h
      {"2026-12-15T12:05:00+00:00", "Last sync: just now"},              // in the future: clock skew
      {"2026-12-15T11:30:00", "Last sync: 30 min ago"},                   // no offset: UTC
      {"2026-12-15T13:30:00+02:00", "Last sync: 30 min ago"},
      {"2026-12-15T06:30:00-05:00", "Last sync: 30 min ago"},
      {"2026-12-15 11:50:00Z", "Last sync: 10 min ago"},
      {"2026-12-15T11:50:00+0", "No game sync yet"},
  };
  for (const auto& c : cases) EXPECT_EQ(tray::sync_label(c.at, now), c.want) << c.at.value_or("(none)");
}

TEST(TrayMenu, TooltipIsCutAt63Characters) {
  EXPECT_EQ(tray::tooltip(std::nullopt), "Quenlow: running, syncing");
  EXPECT_EQ(tray::tooltip("dashboard stopped"), "Quenlow: dashboard stopped");
  // 54 letters plus the prefix make exactly 63, the longest text that is left alone.
  const std::string fits(63 - 9, 'a');  // "Quenlow: " is 9 characters
  EXPECT_EQ(tray::tooltip(fits), "Quenlow: " + fits);
  // An overlong text keeps 62 characters and ends in an ellipsis that takes the last place: 9 + 53
  // + 1 = 63.
  const std::string text = tray::tooltip(std::string(61, 'b'));  // 70 characters
  EXPECT_EQ(text, "Quenlow: " + std::string(53, 'b') + "\u2026");
  // Characters, not bytes: a letter outside ASCII counts once and is never cut in half.
  EXPECT_EQ(tray::tooltip(std::string(52, 'c') + "\u00e9\u00e9\u00e9"),
            "Quenlow: " + std::string(52, 'c') + "\u00e9\u2026");
}

TEST(TrayMenu, Items) {
  const auto items = tray::menu("Last sync: 3 min ago", true);
  struct Want {
    int id;
    std::string text;
    bool bold, enabled, checked;
  };
  // Rows with id 0 and no text are the separators. Order matters, since tests below reach the sync
  // line as items[1] and the overlay switch as items[3].
  const Want want[] = {
      {tray::OPEN, "Open Quenlow", true, true, false},
      {tray::LAST_SYNC, "Last sync: 3 min ago", false, false, false},
      {0, "", false, true, false},
      {tray::OVERLAY, "Overlay in the game", false, true, true},
      {0, "", false, true, false},
      {tray::QUIT, "Quit (stops syncing)", false, true, false},
  };
  // Must stop the test on a mismatch, because the loop uses the same index into both lists.
  ASSERT_EQ(items.size(), std::size(want));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].id, want[i].id) << i;
    EXPECT_EQ(items[i].text, want[i].text) << i;
    EXPECT_EQ(items[i].bold, want[i].bold) << i;
    EXPECT_EQ(items[i].enabled, want[i].enabled) << i;
    EXPECT_EQ(items[i].checked, want[i].checked) << i;
  }
  EXPECT_FALSE(tray::menu("x", false)[3].checked);
}

// The tray over a recording icon, with callbacks that count.
struct TrayRig {
  // Shared with the fake icon, which is moved into the tray, so that the test can still read what
  // the icon recorded.
  std::shared_ptr<testing::FakeTrayIcon::Log> log = std::make_shared<testing::FakeTrayIcon::Log>();
  // Atomic because the tests poll these while callbacks may still be running on another thread.
  std::atomic<int> opens{0}, quits{0};
  std::mutex mutex;
  std::vector<bool> toggles;  // guarded by mutex
  bool overlay_on = false;    // guarded by mutex
  // The tray's callback looks this up on each call, so a test may replace it.
  std::function<std::optional<std::string>()> last_sync = [] { return std::optional<std::string>(); };

  // The callbacks hold a pointer to this rig, so it must outlive the tray. Declaring the rig first
  // in a test ensures that, as locals are destroyed in reverse order. With fail set, the icon's
  // start fails.
  std::unique_ptr<tray::AppTray> make(bool fail = false) {
    launcher::TrayCallbacks cb;
    cb.open = [this] { ++opens; };
    cb.quit = [this] { ++quits; };
    cb.last_sync = [this] { return last_sync(); };
    cb.overlay_state = [this] {
      std::lock_guard lock(mutex);
      return Json{{"on", overlay_on}};
    };
    cb.overlay_toggle = [this](bool on) {
      std::lock_guard lock(mutex);
      toggles.push_back(on);
      overlay_on = on;
    };
    return std::make_unique<tray::AppTray>(std::move(cb), std::make_unique<testing::FakeTrayIcon>(log, fail),
                                           "app.ico");
  }
  size_t toggle_count() {
    std::lock_guard lock(mutex);
    return toggles.size();
  }
};

TEST(TrayIcon, MenuActionsRunTheirCallbacks) {
  TrayRig rig;
  auto tray = rig.make();
  tray->start();
  ASSERT_TRUE(rig.log->started);
  EXPECT_EQ(rig.log->tooltip, "Quenlow: running, syncing");

  // A click and Open both open the app; Quit quits.
  rig.log->events.clicked();
  rig.log->events.chosen(tray::OPEN);
  EXPECT_TRUE(testing::wait_until([&] { return rig.opens == 2; }));
  rig.log->events.chosen(tray::LAST_SYNC);  // disabled line: nothing
  rig.log->events.chosen(tray::QUIT);
  EXPECT_TRUE(testing::wait_until([&] { return rig.quits == 1; }));
  // The disabled line was chosen before Quit, so once Quit has run, a count still at 2 shows that
  // it opened nothing.
  EXPECT_EQ(rig.opens, 2);
}

TEST(TrayIcon, OverlaySwitchFlipsWhatTheMenuShowed) {
  TrayRig rig;
  rig.overlay_on = true;
  auto tray = rig.make();
  tray->start();
  // The menu has to be built before the choice, because choosing the switch flips the state last
  // shown.
  auto items = rig.log->events.menu();
  EXPECT_TRUE(items[3].checked);
  rig.log->events.chosen(tray::OVERLAY);  // shown checked: switches it off
  ASSERT_TRUE(testing::wait_until([&] { return rig.toggle_count() == 1; }));
  items = rig.log->events.menu();
  EXPECT_FALSE(items[3].checked);
  rig.log->events.chosen(tray::OVERLAY);
  ASSERT_TRUE(testing::wait_until([&] { return rig.toggle_count() == 2; }));
  // Taken only after the waits are over: toggle_count locks this same mutex, which cannot be
  // locked twice by one thread.
  std::lock_guard lock(rig.mutex);
  EXPECT_EQ(rig.toggles, (std::vector<bool>{false, true}));
}

TEST(TrayIcon, MenuSurvivesFailingCallbacks) {
  TrayRig rig;
  // The exception must stay inside the menu code; the sync line falls back to the text for no sync
  // and the other items are still built.
  rig.last_sync = []() -> std::optional<std::string> { throw std::runtime_error("state unreadable"); };
  auto tray = rig.make();
  tray->start();
  const auto items = rig.log->events.menu();
  EXPECT_EQ(items[1].text, "No game sync yet");
  EXPECT_FALSE(items[3].checked);
}

TEST(TrayIcon, NoticesAndWarnings) {
  TrayRig rig;
  auto tray = rig.make();
  tray->notify("early", "before the icon exists");  // nothing happens, nothing fails
  tray->start();
  tray->notify("Quenlow is still running", "It keeps syncing.");
  tray->warn("dashboard stopped");
  EXPECT_TRUE(rig.log->warning);
  EXPECT_EQ(rig.log->tooltip, "Quenlow: dashboard stopped");
  tray->warn(std::nullopt);
  EXPECT_FALSE(rig.log->warning);
  EXPECT_EQ(rig.log->tooltip, "Quenlow: running, syncing");
  // Only the note sent between start and stop arrived; the early one was dropped and not queued
  // for later.
  ASSERT_EQ(rig.log->notes.size(), 1u);
  EXPECT_EQ(rig.log->notes[0].first, "Quenlow is still running");
  tray->stop();
  EXPECT_TRUE(rig.log->stopped);
  tray->notify("late", "after stop");
  EXPECT_EQ(rig.log->notes.size(), 1u);
}

TEST(TrayIcon, AFailedStartLeavesNoTray) {
  TrayRig rig;
  auto tray = rig.make(/*fail=*/true);
  tray->start();  // logged, not thrown
  tray->notify("t", "x");
  tray->warn("w");
  tray->stop();
  EXPECT_TRUE(rig.log->notes.empty());
  // The icon never came up, so stop has nothing to take down and does not reach it.
  EXPECT_FALSE(rig.log->stopped);
}

}  // namespace
}  // namespace quenlow
