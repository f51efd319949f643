/*
 * Starts the real quenlow program as a child process and judges it from outside, by its exit code,
 * console text, log files, ports and HTTP answers. Each test gets its own data folder and two free
 * ports, which are handed to the child through environment variables. Tests that need a running
 * app wait until its dashboard answers, and LocalServer takes a port beforehand when the app
 * should meet another program there. The child writes its logs on its own time, so checks on a
 * live app often poll, while checks after wait() can read once.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <thread>

#include "app/launcher.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

using testing::ChildProcess;
using testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count_of(const std::string& text, const std::string& part) {
  // The search resumes one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Uses the launcher's own port test, so the tests and the program agree on what a busy port is.
bool accepts(int port) { return launcher::port_in_use(port); }

// True only for a 200 whose body has a "version" key, so a foreign server on the port doesn't
// pass. A refused connection gives an empty result and false. The short timeouts matter because
// wait_until() calls this repeatedly.
bool answers_version(int port) {
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(1s);
  c.set_read_timeout(2s);
  auto res = c.Get("/api/version");
  return res && res->status == 200 && contains(res->body, "\"version\"");
}

// A small server standing in for another program on a port.
class LocalServer {
 public:
  // Only stores the port; nothing is bound until start(), which leaves time to add routes first.
  explicit LocalServer(int port) : port_(port) {}
  ~LocalServer() { stop(); }
  httplib::Server& routes() { return server_; }
  // The port is bound on the calling thread, so it is taken before the test launches the app and a
  // failure is reported here. Only the accept loop runs on the other thread, and waiting for it
  // means requests are served once start() returns.
  void start() {
    EXPECT_TRUE(server_.bind_to_port("127.0.0.1", port_));
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    EXPECT_TRUE(testing::wait_until([&] { return server_.is_running(); }));
  }
  void stop() {
    // Covers a server that was never started and the destructor's call after an explicit stop().
    // The join is needed because destroying a joinable thread would end the test program.
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }

 private:
  int port_;
  httplib::Server server_;
  std::thread thread_;
};

// One data folder and two ports; starts the real program against them.
class Launcher : public ::testing::Test {
 protected:
  fs::path data() const { return tmp_ / "data"; }
  fs::path log_path() const { return data() / "app.log"; }
  // Reads the whole file anew on each call so that polling sees fresh lines; a log that doesn't
  // exist yet gives an empty string.
  std::string log() const {
    std::ifstream in(log_path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // For lines the running app may not have written yet; it returns as soon as the text appears, or
  // false after the timeout.
  bool log_has(const std::string& part, std::chrono::milliseconds timeout = 20s) const {
    return testing::wait_until([&] { return contains(log(), part); }, timeout);
  }

  std::map<std::string, std::string> env(std::map<std::string, std::string> extra = {}) const {
    std::map<std::string, std::string> e{{"HOLLIN_DATA", data().string()},
                                         {"VRK_RECEIVER_PORT", std::to_string(receiver_port_)},
                                         {"VRK_DASHBOARD_PORT", std::to_string(dashboard_port_)},
                                         {"HL_NO_TRAY", "1"},
                                         {"HL_NO_WATCHER", "1"},
                                         // Opening the app only logs the browser it would start.
                                         {"HL_TEST_HOOKS", "1"}};
    // Extras come last and win over the defaults, which lets a test replace HOLLIN_DATA or a port
    // with a bad value.
    for (auto& [k, v] : extra) e[k] = v;
    return e;
  }

  std::unique_ptr<ChildProcess> start(std::vector<std::string> args = {"--background"},
                                      std::map<std::string, std::string> extra = {}) {
    return std::make_unique<ChildProcess>(testing::bin_dir() / "quenlow", args, env(extra), tmp_.path());
  }

  // Starts the main role and waits until the dashboard answers.
  std::unique_ptr<ChildProcess> start_running(std::map<std::string, std::string> extra = {}) {
    auto app = start({"--background"}, extra);
    // Also stops waiting when the process has died, so a failed start shows its error text at once
    // and doesn't use up the whole timeout.
    EXPECT_TRUE(testing::wait_until([&] { return answers_version(dashboard_port_) || !app->running(); }));
    EXPECT_TRUE(app->running()) << app->stderr_text();
    return app;
  }

  // The child processes are locals of the test bodies, so they are gone before this folder is
  // destroyed.
  TempDir tmp_;
  // Both ports are picked anew for each test, because the test framework builds a new fixture
  // object every time.
  int receiver_port_ = testing::free_port();
  int dashboard_port_ = testing::free_port();
};

TEST_F(Launcher, RunsBothServersAndStopsCleanlyOnSigterm) {
  auto app = start_running();
  EXPECT_TRUE(accepts(receiver_port_));
  const std::string text = log();
  EXPECT_TRUE(std::regex_search(
      text, std::regex(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} Quenlow 1\.3\.0, data folder )")))
      << text;
  EXPECT_TRUE(contains(text, fmt::format("Sync receiver listening on http://127.0.0.1:{}/", receiver_port_)));
  EXPECT_TRUE(contains(text, fmt::format("Dashboard listening on http://127.0.0.1:{}/", dashboard_port_)));
  // --background: nothing is echoed on the console.
  EXPECT_FALSE(contains(app->stdout_text(), "listening"));

  // A termination request has to count as a normal end: exit code 0, a closing log line and both
  // ports released.
  app->signal(SIGTERM);
  EXPECT_EQ(app->wait(), std::optional<int>(0));
  EXPECT_TRUE(contains(log(), "App exiting"));
  EXPECT_FALSE(accepts(dashboard_port_));
  EXPECT_FALSE(accepts(receiver_port_));
}

TEST_F(Launcher, SecondStartHandsOverWithoutBinding) {
  auto first = start_running();
  // A start with no arguments and one with --background must both hand over, which gives the two
  // "Already running" lines counted below.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--background"}}) {
    auto second = start(args);
    EXPECT_EQ(second->wait(), std::optional<int>(0));
  }
  const std::string text = log();
  EXPECT_EQ(count_of(text, "Already running; opening window."), 2u);
  EXPECT_EQ(count_of(text, "listening on"), 2u);  // only the first copy's two servers
  EXPECT_TRUE(first->running());
  EXPECT_TRUE(answers_version(dashboard_port_));
}

TEST_F(Launcher, SecondStartHandsThePendingConnectCodeToTheRunningCopy) {
  // A stand-in for the running copy: answers as the app and records the hand-over.
  LocalServer running(dashboard_port_);
  // Atomic because the handler raises it on a server thread while the test reads it on its own.
  std::atomic<int> claims{0};
  running.routes().Get("/api/version", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"version":"1.3.0"})", "application/json");
  });
  running.routes().Post("/api/webpair/pending", [&](const httplib::Request& req, httplib::Response& res) {
    // Only an empty JSON object counts, so the hand-over must not send the code itself in the
    // body.
    if (req.body == "{}") ++claims;
    res.set_content(R"({"ok":true})", "application/json");
  });
  running.start();
  // The code has to be in the settings before the second copy starts, as that copy runs once and
  // exits.
  testing::write_text(data() / "settings.json", R"({"pending_pair_code": "K7Q2"})");
  auto second = start({"--background"});
  EXPECT_EQ(second->wait(), std::optional<int>(0));
  // Read after the second copy has ended, so exactly one claim is final and not just the count so
  // far.
  EXPECT_EQ(claims.load(), 1);
  EXPECT_FALSE(accepts(receiver_port_));
}

TEST_F(Launcher, ForeignProgramOnTheDashboardPortStopsTheStart) {
  LocalServer foreign(dashboard_port_);
  foreign.routes().Get(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  foreign.start();
  auto app = start();
  // It ends within a second here; a machine busy with the other tests gets more room than the default.
  EXPECT_EQ(app->wait(60s), std::optional<int>(0));
  // The exit code is 0 even though the start was refused, so the console message and the log line
  // are what tell this case from a normal end.
  EXPECT_TRUE(contains(app->stderr_text(),
                       fmt::format("Quenlow can't start: another program is using port {}.\n\n"
                                   "Close that program (or restart the PC) and open the app again.",
                                   dashboard_port_)))
      << app->stderr_text();
  EXPECT_TRUE(contains(log(), fmt::format("Port {} is taken by another program", dashboard_port_)));
  EXPECT_FALSE(contains(log(), "listening"));
  EXPECT_FALSE(accepts(receiver_port_));
}

TEST_F(Launcher, BusyReceiverPortLeavesTheDashboardRunning) {
  // It has no routes; holding the port is all this test needs from it.
  LocalServer other_receiver(receiver_port_);
  other_receiver.start();
  auto app = start_running();
  // Polled because start_running() waits only for the dashboard, and this line may be written
  // later.
  EXPECT_TRUE(log_has(fmt::format("Port {} busy; another receiver is running, so game syncs go there.",
                                  receiver_port_)));
  EXPECT_FALSE(contains(log(), "Sync receiver listening"));
  EXPECT_TRUE(answers_version(dashboard_port_));
}

TEST_F(Launcher, LargeLogIsSetAsideAtStart) {
  fs::create_directories(data());
  // 6 * 1024 * 1024 is 6,291,456 bytes, enough to make the app set the log aside.
  const std::string big(6 * 1024 * 1024, 'x');
  testing::write_text(log_path(), big);
  auto app = start_running();
  // The same size shows that the old log was moved whole and that the new run added nothing to it.
  EXPECT_EQ(fs::file_size(data() / "app.old.log"), big.size());
  const std::string text = log();
  // Cuts out the first line, which must be the new start line and not the old run of x characters.
  EXPECT_TRUE(std::regex_search(text.substr(0, text.find('\n')),
                                std::regex(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} Quenlow 1\.3\.0, data folder )")))
      << text.substr(0, 200);
  EXPECT_TRUE(contains(text.substr(0, text.find('\n')), data().string()));
}

TEST_F(Launcher, WatchdogRestartsADeadDashboard) {
  // An interval of 0.2 seconds lets the watchdog notice the stop well within the 5-second waits
  // below.
  auto app = start_running({{"HL_TEST_HOOKS", "1"}, {"HL_WATCHDOG_SECONDS", "0.2"}});
  httplib::Client c("127.0.0.1", dashboard_port_);
  c.Get("/__test/stop-serving");
  // The log line is awaited first, since an answer alone could still come from the old server
  // before it stops.
  EXPECT_TRUE(log_has("Dashboard stopped; restarting it", 5s));
  EXPECT_TRUE(testing::wait_until([&] { return answers_version(dashboard_port_); }, 5s));
  // The new server may answer a moment before its start line is written.
  const std::string listening = fmt::format("Dashboard listening on http://127.0.0.1:{}/", dashboard_port_);
  // The result is ignored because the next line judges it: one line from the start and one from
  // the restart make 2, and a third would fail.
  testing::wait_until([&] { return count_of(log(), listening) >= 2; }, 5s);
  EXPECT_EQ(count_of(log(), listening), 2u);
  EXPECT_FALSE(contains(log(), "Couldn't restart"));
}

TEST_F(Launcher, FatalSignalWritesEveryThreadToCrashLog) {
  auto app = start_running({{"HL_TEST_HOOKS", "1"}});
  // start_running() proves only that the dashboard is up; without this wait the crash could come
  // before the receiver thread exists and its section would be missing.
  ASSERT_TRUE(log_has("Sync receiver listening"));
  httplib::Client c("127.0.0.1", dashboard_port_);
  c.set_read_timeout(5s);
  // No useful reply is expected, because the process dies while it handles this request.
  c.Get("/__test/crash");
  const auto code = app->wait();
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  const std::string crash = testing::read_text(data() / "crash.log");
  EXPECT_TRUE(contains(crash, "Fatal signal 11 (SIGSEGV)")) << crash;
  // One heading for each long-lived thread; the space after the name keeps a longer name from
  // matching by its beginning.
  for (const char* name : {"--- main ", "--- Sync receiver ", "--- Dashboard ", "--- watchdog ", "--- window watch "})
    EXPECT_TRUE(contains(crash, name)) << name << "\n" << crash;
}

TEST_F(Launcher, DataFolderThatCantBeMadeEndsWithCodeOne) {
  // A plain file in the place of the parent folder makes creation fail for every user, even root,
  // which missing permissions would not.
  testing::write_text(tmp_ / "plain-file", "not a folder");
  auto app = start({"--background"}, {{"HOLLIN_DATA", (tmp_ / "plain-file" / "data").string()}});
  EXPECT_EQ(app->wait(), std::optional<int>(1));
  const std::string err = app->stderr_text();
  EXPECT_TRUE(contains(err, "Quenlow couldn't start: std::filesystem::filesystem_error: ")) << err;
  EXPECT_TRUE(contains(err, "Not a directory")) << err;
  // The message names where the log would be, although that path can't exist below a plain file.
  EXPECT_TRUE(contains(err, "\n\nDetails are in " + (tmp_ / "plain-file" / "data" / "app.log").string() + "."))
      << err;
  EXPECT_FALSE(accepts(dashboard_port_));
}

TEST_F(Launcher, PortVariableThatIsNotANumberIsNamed) {
  // The value starts with digits, so a parser that stops at the first other character would accept
  // it as 82; the whole text has to be a number.
  auto app = start({"--background"}, {{"VRK_DASHBOARD_PORT", "82x1"}});
  const auto code = app->wait();
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  EXPECT_TRUE(contains(app->stderr_text(), "VRK_DASHBOARD_PORT")) << app->stderr_text();
  // The bad value must stop the start before app.log is created, so the console is the only place
  // that names it.
  EXPECT_FALSE(fs::exists(log_path()));
}

TEST_F(Launcher, WindowAndOverlayRolesKeepTheirOwnLog) {
  // Each role runs to its end before the next starts, and the checks after the loop show that
  // neither wrote app.log nor opened the dashboard port.
  for (const auto& [flag, file] : {std::pair{"--window", "window.log"}, std::pair{"--overlay", "overlay.log"}}) {
    auto app = start({flag});
    EXPECT_EQ(app->wait(), std::optional<int>(0)) << flag;
    EXPECT_FALSE(testing::read_text(data() / file).empty()) << file;
  }
  EXPECT_FALSE(fs::exists(log_path()));
  EXPECT_FALSE(accepts(dashboard_port_));
}

// Off Windows there is no native window: `--window` opens the dashboard in Chromium's app mode when it
// is installed, else in the default browser (test runs only log the browser they would start).
TEST_F(Launcher, WindowRoleOpensABrowserHere) {
  // PATH is pointed at one of these two folders, so the outcome doesn't depend on the browsers
  // installed on the machine.
  const fs::path with = tmp_ / "with-chromium";
  const fs::path without = tmp_ / "without";
  fs::create_directories(without);
  testing::write_text(with / "chromium", "#!/bin/sh\n");
  // The execute bit makes the file count as a program; its content is never run, because
  // HL_TEST_HOOKS is set.
  fs::permissions(with / "chromium", fs::perms::owner_all);
  const std::string url = fmt::format("http://127.0.0.1:{}/", dashboard_port_);
  const std::pair<fs::path, std::string> cases[] = {
      {with, "Test run: not starting " + (with / "chromium").string() + " --app=" + url + " --window-size=1500,950"},
      {without, "Test run: not opening " + url + " in the default browser"},
  };
  // Both passes use the same window.log, but the expected lines differ, so text from the first
  // pass can't satisfy the second.
  for (const auto& [path, line] : cases) {
    auto app = start({"--window"}, {{"PATH", path.string()}});
    EXPECT_EQ(app->wait(), std::optional<int>(0));
    EXPECT_TRUE(contains(testing::read_text(data() / "window.log"), line)) << testing::read_text(data() / "window.log");
  }
  EXPECT_FALSE(fs::exists(data() / "window.pid"));
}

}  // namespace
}  // namespace quenlow
