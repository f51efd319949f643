/*
 * Starts the program in one of three roles and, in the main role, brings up the local servers and
 * keeps the process alive until it is told to stop. main sends window and overlay processes to
 * run_side_role; otherwise run_main checks the dashboard port and either hands over to the copy
 * already running or starts the servers, watchers and tray. Quit and the system's stop request
 * both go through stop_app, which sets g_stop last and so releases the main thread to shut down.
 * Meanwhile warm_up loads the catalog on its own thread and marks the dashboard ready.
 */
#include "app/launcher.h"
#include "base/settings.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <system_error>
#include <thread>

#include "app/appwindow.h"
#include "app/open_window.h"
#include "app/tray.h"
#include "base/crash.h"
#include "base/paths.h"
#include "base/logging.h"
#include "platform/desktop.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/system.h"
#include "model/account.h"
#include "platform/tray.h"
#include "receiver/receiver.h"
#include "base/prefs.h"
#include "server/hudlan.h"
#include "server/overlay.h"
#include "server/server.h"
#include "app/overlay_host.h"
#include "base/autostart.h"
#include "util/files.h"
#include "setup/webpair.h"
#include "watcher/watcher.h"

namespace quenlow::launcher {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Declared ahead because run_main registers it as the stop handler before its definition further
// down.
void stop_app(const char* why);

// The most is_ours reads of a reply, in bytes, since the program that answers on the port may be
// an unrelated one.
constexpr size_t kVersionReplyLimit = 4096;

// Set once in main before any thread starts; read-only afterwards.
Hooks g_hooks;
// Set by stop_app on whichever thread asks for the stop, and waited on by the main thread in
// run_main.
StopEvent g_stop;
std::unique_ptr<Tray> g_tray;  // written by the main thread only

// The loader is a pointer to a member of Hooks, so the table is fixed while warm_up can apply it
// to whatever hooks it is given.
struct WarmStep {
  const char* text;
  std::function<void()> Hooks::*loader;
};
// Run from top to bottom; a loader that throws keeps those after it from running.
const WarmStep WARM_STEPS[] = {
    {"Loading game data\u2026", &Hooks::load_catalog},
    {"Loading research\u2026", &Hooks::load_research_details},
    {"Loading officers\u2026", &Hooks::load_officer_details},
    {"Preparing missions\u2026", &Hooks::warm_missions},
};

// A variable set to an empty value counts as not set.
bool env_set(const char* name) {
  auto v = platform::env(name);
  return v && !v->empty();
}

bool test_hooks_on() { return platform::env("HL_TEST_HOOKS").value_or("") == "1"; }

// Intervals of the watchdog and window watch; tests shorten them (only with HL_TEST_HOOKS=1).
Intervals intervals() {
  Intervals iv;
  if (!test_hooks_on()) return iv;
  // Reads seconds, with fractions, as milliseconds: "0.5" gives 500 ms. An unset, empty or
  // unreadable value keeps the fallback.
  auto seconds = [](const char* name, std::chrono::milliseconds fallback) {
    try {
      if (auto v = platform::env(name); v && !v->empty())
        return std::chrono::milliseconds(static_cast<long>(std::stod(*v) * 1000));
    } catch (const std::exception&) {
    }
    return fallback;
  };
  iv.watchdog = seconds("HL_WATCHDOG_SECONDS", iv.watchdog);
  iv.window_watch = seconds("HL_WINDOW_WATCH_SECONDS", iv.window_watch);
  return iv;
}

// The dashboard's handlers; in test builds of a run also the hooks that break it on purpose.
void mount_dashboard(httplib::Server& server) {
  if (test_hooks_on()) {
    server.Get("/__test/stop-serving", [&server](const httplib::Request&, httplib::Response& res) {
      res.set_content("stopping", "text/plain");
      server.stop();  // ends the serving thread as if it had died
    });
    server.Get("/__test/crash", [](const httplib::Request&, httplib::Response&) { std::raise(SIGSEGV); });
    server::mount(server);
    // The dashboard answers everything before routing; let routing run so the hooks above come first.
    server.set_pre_routing_handler(
        [](const httplib::Request&, httplib::Response&) { return httplib::Server::HandlerResponse::Unhandled; });
    return;
  }
  server::mount(server);
}

Json overlay_state() {
  const Json prefs = prefs::get();
  const auto on = prefs.find("overlay_enabled");
  // Only a stored true counts as on; a missing key or a value of another type is off.
  return Json{{"on", on != prefs.end() && *on == true}};
}

// The choice is saved before anything opens or closes. Turning it on while no game is found just
// saves it.
void overlay_toggle(bool on) {
  prefs::save(Json{{"overlay_enabled", on}});
  if (on) {
    if (overlay::find_game()) server::launch_overlay(settings::load());
  } else {
    overlay::close();
  }
}

// The tray is optional: with HL_NO_TRAY set, without a notification area or after an error the app
// runs on without an icon.
void start_tray(Supervisor& supervisor) {
  if (env_set("HL_NO_TRAY")) return;
  try {
    TrayCallbacks cb;
    cb.open = [] { open_window(dash_url()); };
    cb.quit = quit_app;
    cb.last_sync = []() -> std::optional<std::string> {
      const Json at = data::synced_at();
      if (at.is_string()) return at.get<std::string>();
      return std::nullopt;
    };
    cb.overlay_state = overlay_state;
    cb.overlay_toggle = overlay_toggle;
    auto icon = platform::make_tray_icon();
    if (!icon) return;  // no notification area on this system
    auto tray = std::make_unique<tray::AppTray>(std::move(cb), std::move(icon),
                                                paths::get().APP_DIR / "dashboard" / "static" / "app.ico");
    tray->start();
    // Stored only after start has succeeded, so a throw leaves g_tray empty and run_main has no
    // tray to stop. g_tray stays the owner; the supervisor gets a plain pointer.
    g_tray = std::move(tray);
    supervisor.set_tray(g_tray.get());
  } catch (const std::exception& e) {
    spdlog::error("Tray icon: {}", crash::describe(std::current_exception()));
  }
}

// Step 7: another copy (or another program) has the dashboard port.
int hand_over(const Options& opt, const paths::Paths& paths) {
  // Waits longer than the default 3 seconds, so that a busy running copy isn't taken for another
  // program.
  if (!is_ours(10s)) {
    spdlog::info("Port {} is taken by another program", paths.DASHBOARD_PORT);
    platform::message_box(
        fmt::format("{} can't start: another program is using port {}.\n\n"
                    "Close that program (or restart the PC) and open the app again.",
                    paths::APP_NAME, paths.DASHBOARD_PORT),
        std::string(paths::APP_NAME));
    return 0;
  }
  spdlog::info("Already running; opening window.");
  const Json settings = settings::load();
  if (auto code = settings.find("pending_pair_code"); code != settings.end() && code->is_string() &&
                                                       !code->get<std::string>().empty()) {
    // The request carries an empty object, not the code, which stays in the stored settings. If it
    // fails, the error is logged and the window is still opened.
    httplib::Client client("127.0.0.1", paths.DASHBOARD_PORT);
    client.set_connection_timeout(10s);
    client.set_read_timeout(10s);
    client.set_write_timeout(10s);
    auto res = client.Post("/api/webpair/pending", "{}", "application/json");
    if (!res) spdlog::error("Couldn't hand the connect code to the running app: {}", httplib::to_string(res.error()));
  }
  if (!opt.background) {
    // The future is valid only when a window process was started; waiting on an empty one is
    // undefined, hence the check.
    auto watching = open_window(dash_url());
    // Long enough for the window's fallback to start before this short-lived copy ends.
    if (watching.valid()) watching.wait_for(12s);
  }
  return 0;
}

// The main role from step 4 on; throws what escapes start-up.
int run_main(const Options& opt, const paths::Paths& paths) {
  // Must come before to_file: once the log is open, a rename could fail or carry the open file
  // along with it.
  logging::rotate_if_large(paths.APP_LOG, paths.DATA / "app.old.log");
  logging::to_file(paths.APP_LOG, platform::has_console() && !opt.background);
  spdlog::info("{} {}, data folder {}", paths::APP_NAME, paths::VERSION, files::utf8(paths.DATA));
  crash::install_crash_logging(paths.DATA / "crash.log");
  // The system's stop request (Ctrl+C, a signal, logging off) does what the tray's Quit does.
  platform::on_stop_request([] { stop_app("Asked to stop by the system"); });
  // Comes before the port check, so it is done even when this copy only hands over and ends.
  webpair::remember_installer(opt.args);

  if (port_in_use(paths.DASHBOARD_PORT)) return hand_over(opt, paths);

  try {
    if (autostart::migrate_autostart()) spdlog::info("Moved the start-with-Windows entry to the current name");
  } catch (const std::exception&) {
    spdlog::error("Couldn't update the start-with-Windows entry: {}", crash::describe(std::current_exception()));
  }
  watcher::set_app_started(std::chrono::system_clock::now());

  // Static, so that the background threads can go on using it after run_main returns, and so that
  // their lambdas need no capture.
  static Supervisor supervisor(g_stop, intervals());
  // The token is in place before the receiver takes its first request.
  receiver::set_token(receiver::load_token());
  // Unlike the dashboard's port, a busy receiver port doesn't stop the start; this copy just runs
  // without a receiver.
  if (port_in_use(paths.RECEIVER_PORT)) {
    spdlog::warn("Port {} busy; another receiver is running, so game syncs go there.", paths.RECEIVER_PORT);
  } else {
    supervisor.add(serve(paths.RECEIVER_PORT, receiver::mount, "Sync receiver"));
  }
  // Set before the dashboard is served, so that its first requests find it not ready; warm_up
  // turns it on later.
  server::set_ready(false);
  supervisor.add(serve(paths.DASHBOARD_PORT, mount_dashboard, "Dashboard"));
  server::start_watcher();
  if (!opt.background) open_window(dash_url());

  // On its own thread, so that the dashboard can answer and show the step texts while the loaders
  // run.
  crash::spawn("warm-up", [] { warm_up(g_hooks); });
  crash::spawn("watchdog", [] { supervisor.watchdog(); });
  // The phone server and the overlay watcher each have their own try: if one fails, that is logged
  // and the rest of the start goes on.
  try {
    hudlan::apply();
  } catch (const std::exception&) {
    spdlog::error("HUD phone server: {}", crash::describe(std::current_exception()));
  }
  try {
    overlay::watch([] { return settings::load(); }, [](const Json& prefs) { return server::launch_overlay(prefs); });
  } catch (const std::exception&) {
    spdlog::error("Overlay watcher: {}", crash::describe(std::current_exception()));
  }
  webpair::claim_pending_in_background();
  start_tray(supervisor);
  crash::spawn("window watch", [] { supervisor.watch_window(); });

  // The main thread stays here for the life of the app, until stop_app sets the event.
  while (!g_stop.wait_for(1s)) {
  }

  supervisor.shutdown();
  if (g_tray) g_tray->stop();
  // main ends the process soon after this returns, so this pause is the last time background
  // threads get to finish.
  std::this_thread::sleep_for(300ms);
  return 0;
}

// The window and overlay processes: their own log, their feature's main function.
int run_side_role(const Options& opt, const paths::Paths& paths) {
  paths::ensure_data_dir();
  // The overlay wins when both flags are given. Its exceptions aren't caught here; they reach
  // main, which shows them in a message box.
  if (opt.overlay) {
    logging::to_file(paths.DATA / "overlay.log");
    return overlay_host::main(paths.DASHBOARD_PORT, paths.DATA / "overlay-webview");
  }
  logging::to_file(paths.DATA / "window.log");
  try {
    return appwindow::main(dash_url());
  } catch (const std::exception&) {
    spdlog::error("App window failed: {}", crash::describe(std::current_exception()));
    // Any code but 0 tells window_fallback in the process that started this one to open a browser
    // window instead, so no message box is shown here.
    return 3;
  }
}

}  // namespace

// Starts at 1 to skip the program's name. Unknown arguments change no flag but are kept in args.
Options parse_args(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    opt.args.push_back(a);
    if (a == "--background") opt.background = true;
    else if (a == "--window") opt.window = true;
    else if (a == "--overlay") opt.overlay = true;
  }
  return opt;
}

std::string dash_url() { return fmt::format("http://127.0.0.1:{}/", paths::get().DASHBOARD_PORT); }

bool port_in_use(int port) { return platform::loopback_port_accepts(port, 500ms); }

bool is_ours(std::chrono::milliseconds timeout) {
  try {
    httplib::Client client("127.0.0.1", paths::get().DASHBOARD_PORT);
    client.set_connection_timeout(timeout);
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);
    std::string body;
    auto res = client.Get("/api/version", [&](const char* data, size_t n) {
      // Returning false cancels the request, so an oversized reply leaves res without a response
      // and the answer is false.
      if (body.size() + n > kVersionReplyLimit) return false;
      body.append(data, n);
      return true;
    });
    if (!res || res->status < 200 || res->status >= 300) return false;
    // Parses without throwing: text that isn't JSON gives a discarded value, which is not an
    // object.
    const Json reply = Json::parse(body, nullptr, false);
    return reply.is_object() && reply.contains("version");
  } catch (const std::exception&) {
    return false;
  }
}

std::string startup_error(const std::exception& error, const fs::path& data_dir) {
  // File system errors derive from system_error, so they get the plain sentences too. Other
  // exceptions, and codes not listed here, end up as their kind and text.
  if (const auto* sys = dynamic_cast<const std::system_error*>(&error)) {
    const auto code = sys->code();
    if (code == std::errc::address_in_use || code.value() == 10048)
      return "a port it needs is in use by another program. Close that program (or restart the PC) and try again.";
    // A read-only file system says the same thing as a refused write.
    if (code == std::errc::permission_denied || code == std::errc::read_only_file_system)
      return fmt::format("it can't write to its data folder ({}). Check that the folder isn't read-only.",
                         files::utf8(data_dir));
  }
  return crash::kind_of(error) + ": " + error.what();
}

void warm_up(const Hooks& hooks) {
  std::error_code ec;
  // With an error code the check can't throw; a folder that can't be read counts as having no
  // catalog.
  if (fs::exists(paths::get().CATALOG / "version.txt", ec)) {
    try {
      for (const auto& step : WARM_STEPS) {
        server::set_warm_step(step.text);
        (hooks.*step.loader)();
      }
    } catch (const std::exception&) {
      spdlog::error("Catalog warm-up failed: {}", crash::describe(std::current_exception()));
    }
  }
  // Reached without a catalog and after a failed loader too, so the dashboard doesn't stay in its
  // loading state. The step text is cleared before the dashboard is marked ready.
  server::set_warm_step("");
  server::set_ready(true);
}

namespace {

// Closes the window and the overlay, then lets the main thread stop everything.
void stop_app(const char* why) {
  spdlog::info("{}", why);
  try {
    appwindow::close_existing();
  } catch (const std::exception&) {
    spdlog::error("Closing the window on quit: {}", crash::describe(std::current_exception()));
  }
  try {
    overlay::close();
  } catch (const std::exception&) {
    spdlog::error("Closing the overlay on quit: {}", crash::describe(std::current_exception()));
  }
  // Must stay last: once it is set the main thread shuts down and ends the process, which would
  // cut off a close still under way.
  g_stop.set();
}

}  // namespace

void quit_app() { stop_app("Quit from the tray"); }

StopEvent& stop_event() { return g_stop; }

int main(int argc, char** argv) {
  crash::name_this_thread("main");
  const Options opt = parse_args(argc, argv);
  g_hooks = make_hooks();
  // A pointer, because paths::get can throw and its result is needed after the try block.
  const paths::Paths* paths = nullptr;
  try {
    paths = &paths::get();
  } catch (const paths::ConfigError& e) {
    platform::message_box(fmt::format("{} can't start: {}", paths::APP_NAME, e.what()),
                          std::string(paths::APP_NAME));
    return 2;
  }
  // Side roles return their exit code from here; the main role goes on below and ends through
  // exit_now.
  if (opt.overlay || opt.window) {
    try {
      return run_side_role(opt, *paths);
    } catch (const std::exception& e) {
      platform::message_box(fmt::format("{} couldn't start: {}", paths::APP_NAME, startup_error(e, paths->DATA)),
                            std::string(paths::APP_NAME));
      return 1;
    }
  }
  int code = 0;
  // Errors that run_main doesn't handle itself end here: they are logged, shown with the log's
  // path and turned into exit code 1.
  try {
    paths::ensure_data_dir();
    code = run_main(opt, *paths);
  } catch (const std::exception& e) {
    spdlog::critical("Startup failed: {}", crash::describe(std::current_exception()));
    platform::message_box(fmt::format("{} couldn't start: {}\n\nDetails are in {}.", paths::APP_NAME,
                                      startup_error(e, paths->DATA), files::utf8(paths->APP_LOG)),
                          std::string(paths::APP_NAME));
    code = 1;
  }
  spdlog::info("App exiting");
  spdlog::default_logger()->flush();
  // Background threads (servers, watchers) end with the process, as they would at a hard stop.
  platform::exit_now(code);
}

}  // namespace quenlow::launcher
