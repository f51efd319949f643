/*
 * Starts local HTTP servers, replaces those whose serving thread has ended and tells the tray when
 * a replacement fails. serve() returns a handle that keeps the port, handler and name, which is
 * what check_servers() needs to call it again. The two watch loops sleep on the stop event, so
 * setting it ends them without waiting out an interval. One mutex covers both a restart round and
 * shutdown(), so no server comes back after the final stop.
 */
#include "app/supervisor.h"
#include "base/settings.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <system_error>
#include <thread>

#include "app/appwindow.h"
#include "base/crash.h"
#include "base/paths.h"
#include "platform/net.h"
#include "util/http_server.h"

namespace quenlow::launcher {

void StopEvent::set() {
  {
    // The flag changes under the mutex so that a waiter between its check and its sleep can't miss
    // the wake-up.
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  cv_.notify_all();
}

bool StopEvent::is_set() const {
  std::lock_guard lock(mutex_);
  return set_;
}

bool StopEvent::wait_for(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wake-ups and an event that was set before the call. False means
  // the time ran out, which the loops take as the signal to do a round.
  return cv_.wait_for(lock, timeout, [this] { return set_; });
}

SupervisedServer serve(int port, Handler handler, std::string name) {
  std::shared_ptr<http::Server> server = http::make_server();
  handler(*server);
  if (!server->bind_to_port("127.0.0.1", port)) {
    // Saved first, because the probe below makes its own socket calls and may change errno. A zero
    // is reported as address in use, as an error with code 0 would read as success.
    const int err = errno;
    // httplib doesn't say why; a listener there means the address is in use.
    if (platform::loopback_port_accepts(port, std::chrono::milliseconds(500)) || err == 0)
      throw std::system_error(std::make_error_code(std::errc::address_in_use),
                              fmt::format("can't listen on 127.0.0.1:{}", port));
    throw std::system_error(err, std::generic_category(), fmt::format("can't listen on 127.0.0.1:{}", port));
  }
  // True before the thread starts, so a new server isn't mistaken for a dead one. The thread
  // shares ownership of the flag and the server, so both outlive a replaced handle.
  auto running = std::make_shared<std::atomic<bool>>(true);
  crash::spawn(name, [server, running] {
    // Clear the flag however the loop ends, so the watchdog sees a dead server.
    struct Clear {
      std::atomic<bool>& flag;
      ~Clear() { flag = false; }
    } clear{*running};
    server->listen_after_bind();
  });
  // Until the loop runs, a stop() would be lost and the server would serve on after a shutdown.
  for (int i = 0; i < 2000 && *running && !server->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The wait above ends after roughly two seconds at most, or as soon as the thread ends. In the
  // latter case the handle comes back with alive() false and the next check tries again.
  spdlog::info("{} listening on http://127.0.0.1:{}/", name, port);
  return SupervisedServer{port, std::move(handler), std::move(name), std::move(server), std::move(running)};
}

std::vector<std::string> check_servers(std::vector<SupervisedServer>& servers) {
  std::vector<std::string> failed;
  for (auto& s : servers) {
    if (s.alive()) continue;
    spdlog::error("{} stopped; restarting it", s.name);
    // The old server object stays alive in its own thread's hands until that thread is gone.
    if (s.server) s.server->stop();
    try {
      // Handler and name are passed as copies, so when serve() throws, the entry is unchanged and
      // still dead, and the next round retries it.
      s = serve(s.port, s.handler, s.name);
    } catch (const std::exception& e) {
      spdlog::error("Couldn't restart {}: {}", s.name, e.what());
      failed.push_back(s.name);
    }
  }
  return failed;
}

std::optional<std::string> watchdog_warning(const std::vector<std::string>& failed) {
  if (failed.empty()) return std::nullopt;
  std::string name = failed.front();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name + " stopped";
}

Supervisor::Supervisor(StopEvent& stop, Intervals intervals) : stop_(stop), intervals_(intervals) {}

void Supervisor::add(SupervisedServer server) {
  std::lock_guard lock(servers_mutex_);
  servers_.push_back(std::move(server));
}

void Supervisor::shutdown() {
  std::lock_guard lock(servers_mutex_);
  // Taking the mutex waits out a round in progress, so servers it has just restarted are stopped
  // here too.
  shut_down_ = true;
  for (auto& s : servers_)
    if (s.server) s.server->stop();
}

void Supervisor::watchdog() {
  while (!stop_.wait_for(intervals_.watchdog)) {
    try {
      watchdog_round();
    } catch (const std::exception& e) {
      spdlog::error("Watchdog: {}", e.what());
    }
  }
}

std::vector<std::string> Supervisor::watchdog_round() {
  std::vector<std::string> failed;
  {
    std::lock_guard lock(servers_mutex_);
    if (shut_down_) return failed;
    failed = check_servers(servers_);
  }
  const auto warning = watchdog_warning(failed);
  // A server that keeps failing is announced once, not every round. When it recovers, the warning
  // becomes empty, which clears the tray's state without a notice.
  if (warning == last_warning_) return failed;
  if (Tray* tray = tray_.load()) {
    tray->warn(warning);
    if (warning) {
      // "dashboard stopped" gives "The dashboard stopped and couldn't restart. ..."
      tray->notify(fmt::format("{} needs a restart", paths::APP_NAME),
                   fmt::format("The {} and couldn't restart. Quit from the tray icon and open the app again.",
                               *warning));
    }
  }
  last_warning_ = warning;
  return failed;
}

void Supervisor::watch_window() {
  while (!stop_.wait_for(intervals_.window_watch)) {
    try {
      watch_window_round();
    } catch (const std::exception& e) {
      spdlog::error("Window watch: {}", e.what());
    }
  }
}

void Supervisor::watch_window_round() {
  const bool open = appwindow::running_pid().has_value();
  Tray* tray = tray_.load();
  // Needs an earlier round that saw the window open, so a window that opens and closes between two
  // rounds goes unnoticed.
  if (window_was_open_ && !open && tray) {
    const Json settings = settings::load();
    const auto shown = settings.find("tray_hint_shown");
    // The flag is kept in the settings, so the notice isn't repeated in later runs. Anything but
    // true counts as not shown yet.
    if (shown == settings.end() || *shown != true) {
      tray->notify(fmt::format("{} is still running", paths::APP_NAME),
                   "It keeps syncing the game in the background. Click the tray icon to open it, or right-click "
                   "it and choose Quit to stop.");
      settings::save(Json{{"tray_hint_shown", true}});
    }
  }
  window_was_open_ = open;
}

}  // namespace quenlow::launcher
