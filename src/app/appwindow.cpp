/*
 * Runs the dashboard's native window in its own process and gives other processes the means to
 * find, raise and close it. The two sides meet in the pid file: main writes it before the window
 * opens, and running_pid, focus_existing and close_existing read it through find_running, which
 * also checks that the process exists. The window's spot makes a round trip through the settings:
 * saved_spot stores the closing bounds, and the next main puts them through clean_geometry before
 * using them.
 */
#include "app/appwindow.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <fstream>

#include "app/open_window.h"
#include "base/paths.h"
#include "base/settings.h"
#include "platform/files.h"
#include "platform/system.h"
#include "util/files.h"

namespace quenlow::appwindow {

namespace fs = std::filesystem;

namespace {

// A saved number as a whole number: a JSON number (cut to a whole one) or text holding one.
std::optional<long long> whole(const Json& v) {
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // The cast below is undefined for NaN, infinity and values outside long long, so those are
    // turned away first.
    if (!std::isfinite(d) || std::fabs(d) > 1e12) return std::nullopt;
    return static_cast<long long>(d);
  }
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    size_t used = 0;
    try {
      // stoll stops at the first character that isn't part of the number, so the whole text must
      // be used up: "1500" gives 1500, but "12px" stops after 2 of 4 characters and gives nothing.
      const long long n = std::stoll(s, &used);
      if (used == s.size()) return n;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

// Null, zero and empty text, arrays and objects are false. Text is judged by being empty or not,
// so "false" counts as true.
bool truthy(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get<std::string>().empty();
  if (v.is_array() || v.is_object()) return !v.empty();
  return false;
}

// Rounds to the nearest pixel, so 960 at a scale of 1.25 is 1200. A scale of zero or less counts
// as 1.
int scaled(int size, double scale) { return static_cast<int>(std::lround(size * (scale > 0 ? scale : 1.0))); }

// Gives nothing for a file that is missing, blank or holds more than one whole number; white space
// around the number is cut off. Zero and negative ids are left for find_running to refuse.
std::optional<platform::Pid> read_pid() {
  std::ifstream in(pid_file(), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::nullopt;
  text = text.substr(a, text.find_last_not_of(" \t\r\n") - a + 1);
  size_t used = 0;
  try {
    const long long n = std::stoll(text, &used);
    if (used != text.size()) return std::nullopt;
    return static_cast<platform::Pid>(n);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

struct Found {
  platform::Pid pid;
  // Empty while the process exists but no window titled TITLE was found for it.
  std::optional<platform::WindowId> window;
};

std::optional<Found> find_running() {
  const auto pid = read_pid();
  if (!pid || *pid <= 0 || !platform::process_exists(*pid)) return std::nullopt;
  return Found{*pid, platform::find_process_window(*pid, std::string(TITLE))};
}

}  // namespace

Geometry clean_geometry(const Json& saved, const platform::Rect& desktop, double scale) {
  Geometry g;
  g.w = scaled(DEFAULT_W, scale);
  g.h = scaled(DEFAULT_H, scale);
  const Geometry fallback = g;
  if (saved.is_object()) {
    // A missing, null or zero size takes the default, while an unreadable one gives nothing and
    // makes the caller drop the whole saved spot. Negative sizes pass here and are raised to the
    // minimum further down.
    auto size = [&](const char* key, int dflt) -> std::optional<long long> {
      const auto it = saved.find(key);
      if (it == saved.end() || it->is_null()) return dflt;
      const auto n = whole(*it);
      if (!n) return std::nullopt;
      return *n == 0 ? dflt : *n;
    };
    const auto w = size("w", g.w), h = size("h", g.h);
    if (!w || !h) return fallback;
    const auto xi = saved.find("x"), yi = saved.find("y");
    std::optional<long long> x, y;
    // A position counts only as a pair: with x or y missing or null both stay empty and the system
    // places the window, but the saved size is still used.
    if (xi != saved.end() && !xi->is_null() && yi != saved.end() && !yi->is_null()) {
      x = whole(*xi);
      y = whole(*yi);
      if (!x || !y) return fallback;
    }
    const auto mi = saved.find("max");
    g.max = mi != saved.end() && truthy(*mi);
    // Sizes far beyond any screen are cut by the desktop below; keep them in int range first.
    g.w = static_cast<int>(std::clamp<long long>(*w, -1000000, 1000000));
    g.h = static_cast<int>(std::clamp<long long>(*h, -1000000, 1000000));
    if (x) {
      g.x = static_cast<int>(std::clamp<long long>(*x, -1000000, 1000000));
      g.y = static_cast<int>(std::clamp<long long>(*y, -1000000, 1000000));
    }
  }
  // The minimum wins over a desktop smaller than it.
  g.w = std::max(scaled(MIN_W, scale), std::min(g.w, desktop.w));
  // At scale 1 on a desktop 1080 high, a saved height of 2000 becomes 1080 and one of 300 becomes
  // 640.
  g.h = std::max(scaled(MIN_H, scale), std::min(g.h, desktop.h));
  if (g.x) {
    // A spot on a monitor that is gone comes back onto the desktop.
    g.x = std::max(desktop.x, std::min(*g.x, desktop.x + desktop.w - g.w));
    g.y = std::max(desktop.y, std::min(*g.y, desktop.y + desktop.h - g.h));
  }
  return g;
}

// The keys must stay the ones clean_geometry looks up.
Json saved_spot(const platform::Rect& restored, bool maximised) {
  return Json{{"x", restored.x}, {"y", restored.y}, {"w", restored.w}, {"h", restored.h}, {"max", maximised}};
}

fs::path pid_file() { return paths::get().DATA / "window.pid"; }

Command window_cmd() { return Command{platform::executable_path(), {"--window"}}; }

std::optional<platform::Pid> running_pid() {
  const auto found = find_running();
  if (!found) return std::nullopt;
  return found->pid;
}

bool focus_existing(fs::file_time_type now) {
  const auto found = find_running();
  if (!found) return false;
  if (found->window) {
    platform::bring_to_front(*found->window);
    return true;
  }
  // The process runs but shows no window yet: it is still opening, unless its pid file is old (a stale
  // id that another program now has, or a window that never came up).
  std::error_code ec;
  const auto written = fs::last_write_time(pid_file(), ec);
  // A pid file written 10 seconds ago counts as a window still opening, one from 40 seconds ago
  // doesn't. If its time can't be read, the answer is false.
  return !ec && now - written < STARTING_GRACE;
}

bool close_existing(std::chrono::milliseconds wait) {
  const auto found = find_running();
  if (!found) return false;
  // The close message goes first so that the window can end by itself; without a window there is
  // only the wait.
  if (found->window) platform::post_close(*found->window);
  platform::wait_or_end_process(found->pid, wait);
  return true;
}

int main(const std::string& url) {
  if (!platform::native_app_window_supported()) {
    // Development on other systems: the dashboard in a browser's app window.
    spdlog::info("No native app window on this system; opening {} in a browser", url);
    launcher::open_edge(url);
    return 0;
  }
  if (!platform::set_app_user_model_id(std::string(AUMID))) spdlog::info("Couldn't set the app's taskbar identity");
  const auto& p = paths::get();
  paths::ensure_data_dir();
  const platform::Pid me = platform::current_pid();
  // Written before the window is made, so that other processes can see the start; STARTING_GRACE
  // counts from this write.
  files::write_atomic(pid_file(), std::to_string(me));

  const Json stored = settings::load();
  const auto spot_it = stored.find("window");
  const Json spot = spot_it == stored.end() ? Json() : *spot_it;
  const platform::Rect desktop = platform::virtual_desktop();
  // The scale of the monitor where the saved spot is, or of the main monitor.
  std::optional<platform::Rect> where;
  if (spot.is_object() && spot.contains("x") && spot.contains("y")) {
    // The scale depends on the monitor and the monitor on the position, so the spot is cleaned
    // twice: once at scale 1 to get a rectangle on the desktop, then with the scale found there.
    const Geometry at1 = clean_geometry(spot, desktop);
    if (at1.x) where = platform::Rect{*at1.x, *at1.y, at1.w, at1.h};
  }
  const Geometry g = clean_geometry(spot, desktop, platform::monitor_scale(where));

  platform::AppWindowSpec spec;
  spec.title = std::string(TITLE);
  spec.url = url;
  spec.w = g.w;
  spec.h = g.h;
  spec.x = g.x;
  spec.y = g.y;
  spec.maximised = g.max;
  // The minimum is passed at 96 DPI, while g.w and g.h are already scaled.
  spec.min_w = MIN_W;
  spec.min_h = MIN_H;
  spec.background = BACKGROUND;
  spec.icon = p.APP_DIR / "dashboard" / "static" / "app.ico";
  spec.webview_data = p.DATA / "window-webview";
  const auto devtools = platform::env("TSY_DEVTOOLS");
  spec.devtools = devtools && !devtools->empty();
  spec.on_closing = [](const platform::Rect& r, bool maximised) {
    try {
      settings::save(Json{{"window", saved_spot(r, maximised)}});
    } catch (const std::exception& e) {
      spdlog::error("Couldn't save the window's size and position: {}", e.what());
    }
  };
  spec.on_shown = [] { spdlog::info("App window shown"); };
  spec.on_problem = [](const std::string& text) { spdlog::error("{}", text); };

  // The pid file goes when the window has closed, but only while it still names this process.
  struct RemovePid {
    platform::Pid me;
    // Runs when run_app_window returns and also when it throws, as the launcher catches that
    // exception. A missing or unreadable pid file gives an empty value, which never equals an id.
    ~RemovePid() {
      if (read_pid() == me) {
        std::error_code ec;
        fs::remove(pid_file(), ec);
      }
    }
  } remove_pid{me};
  spdlog::info("Opening the app window on {} ({}x{}{})", url, g.w, g.h, g.max ? ", maximised" : "");
  return platform::run_app_window(spec);
}

}  // namespace quenlow::appwindow
