/*
 * Starts, watches and ends one overlay host process and reports its state as JSON. open() and
 * close() change g_proc under g_lock; host_state() stores the last heartbeat under g_beat_lock,
 * and status() joins the two with a look for the game window. watch() runs a loop that feeds the
 * preferences, the host and the window into watch_step() and acts on the answer. Where both locks
 * are held, g_lock is taken first, as in open().
 */
#include "server/overlay.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "base/crash.h"
#include "platform/process.h"
#include "platform/system.h"
#include "util/clock.h"
#include "util/text.h"

namespace quenlow::overlay {

namespace {

namespace pov = platform::overlay;

// Open and close run under this lock, so a route and the watch loop never start two hosts.
std::recursive_mutex g_lock;
std::optional<platform::Pid> g_proc;   // guarded by g_lock: the host this process started

// The heartbeat is written by request threads; replaced whole under its own small lock.
std::mutex g_beat_lock;
// Kept apart from g_lock so that a heartbeat needn't wait while close() holds that lock for up to
// 5 seconds.
Json g_host = Json::object();  // guarded by g_beat_lock
int64_t g_host_at = 0;         // guarded by g_beat_lock

std::atomic<bool> g_watching{false};

// Called by open() while it already holds g_lock, directly and through status(), which is why that
// mutex is recursive.
bool host_running() {
  std::lock_guard lock(g_lock);
  return g_proc && platform::process_exists(*g_proc);
}

void clear_heartbeat() {
  std::lock_guard lock(g_beat_lock);
  g_host = Json::object();
  g_host_at = 0;
}

bool truthy_bool(const Json& v) { return v.is_boolean() && v.get<bool>(); }

}  // namespace

std::string game_exe() {
  return text::lower(platform::env("TSY_OVERLAY_GAME").value_or("prime.exe"));
}

pov::Window find_game() { return pov::supported() ? pov::find_game(game_exe()) : 0; }

std::vector<std::string> host_cmd() { return {platform::executable_path().string(), "--overlay"}; }

// With a heartbeat at 100, 109 is still fresh and 110 is not.
bool heartbeat_fresh(bool open, int64_t host_at, int64_t now) { return open && host_at > 0 && now - host_at < 10; }

Json status_from(bool supported, bool open, bool game_found, const Json& heartbeat, bool fresh) {
  // A stale heartbeat is treated like an empty one, so hotkey_ok becomes null (not known) and
  // showing becomes false.
  const Json beat = fresh && heartbeat.is_object() ? heartbeat : Json::object();
  const Json hotkey_ok = beat.value("hotkey_ok", Json());
  return Json{
      {"supported", supported},
      {"open", supported && open},
      {"game_found", game_found},
      {"hotkey", std::string(HOTKEY)},
      {"hotkey_ok", hotkey_ok.is_boolean() ? hotkey_ok : Json()},
      {"showing", truthy_bool(beat.value("visible", Json()))},
      {"hidden_by_hotkey", beat.value("shown", Json()) == Json(false)},
      {"error", nullptr},
  };
}

Json status() {
  if (!pov::supported()) return status_from(false, false, false, Json::object(), false);
  const bool open = host_running();
  Json beat;
  int64_t at = 0;
  {
    // Copied out under the lock, so the search for the game window runs without holding up
    // heartbeats.
    std::lock_guard lock(g_beat_lock);
    beat = g_host;
    at = g_host_at;
  }
  return status_from(true, open, find_game() != 0, beat, heartbeat_fresh(open, at, clock::unix_now()));
}

Json open(const std::optional<std::vector<std::string>>& cmd) {
  if (!pov::supported()) return status();
  std::lock_guard lock(g_lock);
  if (host_running()) return status();
  auto refuse = [](const char* text) {
    Json s = status();
    s["error"] = text;
    return s;
  };
  if (!find_game()) return refuse(NO_GAME_ERROR);
  // Under Wine the runtime can't paint; the host draws its widgets itself there.
  if (!pov::webview_available() && !pov::under_wine()) return refuse(NO_WEBVIEW_ERROR);
  // Must come before the start: once the new host runs, a heartbeat left by the previous one could
  // be under 10 seconds old and pass for its own.
  clear_heartbeat();
  const std::vector<std::string> line = cmd.value_or(host_cmd());
  if (line.empty()) return status();
  g_proc = pov::start_host(line.front(), std::vector<std::string>(line.begin() + 1, line.end()));
  if (!g_proc) spdlog::warn("Couldn't start the overlay host {}", line.front());
  return status();
}

Json close() {
  if (!pov::supported()) return status();
  {
    std::lock_guard lock(g_lock);
    if (g_proc && platform::process_exists(*g_proc)) {
      platform::end_process(*g_proc);
      // g_lock stays held during this wait, so open() can't start a second host while the old one
      // is still ending.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (platform::process_exists(*g_proc) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (platform::process_exists(*g_proc)) platform::end_process(*g_proc);
    }
    g_proc.reset();
  }
  clear_heartbeat();
  return status();
}

Json host_state(const Json& body) {
  if (body.is_object()) {
    Json beat = Json::object();
    // Other members are dropped and absent ones stored as null. A body that isn't an object
    // changes nothing but still gets ok.
    for (const char* key : {"hotkey_ok", "visible", "game", "shown"}) beat[key] = body.value(key, Json());
    std::lock_guard lock(g_beat_lock);
    g_host = std::move(beat);
    g_host_at = clock::unix_now();
  }
  return Json{{"ok", true}};
}

// A host that ended while the switch is on and the game runs is opened again at the next look.
// Turning the switch off closes the host only as a change from on to off: one opened by hand with
// the switch off gives was_on false and is left alone until the game goes.
WatchAction watch_step(bool switch_on, bool was_on, bool host_running, bool game_found) {
  if (switch_on && game_found && !host_running) return WatchAction::open;
  if (host_running && !game_found) return WatchAction::close;
  if (host_running && was_on && !switch_on) return WatchAction::close;
  return WatchAction::none;
}

void watch(std::function<Json()> prefs, std::function<Json(const Json&)> launch, std::chrono::milliseconds every) {
  // The exchange makes a second call return at once, so there is one loop per process. The loop
  // sleeps first, so its first look comes after one interval.
  if (!pov::supported() || g_watching.exchange(true)) return;
  crash::spawn("overlay watcher", [prefs = std::move(prefs), launch = std::move(launch), every] {
    bool was_on = false;
    for (;;) {
      std::this_thread::sleep_for(every);
      try {
        const Json current = prefs();
        const bool on = truthy_bool(current.value("overlay_enabled", Json(false)));
        const bool running = host_running();
        // Windows are enumerated only when it can matter.
        const bool game = (on || running) && find_game() != 0;
        switch (watch_step(on, was_on, running, game)) {
          case WatchAction::open: launch(current); break;
          case WatchAction::close: close(); break;
          case WatchAction::none: break;
        }
        // Reached only when the step didn't throw. If closing fails after the switch went off,
        // was_on stays true and the next look tries again.
        was_on = on;
      } catch (...) {
        spdlog::error("Overlay watcher: {}", crash::describe(std::current_exception()));
      }
    }
  });
}

}  // namespace quenlow::overlay
