/*
 * Checks where the app window is placed, how a running one is found through its pid file, and when
 * a browser is opened in its place. Tests that touch the pid file or the settings first point the
 * process's paths at a temporary folder. Real short-lived or sleeping child programs play the
 * window process, while FakeBrowser notes what would have been opened, so no browser appears on
 * the screen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/appwindow.h"
#include "app/open_window.h"
#include "base/settings.h"
#include "platform/process.h"
#include "support/captured_log.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

using appwindow::Geometry;
using testing::ScopedDataDir;
using testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each case feeds a saved spot through clean_geometry. Sizes are settled first, then the position
// is pulled back inside the desktop using the settled size.
TEST(AppWindowGeometry, CleansTheSavedSpotAgainstTheDesktop) {
  const platform::Rect hd{0, 0, 1920, 1080};
  const platform::Rect two{-1920, 0, 3840, 1080};  // a second monitor left of the main one
  const platform::Rect uhd{0, 0, 3840, 2160};
  struct Case {
    const char* name;
    Json saved;
    platform::Rect desktop;
    // Multiplies the default size (1500 x 950) and the minimum (960 x 640), but not a saved size,
    // which is already in physical pixels: at 2.0 nothing saved gives 3000 x 1900, while at 1.5 a
    // saved 2400 stays 2400.
    double scale;
    // Written as width, height, x, y, maximised, whereas a Rect starts with x and y. Empty x and y
    // mean that no position is set.
    Geometry want;
  };
  // With the right monitor gone, x 2500 becomes 1920 - 1500 = 420 and y 700 becomes 1080 - 950 =
  // 130. On the 800 x 600 desktop the minimum wins over the desktop's size, so the window stays
  // 960 wide; 800 - 960 would be negative, and the left edge, 0, is taken. Fractions are cut, not
  // rounded (30.9 gives 30). One unreadable number drops the whole spot, the maximised flag
  // included, while a zero width only falls back to the default width.
  const Case cases[] = {
      {"nothing saved", Json(), hd, 1.0, {1500, 950, {}, {}, false}},
      {"not an object", Json::array({1, 2}), hd, 1.0, {1500, 950, {}, {}, false}},
      {"tiny size grows to the minimum", {{"w", 500}, {"h", 300}}, hd, 1.0, {960, 640, {}, {}, false}},
      {"wider than the desktop", {{"w", 5000}, {"h", 950}}, hd, 1.0, {1920, 950, {}, {}, false}},
      {"desktop narrower than the minimum", {{"x", 100}, {"y", 0}, {"w", 1500}, {"h", 600}},
       {0, 0, 800, 600}, 1.0, {960, 640, 0, 0, false}},
      {"far left comes back", {{"x", -3000}, {"y", 10}, {"w", 1500}, {"h", 950}}, hd, 1.0, {1500, 950, 0, 10, false}},
      {"monitor on the right is gone", {{"x", 2500}, {"y", 700}, {"w", 1500}, {"h", 950}}, hd, 1.0,
       {1500, 950, 420, 130, false}},
      {"above the top", {{"x", 10}, {"y", -50}, {"w", 1000}, {"h", 700}}, hd, 1.0, {1000, 700, 10, 0, false}},
      {"x without y: no position", {{"x", 10}, {"w", 1000}, {"h", 700}}, hd, 1.0, {1000, 700, {}, {}, false}},
      {"unreadable width: all default", {{"x", 10}, {"y", 10}, {"w", "abc"}, {"h", 700}, {"max", true}}, hd, 1.0,
       {1500, 950, {}, {}, false}},
      {"unreadable x: all default", {{"x", Json::object()}, {"y", 10}, {"w", 1000}, {"h", 700}}, hd, 1.0,
       {1500, 950, {}, {}, false}},
      {"zero width is missing", {{"w", 0}, {"h", 700}}, hd, 1.0, {1500, 700, {}, {}, false}},
      {"numbers as text and fractions", {{"x", "40"}, {"y", 30.9}, {"w", "1200"}, {"h", 800.5}}, hd, 1.0,
       {1200, 800, 40, 30, false}},
      {"maximised keeps its restore spot", {{"x", 5}, {"y", 6}, {"w", 1400}, {"h", 900}, {"max", true}}, hd, 1.0,
       {1400, 900, 5, 6, true}},
      {"on the left monitor", {{"x", -1700}, {"y", 50}, {"w", 1500}, {"h", 950}}, two, 1.0,
       {1500, 950, -1700, 50, false}},
      {"left of every monitor", {{"x", -5000}, {"y", 50}, {"w", 1500}, {"h", 950}}, two, 1.0,
       {1500, 950, -1920, 50, false}},
      {"200 % DPI: default size doubles", Json(), uhd, 2.0, {3000, 1900, {}, {}, false}},
      {"200 % DPI: the minimum doubles", {{"w", 800}, {"h", 600}}, uhd, 2.0, {1920, 1280, {}, {}, false}},
      {"150 % DPI: saved physical size kept", {{"w", 2400}, {"h", 1500}}, uhd, 1.5, {2400, 1500, {}, {}, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(appwindow::clean_geometry(c.saved, c.desktop, c.scale), c.want) << c.name;
}

TEST(AppWindowGeometry, SavedSpotRoundTrips) {
  const Json spot = appwindow::saved_spot(platform::Rect{-1800, 40, 1400, 900}, true);
  EXPECT_EQ(spot, (Json{{"x", -1800}, {"y", 40}, {"w", 1400}, {"h", 900}, {"max", true}}));
  // The negative x survives because this desktop starts at -1920: the window covers -1800 to -400,
  // all of it inside.
  EXPECT_EQ(appwindow::clean_geometry(spot, {-1920, 0, 3840, 1080}), (Geometry{1400, 900, -1800, 40, true}));
}

// Programs that end at once with a code, or run until ended.
fs::path shell() {
#ifdef _WIN32
  return "C:\\Windows\\System32\\cmd.exe";
#else
  return "/bin/sh";
#endif
}
// The shell takes the whole command as one argument, so "exit 3" must not be split in two.
std::vector<std::string> exit_with(int code) {
#ifdef _WIN32
  return {"/c", "exit " + std::to_string(code)};
#else
  return {"-c", "exit " + std::to_string(code)};
#endif
}
// Lives longer than the 20 s waits below, so an exit seen within such a wait means the process was
// ended and didn't just finish. A test that starts one has to end it.
std::unique_ptr<platform::StartedProcess> long_runner() {
#ifdef _WIN32
  return platform::start_background("C:\\Windows\\System32\\ping.exe", {"-n", "60", "127.0.0.1"});
#else
  return platform::start_background("/bin/sleep", {"30"});
#endif
}

TEST(AppWindowPidFile, FindsOnlyALiveWindowProcess) {
  TempDir tmp;
  ScopedDataDir data(tmp.path());
  // With no pid file at all, each call reports no window and none of them throws.
  EXPECT_EQ(appwindow::running_pid(), std::nullopt);
  EXPECT_FALSE(appwindow::focus_existing());
  EXPECT_FALSE(appwindow::close_existing(10ms));

  // Text that isn't wholly a positive number is no pid: "12x" is refused, not read as 12, and 0
  // and -5 are refused too.
  for (const char* text : {"", "abc", "12x", "0", "-5"}) {
    testing::write_text(appwindow::pid_file(), text);
    EXPECT_EQ(appwindow::running_pid(), std::nullopt) << text;
    EXPECT_FALSE(appwindow::focus_existing()) << text;
  }

  // A process that has ended: no window.
  auto ended = platform::start_background(shell(), exit_with(0));
  ASSERT_TRUE(ended);
  // Waiting for the exit first makes sure the pid written next belongs to a finished process.
  ASSERT_EQ(ended->wait_exit(20s), std::optional<int>(0));
  testing::write_text(appwindow::pid_file(), std::to_string(ended->pid()));
  EXPECT_EQ(appwindow::running_pid(), std::nullopt);

  // A live process without a window yet is still opening while its pid file is fresh.
  testing::write_text(appwindow::pid_file(), " " + std::to_string(platform::current_pid()) + "\r\n");
  EXPECT_EQ(appwindow::running_pid(), std::optional<platform::Pid>(platform::current_pid()));
  const auto written = fs::last_write_time(appwindow::pid_file());
  // The time is passed in, counted from the file's own timestamp, so the test needs no sleep: 5 s
  // after writing the window still counts as opening, 31 s after it no longer does.
  EXPECT_TRUE(appwindow::focus_existing(written + 5s));
  EXPECT_FALSE(appwindow::focus_existing(written + 31s));
}

TEST(AppWindowPidFile, CloseEndsAWindowProcessThatDoesntClose) {
  TempDir tmp;
  ScopedDataDir data(tmp.path());
  auto child = long_runner();
  ASSERT_TRUE(child);
  testing::write_text(appwindow::pid_file(), std::to_string(child->pid()));
  // The child has no window that could be asked to close, so once the 50 ms are over the process
  // itself must be ended.
  EXPECT_TRUE(appwindow::close_existing(50ms));
  EXPECT_TRUE(child->wait_exit(20s).has_value());
  EXPECT_EQ(appwindow::running_pid(), std::nullopt);
}

// Records what would have been opened.
class FakeBrowser : public platform::Browser {
 public:
  // Given nothing, it acts as a machine without a browser that can show an app window.
  explicit FakeBrowser(std::optional<fs::path> app) : app_(std::move(app)) {}
  std::optional<fs::path> find_app_browser() override { return app_; }
  bool start(const fs::path& program, const std::vector<std::string>& args) override {
    std::lock_guard lock(mutex_);
    std::string line = program.string();
    // Program and arguments are joined with blanks, so the tests compare one line for each start.
    for (const auto& a : args) line += " " + a;
    opened_.push_back(line);
    return true;
  }
  bool open_url(const std::string& url) override {
    std::lock_guard lock(mutex_);
    // The word in front tells the default browser apart from a started program in the same list.
    opened_.push_back("default " + url);
    return true;
  }
  std::vector<std::string> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  std::optional<fs::path> app_;
  std::mutex mutex_;
  std::vector<std::string> opened_;  // guarded by mutex_
};

// With an app browser the address goes into --app together with the window size; without one the
// plain address goes to the default browser.
TEST(AppWindowOpen, EdgeAppWindowOrTheDefaultBrowser) {
  const std::string url = "http://127.0.0.1:8271/";
  FakeBrowser edge("msedge");
  launcher::open_edge(url, edge);
  EXPECT_EQ(edge.opened(), (std::vector<std::string>{"msedge --app=" + url + " --window-size=1500,950"}));
  FakeBrowser none(std::nullopt);
  launcher::open_edge(url, none);
  EXPECT_EQ(none.opened(), (std::vector<std::string>{"default " + url}));
}

TEST(AppWindowOpen, EdgeModeStartsNoWindowProcess) {
  TempDir tmp;
  ScopedDataDir data(tmp.path());
  // Must come after ScopedDataDir, or the setting would be saved in the data folder that was in
  // use before.
  settings::save(Json{{"window_mode", "edge"}});
  FakeBrowser edge("msedge");
  const auto watching = launcher::open_window("http://127.0.0.1:9/", edge);
  // Nothing was started that could be watched, so the returned handle is empty.
  EXPECT_FALSE(watching.valid());
  EXPECT_EQ(edge.opened(), (std::vector<std::string>{"msedge --app=http://127.0.0.1:9/ --window-size=1500,950"}));
  EXPECT_FALSE(fs::exists(appwindow::pid_file()));
}

TEST(AppWindowOpen, AnOpenWindowIsRaisedNotOpenedAgain) {
  TempDir tmp;
  ScopedDataDir data(tmp.path());
  testing::FakeWindow window;
  window.open();  // this test's own process, its pid file fresh: a window still opening
  FakeBrowser edge("msedge");
  EXPECT_FALSE(launcher::open_window("http://127.0.0.1:9/", edge).valid());
  EXPECT_TRUE(edge.opened().empty());
}

TEST(AppWindowOpen, WithoutANativeWindowTheBrowserOpens) {
  // No WebView2 runtime here (or no native window at all): straight to the browser.
  if (!platform::webview_unavailable_reason()) GTEST_SKIP() << "a WebView2 runtime is installed";
  TempDir tmp;
  ScopedDataDir data(tmp.path());
  FakeBrowser edge(std::nullopt);
  EXPECT_FALSE(launcher::open_window("http://127.0.0.1:9/", edge).valid());
  EXPECT_EQ(edge.opened(), (std::vector<std::string>{"default http://127.0.0.1:9/"}));
}

TEST(AppWindowOpen, WithoutADisplayNoBrowserIsStartedAndTheLogSaysSoOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows always has its desktop";
#else
  // These three must be unset before browser() is called, since its answer depends on them; they
  // come back at the end of the scope.
  testing::ScopedEnv hooks("HL_TEST_HOOKS", std::nullopt);
  testing::ScopedEnv x11("DISPLAY", std::nullopt);
  testing::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  testing::CapturedLog log;
  platform::Browser& b = launcher::browser();
  ASSERT_NE(&b, &platform::system_browser());
  EXPECT_FALSE(b.find_app_browser());
  launcher::open_edge("http://127.0.0.1:9/", b);
  launcher::open_edge("http://127.0.0.1:9/", b);
  const std::string text = log.text();
  const auto first = text.find("No display here, so no browser is opened for http://127.0.0.1:9/");
  ASSERT_NE(first, std::string::npos) << text;
  // Searching from first + 1 finds a second message, which the second open_edge call must not add.
  EXPECT_EQ(text.find("No display here", first + 1), std::string::npos) << "said once: " << text;
  EXPECT_EQ(text.find("Couldn't"), std::string::npos) << text;
#endif
}

TEST(AppWindowOpen, FallbackOpensEdgeOnlyWhenTheWindowProcessFailed) {
  struct Case {
    const char* name;
    // A function and not a started process, so each child starts only when its own case runs.
    std::function<std::unique_ptr<platform::StartedProcess>()> start;
    bool edge;
    // For the children that exit, 20 s is just an upper bound; the sleeping one is still there
    // after 300 ms, which counts as success.
    std::chrono::milliseconds wait;  // a running child outlasts the short one
  };
  const Case cases[] = {
      {"failed with exit 3", [] { return platform::start_background(shell(), exit_with(3)); }, true, 20s},
      {"closed at once by the player", [] { return platform::start_background(shell(), exit_with(0)); }, false, 20s},
      {"still running: the window is up", long_runner, false, 300ms},
  };
  for (const auto& c : cases) {
    auto process = c.start();
    ASSERT_TRUE(process) << c.name;
    FakeBrowser edge("msedge");
    launcher::window_fallback(*process, "http://127.0.0.1:9/", edge, c.wait);
    EXPECT_EQ(edge.opened().size(), c.edge ? 1u : 0u) << c.name;
    // Without this the sleeping child would go on running after the test.
    if (!c.edge) platform::end_process(process->pid());
  }
}

}  // namespace
}  // namespace quenlow
