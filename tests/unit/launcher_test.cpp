/*
 * Exercises startup errors, arguments, port probing, warm-up, server restarts, the window watch
 * and crash reports, using real sockets and threads but a fake tray and window. ForeignServer
 * plays another program on a port, while answers() tells whether the dashboard is serving. The
 * supervision tests start a real server, stop it and let a check or a watchdog round bring it back
 * on the same port. Log capture and data folders are set up before the code that depends on them,
 * and servers and threads are stopped before what they use goes away.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <spdlog/sinks/ostream_sink.h>

#include <condition_variable>
#include <sstream>
#include <thread>

#include "support/captured_log.h"
#include "base/crash.h"
#include "base/settings.h"
#include "base/logging.h"
#include "app/supervisor.h"
#include "app/launcher.h"
#include "server/server.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

using testing::ScopedDataDir;
using testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::CapturedLog;

// A small foreign server on 127.0.0.1 answering every GET with the given status and body.
class ForeignServer {
 public:
  // Returns only once the server is running, so a test can send requests straight away. The
  // handler copies status and body, because it outlives the constructor's arguments.
  ForeignServer(int status, std::string body) : port_(testing::free_port()) {
    server_.Get(".*", [status, body](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    });
    // Bound here and not in the thread, so the port is already held when the thread starts.
    EXPECT_TRUE(server_.bind_to_port("127.0.0.1", port_));
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    EXPECT_TRUE(testing::wait_until([&] { return server_.is_running(); }));
  }
  ~ForeignServer() {
    // Stopping makes listen_after_bind return, which lets the join finish; destroying a thread
    // that was not joined would end the program.
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  int port_;
  httplib::Server server_;
  std::thread thread_;
};

// False for no connection as well as for any status but 200, so a foreign server that says 404
// doesn't count.
bool answers(int port) {
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(1s);
  auto res = c.Get("/api/version");
  return res && res->status == 200;
}

TEST(LauncherStartupError, ReasonsByKindOfError) {
  const fs::path data = "/home/p/Tessary";
  struct Case {
    // Throws the error for real, so that startup_error gets it the way a catch block would, as a
    // std::exception reference.
    std::function<void()> raise;
    std::string reason;
  };
  // Known causes get a plain reason and the rest show type and message. 10048 is the Windows
  // socket code for an address in use, given here as a raw system number, and must lead to the
  // same text as the portable code.
  const Case cases[] = {
      {[] { throw std::system_error(std::make_error_code(std::errc::address_in_use), "bind"); },
       "a port it needs is in use by another program. Close that program (or restart the PC) and try again."},
      {[] { throw std::system_error(10048, std::system_category(), "bind"); },
       "a port it needs is in use by another program. Close that program (or restart the PC) and try again."},
      {[] {
         // A filesystem_error is also a system_error; its code picks the reason, just as for the
         // plain system_error in the next row.
         throw fs::filesystem_error("create_directories", "/home/p/Tessary",
                                    std::make_error_code(std::errc::permission_denied));
       },
       "it can't write to its data folder (/home/p/Tessary). Check that the folder isn't read-only."},
      {[] { throw std::system_error(std::make_error_code(std::errc::read_only_file_system), "open"); },
       "it can't write to its data folder (/home/p/Tessary). Check that the folder isn't read-only."},
      {[] { throw std::runtime_error("settings are broken"); }, "std::runtime_error: settings are broken"},
      {[] { throw std::system_error(std::make_error_code(std::errc::not_a_directory), "mkdir"); },
       "std::system_error: mkdir: Not a directory"},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      FAIL();
    } catch (const std::exception& e) {
      // The caught reference keeps the real type, which is how the fallback text can name
      // std::runtime_error.
      EXPECT_EQ(launcher::startup_error(e, data), c.reason);
    }
  }
}

TEST(LauncherArgs, FlagsAnywhereAndTheWholeListKept) {
  const char* argv[] = {"quenlow", "tessaria://connect/AB12", "--background", "--installer", "C:/x/setup.exe"};
  // The program's own name is left out of args, but the flags stay in, in their order, next to the
  // values that follow them.
  const auto opt = launcher::parse_args(5, const_cast<char**>(argv));
  EXPECT_TRUE(opt.background);
  EXPECT_FALSE(opt.window);
  EXPECT_FALSE(opt.overlay);
  EXPECT_EQ(opt.args, (std::vector<std::string>{"tessaria://connect/AB12", "--background", "--installer",
                                                 "C:/x/setup.exe"}));
}

TEST(LauncherProbe, PortInUseAndIsOurs) {
  TempDir tmp;
  const int idle = testing::free_port();
  EXPECT_FALSE(launcher::port_in_use(idle));

  struct Case {
    int status;
    std::string body;
    bool ours;
  };
  // To count as ours, an answer needs status 200 and a JSON object with a version, within the size
  // limit. The array that merely contains the word "version" fails.
  const Case cases[] = {
      {200, R"({"version":"1.3.0"})", true},
      {404, R"({"version":"1.3.0"})", false},  // a refusal is not us, whatever the body
      {200, "<html>not json</html>", false},
      {200, R"({"name":"other"})", false},
      {200, R"(["version"])", false},
      {200, R"({"version":"1.3.0","pad":")" + std::string(5000, 'x') + "\"}", false},  // over 4096 bytes
  };
  for (const auto& c : cases) {
    ForeignServer foreign(c.status, c.body);
    // is_ours() takes only a timeout and finds the port through the current paths, so each round
    // has to point them at its own server.
    ScopedDataDir data(tmp.path(), 0, foreign.port());
    // In use is true for every row, ours or not: the two probes answer different questions.
    EXPECT_TRUE(launcher::port_in_use(foreign.port()));
    EXPECT_EQ(launcher::is_ours(2s), c.ours) << c.body.substr(0, 40);
  }
  // With nothing listening, the answer is a plain false and not an error.
  ScopedDataDir data(tmp.path(), 0, idle);
  EXPECT_FALSE(launcher::is_ours(1s));
}

TEST(LauncherWarmUp, StepsRunInOrderOnlyWithACatalog) {
  TempDir tmp;
  ScopedDataDir data(tmp.path());
  std::vector<std::string> seen;
  launcher::Hooks hooks;
  // Each hook notes the step text at the moment it runs, which proves both the order and that the
  // text is set before its loader starts.
  hooks.load_catalog = [&] { seen.push_back("catalog:" + server::warm_step()); };
  hooks.load_research_details = [&] { seen.push_back("research:" + server::warm_step()); };
  hooks.load_officer_details = [&] { seen.push_back("officers:" + server::warm_step()); };
  hooks.warm_missions = [&] { seen.push_back("missions:" + server::warm_step()); };

  // There is no catalog yet: no loader runs, but the page must still become ready or it would wait
  // forever.
  server::set_ready(false);
  launcher::warm_up(hooks);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(server::ready());
  EXPECT_EQ(server::warm_step(), "");

  // The version file alone is enough for warm_up to treat the catalog as present; the hooks
  // replace the real loaders.
  testing::write_text(data.paths().CATALOG / "version.txt", "42");
  server::set_ready(false);
  launcher::warm_up(hooks);
  EXPECT_EQ(seen, (std::vector<std::string>{"catalog:Loading game data\u2026", "research:Loading research\u2026",
                                            "officers:Loading officers\u2026", "missions:Preparing missions\u2026"}));
  EXPECT_TRUE(server::ready());
  EXPECT_EQ(server::warm_step(), "");

  // A failing loader ends the loading, is logged, and the page still becomes ready.
  CapturedLog log;
  seen.clear();
  // The replacement throws without noting anything, so seen holds the catalog step alone. It also
  // shows that the officers and missions steps after it are skipped.
  hooks.load_research_details = [] { throw std::runtime_error("bad research file"); };
  server::set_ready(false);
  launcher::warm_up(hooks);
  EXPECT_EQ(seen, (std::vector<std::string>{"catalog:Loading game data\u2026"}));
  EXPECT_TRUE(server::ready());
  EXPECT_EQ(server::warm_step(), "");
  EXPECT_NE(log.text().find("Catalog warm-up failed: std::runtime_error: bad research file"), std::string::npos);
}

TEST(LauncherServers, CheckServersRestartsADeadServerOnItsPort) {
  CapturedLog log;
  const int port = testing::free_port();
  // The dashboard answers only requests addressed to its own port.
  testing::TempDir tmp;
  testing::ScopedDataDir data(tmp / "data", 0, port);
  std::vector<launcher::SupervisedServer> servers;
  // The server is already listening when serve() returns, as the request below is sent without
  // waiting.
  servers.push_back(launcher::serve(port, server::mount, "Dashboard"));
  EXPECT_NE(log.text().find(fmt::format("Dashboard listening on http://127.0.0.1:{}/", port)), std::string::npos);
  ASSERT_TRUE(answers(port));
  // The result names servers that couldn't be restarted, so it is empty both for a healthy server
  // and after a restart that worked.
  EXPECT_TRUE(launcher::check_servers(servers).empty());  // alive: nothing happens
  EXPECT_EQ(log.text().find("stopped"), std::string::npos);

  servers[0].server->stop();  // the serving loop ends as if it had died
  // The serving loop ends a moment after stop(), and a check made before that would still find it
  // alive.
  ASSERT_TRUE(testing::wait_until([&] { return !servers[0].alive(); }));
  EXPECT_TRUE(launcher::check_servers(servers).empty());
  EXPECT_NE(log.text().find("Dashboard stopped; restarting it"), std::string::npos);
  EXPECT_TRUE(servers[0].alive());
  EXPECT_EQ(servers[0].port, port);
  EXPECT_TRUE(answers(port));
  servers[0].server->stop();
}

TEST(LauncherServers, ServeOnABusyPortIsAnAddressInUseError) {
  ForeignServer foreign(404, "{}");
  try {
    // The failure has to reach the caller as an exception and not get lost in the serving thread.
    launcher::serve(foreign.port(), server::mount, "Dashboard");
    FAIL();
  } catch (const std::system_error& e) {
    // Comparing with std::errc goes by meaning, so the platform's own error number doesn't matter.
    EXPECT_EQ(e.code(), std::errc::address_in_use);
  }
}

// The watchdog announces each change once: a failed restart warns and notifies, a recovery clears it.
TEST(LauncherWatchdog, WarnsOnceAndClearsOnRecovery) {
  TempDir tmp;
  CapturedLog log;
  const int port = testing::free_port();
  // The dashboard answers only requests addressed to its own port.
  ScopedDataDir data(tmp.path(), 0, port);
  launcher::StopEvent stop;
  testing::FakeTray tray;
  // The intervals play no part here, since the test calls each round itself and starts no watchdog
  // thread.
  launcher::Supervisor supervisor(stop, launcher::Intervals{});
  supervisor.set_tray(&tray);
  auto first = launcher::serve(port, server::mount, "Dashboard");
  // Taken before the entry is moved into the supervisor, so the test can still stop the server
  // behind its back.
  auto handle = first.server;
  supervisor.add(std::move(first));

  EXPECT_TRUE(supervisor.watchdog_round().empty());
  EXPECT_TRUE(tray.warnings().empty());

  handle->stop();
  {
    // Another program grabs the port before the watchdog looks.
    httplib::Server squatter;
    // The old server's last connections may hold the port for a moment.
    ASSERT_TRUE(testing::wait_until([&] { return squatter.bind_to_port("127.0.0.1", port); }));
    std::thread t([&] { squatter.listen_after_bind(); });
    ASSERT_TRUE(testing::wait_until([&] { return squatter.is_running(); }));
    // Both rounds report the server as down, while the tray checks below allow for one warning and
    // one notice only.
    EXPECT_EQ(supervisor.watchdog_round(), (std::vector<std::string>{"Dashboard"}));
    EXPECT_EQ(supervisor.watchdog_round(), (std::vector<std::string>{"Dashboard"}));
    // The squatter is stopped and its thread joined before the block ends, which frees the port
    // for the next round.
    squatter.stop();
    t.join();
  }
  EXPECT_NE(log.text().find("Couldn't restart Dashboard"), std::string::npos);
  ASSERT_EQ(tray.warnings().size(), 1u);  // the second failed round said nothing new
  EXPECT_EQ(tray.warnings()[0], std::optional<std::string>("dashboard stopped"));
  ASSERT_EQ(tray.notices().size(), 1u);
  EXPECT_EQ(tray.notices()[0].title, "Quenlow needs a restart");
  EXPECT_EQ(tray.notices()[0].text,
            "The dashboard stopped and couldn't restart. Quit from the tray icon and open the app again.");

  // With the port free again, this round restarts the server, so nothing is left to report.
  EXPECT_TRUE(supervisor.watchdog_round().empty());
  EXPECT_TRUE(answers(port));
  ASSERT_EQ(tray.warnings().size(), 2u);
  // An empty optional takes the warning away. Recovery shows no notice, so the count stays at one.
  EXPECT_EQ(tray.warnings()[1], std::nullopt);
  EXPECT_EQ(tray.notices().size(), 1u);

  // Shutdown must also end the restarting; otherwise the round below would see a stopped server
  // and bring it back.
  supervisor.shutdown();
  EXPECT_TRUE(testing::wait_until([&] { return !launcher::port_in_use(port); }));
  EXPECT_TRUE(supervisor.watchdog_round().empty());  // after shutdown nothing is restarted
  EXPECT_FALSE(launcher::port_in_use(port));
}

TEST(LauncherWatchdog, LoopEndsWhenStopIsSet) {
  launcher::StopEvent stop;
  // Short waits let both loops go round quickly. The joins return only if each loop notices the
  // stop, so a loop that misses it hangs the test.
  launcher::Supervisor supervisor(stop, launcher::Intervals{5ms, 5ms});
  std::thread watchdog([&] { supervisor.watchdog(); });
  std::thread window([&] { supervisor.watch_window(); });
  stop.set();
  watchdog.join();
  window.join();
  // The event stays set after both threads have seen it, so a later wait returns true at once.
  EXPECT_TRUE(stop.wait_for(0ms));
}

TEST(LauncherWindowWatch, TrayNoticeOnlyOnTheFirstClose) {
  TempDir tmp;
  ScopedDataDir data(tmp.path());
  launcher::StopEvent stop;
  testing::FakeWindow window;
  testing::FakeTray tray;
  launcher::Supervisor supervisor(stop, launcher::Intervals{});

  // Without a tray a close says nothing and remembers nothing.
  window.open();
  // A close is found by comparing with the round before, so a round has to run while the window is
  // open. Opening and closing between two rounds would go unseen.
  supervisor.watch_window_round();
  window.close();
  supervisor.watch_window_round();
  // The hint must not be marked as shown when there was no tray to show it on, or the user would
  // never get it.
  EXPECT_FALSE(settings::load().contains("tray_hint_shown"));

  supervisor.set_tray(&tray);
  supervisor.watch_window_round();  // closed and still closed: no close seen
  EXPECT_TRUE(tray.notices().empty());
  window.open();
  supervisor.watch_window_round();
  window.close();
  supervisor.watch_window_round();
  ASSERT_EQ(tray.notices().size(), 1u);
  EXPECT_EQ(tray.notices()[0].title, "Quenlow is still running");
  EXPECT_EQ(tray.notices()[0].text,
            "It keeps syncing the game in the background. Click the tray icon to open it, or right-click it and "
            "choose Quit to stop.");
  // The mark is kept in the settings, which is what holds back the notice on the next close.
  EXPECT_EQ(settings::load()["tray_hint_shown"], true);

  window.open();
  supervisor.watch_window_round();
  window.close();
  supervisor.watch_window_round();
  EXPECT_EQ(tray.notices().size(), 1u);
}

TEST(LauncherCrash, UnhandledMessages) {
  struct Case {
    std::string thread;
    bool main;
    std::string text;
  };
  // The main thread's message leaves out its name, and a thread without a name is shown as a
  // question mark.
  const Case cases[] = {
      {"main", true, "Unhandled error: std::runtime_error: boom"},
      {"warm-up", false, "Unhandled error in thread warm-up: std::runtime_error: boom"},
      {"", false, "Unhandled error in thread ?: std::runtime_error: boom"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(crash::unhandled_message(c.thread, c.main, "std::runtime_error: boom"), c.text);
}

// Set when the thread that made it ends, after everything the thread's wrapper does last.
struct ThreadEnd {
  // Shared with the test, so setting it stays valid however late the thread ends. It is empty
  // until the thread assigns it, which is why the destructor checks.
  std::shared_ptr<std::atomic<bool>> ended;
  ~ThreadEnd() {
    if (ended) *ended = true;
  }
};

TEST(LauncherCrash, SpawnedThreadErrorsAreLoggedAtCritical) {
  CapturedLog log;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  crash::spawn("connect code", [ended] {
#ifndef _WIN32  // the Windows toolchain frees thread_local storage before running its destructors
    // Made when the thread first gets here and destroyed as the thread exits, after the spawned
    // function and its wrapper have returned.
    thread_local ThreadEnd end;
    end.ended = ended;
#endif
    // An exception that left a bare std::thread would end the whole program; here the wrapper has
    // to catch and log it.
    throw std::out_of_range("no such code");
  });
  ASSERT_TRUE(testing::wait_until([&] {
    return log.text().find("Unhandled error in thread connect code: std::out_of_range: no such code") !=
           std::string::npos;
  }));
#ifndef _WIN32
  // The wrapper still flushes the log after the line appears; the test ends after the thread does.
  ASSERT_TRUE(testing::wait_until([&] { return ended->load(); }));
#endif
}

TEST(LauncherCrash, ThreadStacksNameEveryThread) {
  // Shared with the probe thread, which may still be waking up when the test has ended.
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> parked{false};
  };
  // Shared ownership keeps the mutex and the condition alive until both the test and the probe
  // thread are done with them.
  auto gate = std::make_shared<Gate>();
  crash::spawn("stack probe thread", [gate] {
    std::unique_lock lock(gate->m);
    // Set while the lock is held. The test can lock the mutex only after the wait has let go of
    // it, so the wake-up can't be missed.
    gate->parked = true;
    // The condition guards against waking without a signal and against a release that came first.
    gate->cv.wait(lock, [&] { return gate->release; });
  });
  ASSERT_TRUE(testing::wait_until([&] { return gate->parked.load(); }));
  // The argument is the most frames wanted for each thread, checked further down.
  const std::string text = crash::thread_stacks(5);
  {
    // The probe is let go before the text is checked, so a failed check doesn't leave it parked.
    std::lock_guard lock(gate->m);
    gate->release = true;
  }
  gate->cv.notify_all();
  const auto at = text.find("--- stack probe thread\n");
  // Stops here if the thread is missing, because the cut below needs a valid position.
  ASSERT_NE(at, std::string::npos) << text;
  // The block has frames, at most five of them.
  const auto end = text.find("\n---", at + 1);
  const std::string block = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const auto frames = std::count(block.begin(), block.end(), '\n') - 1;
  EXPECT_GE(frames, 1);
  EXPECT_LE(frames, 5);
  // Searching backwards from position 0 can match only at the start, so the text must open with a
  // thread heading.
  EXPECT_EQ(text.rfind("--- ", 0), 0u);
}

}  // namespace
}  // namespace quenlow
