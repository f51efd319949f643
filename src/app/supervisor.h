// The supervised local servers, the stop event, the watchdog that restarts a dead server and the watch
// that notices the app window closing.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/tray.h"

namespace quenlow::launcher {

// A process-wide event: once set it stays set; waiters wake at once.
class StopEvent {
 public:
  void set();
  bool is_set() const;
  // Waits up to `timeout`; true when the event is set.
  bool wait_for(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  bool set_ = false;  // guarded by mutex_
};

// Installs a server's request handlers.
using Handler = std::function<void(httplib::Server&)>;

// A threaded HTTP server on 127.0.0.1 with what it was made from and the thread that runs it.
struct SupervisedServer {
  int port = 0;
  Handler handler;
  std::string name;  // "Sync receiver", "Dashboard"
  std::shared_ptr<httplib::Server> server;
  std::shared_ptr<std::atomic<bool>> running;  // cleared when the serving thread ends

  bool alive() const { return running && running->load(); }
};

// Binds a server to 127.0.0.1:port with the handler, serves it on a background thread named `name`, logs
// "<name> listening on http://127.0.0.1:<port>/". Throws std::system_error when the port can't be bound.
SupervisedServer serve(int port, Handler handler, std::string name);

// Restarts every server whose thread has ended, in place; gives the names of those that couldn't restart.
std::vector<std::string> check_servers(std::vector<SupervisedServer>& servers);

// The tray warning for the failed names: the first in lower case and " stopped", or nothing.
std::optional<std::string> watchdog_warning(const std::vector<std::string>& failed);

struct Intervals {
  std::chrono::milliseconds watchdog{20000};
  std::chrono::milliseconds window_watch{2000};
};

// Owns the supervised servers; runs the watchdog and the window watch. Both loops end when the stop
// event is set.
class Supervisor {
 public:
  // `stop` must outlive the supervisor.
  Supervisor(StopEvent& stop, Intervals intervals);

  void add(SupervisedServer server);
  // The tray, once there is one (it starts after the watchdog); null for none.
  void set_tray(Tray* tray) { tray_ = tray; }

  // Every interval: check_servers, then announce each change of the warning once.
  void watchdog();
  // One round of the watchdog (the loop's body); gives the names that couldn't restart.
  std::vector<std::string> watchdog_round();

  // Every interval: on the first close of the app window (its process is gone), the tray notice that the
  // app keeps running.
  void watch_window();
  void watch_window_round();

  // Stops every server; the watchdog restarts none after this.
  void shutdown();

 private:
  StopEvent& stop_;
  Intervals intervals_;
  std::atomic<Tray*> tray_{nullptr};
  std::mutex servers_mutex_;
  std::vector<SupervisedServer> servers_;    // guarded by servers_mutex_
  bool shut_down_ = false;                   // guarded by servers_mutex_
  std::optional<std::string> last_warning_;  // watchdog thread only
  bool window_was_open_ = false;             // window watch thread only
};

}  // namespace quenlow::launcher
