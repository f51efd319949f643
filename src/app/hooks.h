// The launcher's calls into features that live elsewhere (app window, tray, overlay, catalog warm-up),
// filled in by wiring.cpp; tests replace them to watch the start-up order.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "util/json.h"

namespace quenlow::launcher {

// What the tray icon calls back into.
struct TrayCallbacks {
  std::function<void()> open;
  std::function<void()> quit;
  std::function<std::optional<std::string>()> last_sync;  // the state's updated_at
  std::function<Json()> overlay_state;                     // {"on": bool}
  std::function<void(bool)> overlay_toggle;
};

// The tray icon as the launcher uses it.
class Tray {
 public:
  virtual ~Tray() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual void notify(const std::string& title, const std::string& text) = 0;
  // A warning shown on the icon; nothing clears it.
  virtual void warn(const std::optional<std::string>& text) = 0;
};

struct Hooks {
  // Roles run by the same executable. They return the process's exit code.
  std::function<int(const std::string& dash_url)> window_main;

  // App window: bring it to the front or start one; the future (when valid) ends when the thread that
  // watches a newly started window is done.
  std::function<std::shared_future<void>()> open_window = [] { return std::shared_future<void>(); };
  std::function<std::optional<platform::Pid>()> running_pid = [] { return std::optional<platform::Pid>(); };
  std::function<void()> close_existing = [] {};

  // Tray icon; nothing when there is none on this platform.
  std::function<std::unique_ptr<Tray>(TrayCallbacks)> make_tray = [](TrayCallbacks) {
    return std::unique_ptr<Tray>();
  };

  // Start time of the app, for the watcher.
  std::function<void(std::chrono::system_clock::time_point)> record_app_started = [](auto) {};

  // Preferences: read all, save some.
  std::function<Json()> prefs_get;
  std::function<void(const Json& changes)> prefs_save;

  // The account state's updated_at, for the tray.
  std::function<std::optional<std::string>()> last_sync = [] { return std::optional<std::string>(); };

  // Catalog warm-up loaders, run in order when a catalog is present.
  std::function<void()> load_catalog = [] {};
  std::function<void()> load_research_details = [] {};
  std::function<void()> warm_missions = [] {};
};

// The hooks of this program: defaults, plus every feature wired in so far.
Hooks make_hooks();

}  // namespace quenlow::launcher
