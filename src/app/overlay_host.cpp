/*
 * Lays widget windows over a game's window and keeps them there. main() creates the windows and
 * starts a follow thread and a hotkey thread, then runs the window loop. tick() turns each
 * widget's stored spot, content size and DPI into a screen rectangle and shows, hides or moves its
 * window. Header presses and page messages enter through page_call(), which can drag a widget,
 * resize it or open the app panel. Preferences and layout travel to and from the dashboard over
 * HTTP, and those requests are made without holding lock_, so a slow answer doesn't stall a tick.
 */
#include "app/overlay_host.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "base/crash.h"
#include "server/overlay.h"

namespace quenlow::overlay_host {

namespace {

namespace pov = platform::overlay;
using namespace std::chrono_literals;

overlay::Rect to_rect(const pov::Box& b) { return {b.left, b.top, b.right, b.bottom}; }
pov::Box to_box(const overlay::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The overlay keys a preference read compares.
constexpr const char* OVERLAY_KEYS[] = {"overlay_layout", "overlay_widgets", "overlay_lock", "overlay_opacity"};

}  // namespace

// Seeds an entry for each known widget; resize() later refuses names that have none. "alerts"
// starts as empty until its page reports content.
Host::Host(int dashboard_port) : port_(dashboard_port), base_(fmt::format("http://127.0.0.1:{}", dashboard_port)) {
  for (std::string_view name : overlay::WIDGETS) {
    size_[std::string(name)] = overlay::start_size(name);
    empty_[std::string(name)] = name == "alerts";
  }
}

// Throws when there is no answer, when the status isn't 200 or when the body isn't JSON, so
// callers must catch. Each call makes its own client, so the threads share no connection. The body
// is ignored for GET.
Json Host::request(const std::string& method, const std::string& path, const Json& body) {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(5s);
  client.set_read_timeout(5s);
  client.set_write_timeout(5s);
  auto res = method == "GET" ? client.Get(path) : client.Post(path, body.dump(), "application/json");
  if (!res) throw std::runtime_error(fmt::format("{} {}: {}", method, path, httplib::to_string(res.error())));
  if (res->status != 200) throw std::runtime_error(fmt::format("{} {}: status {}", method, path, res->status));
  return json::parse(res->body);
}

bool Host::load_prefs() {
  Json fresh;
  try {
    fresh = request("GET", "/api/prefs", nullptr);
  } catch (const std::exception&) {
    return false;  // keep the last preferences
  }
  if (!fresh.is_object()) return false;
  std::lock_guard lock(lock_);
  bool changed = false;
  // A missing key reads as null on both sides, so it equals an explicit null. Changes to other
  // preferences alone don't replace prefs_.
  for (const char* key : OVERLAY_KEYS) changed = changed || fresh.value(key, Json()) != prefs_.value(key, Json());
  if (!changed) return false;
  prefs_ = fresh;
  layout_ = overlay::layout_from_json(fresh.value("overlay_layout", Json::object()));
  return true;
}

overlay::Spot Host::spec(const std::string& widget) {
  std::lock_guard lock(lock_);
  return overlay::spot_of(widget, layout_);
}

bool Host::widget_on(const std::string& widget) {
  std::lock_guard lock(lock_);
  return overlay::widget_on(widget, app_open_, prefs_.value("overlay_widgets", Json::object()), empty_[widget]);
}

// The factor from 96 DPI units to pixels: 144 DPI gives 1.5. A DPI of zero or less counts as 96
// and gives 1.0.
double Host::scale(const std::string& widget) {
  const int dpi = pov::window_dpi(window(widget));
  return (dpi > 0 ? dpi : 96) / 96.0;
}

// scale() takes lock_ again through window(), which works only because the mutex is recursive.
overlay::Size Host::phys(const std::string& widget) {
  std::lock_guard lock(lock_);
  return overlay::phys(size_[widget], scale(widget));
}

// Gives the wanted rectangle in the same coordinates as `area`. The app panel has no stored spot:
// it is laid out from the area and the fleet widget's current rectangle, if that has a window. For
// the others, a place of (100, 50) and a size of 300 by 200 give {100, 50, 400, 250}.
overlay::Rect Host::target(const std::string& widget, const overlay::Rect& area) {
  if (widget == "app") {
    std::optional<overlay::Rect> fleet;
    if (auto box = pov::window_rect(window("fleet")); box && window("fleet")) fleet = to_rect(*box);
    return overlay::app_panel(area, scale("app"), app_wide_, fleet);
  }
  const overlay::Size size = phys(widget);
  const overlay::Point at = overlay::place(spec(widget), size, area);
  return {at.x, at.y, at.x + size.w, at.y + size.h};
}

// Widgets count as front windows too, otherwise clicking one would hide the overlay. The root
// owner is checked as well, so a dialog owned by the game or by a widget keeps it up. Call it with
// a real game window: with 0, an owner of 0 would match.
bool Host::in_front(pov::Window game) {
  const pov::Window fg = pov::foreground();
  if (!fg) return false;
  const pov::Window owner = pov::root_owner(fg);
  auto ours = [&](pov::Window w) {
    if (w == game) return true;
    std::lock_guard lock(lock_);
    for (const auto& [name, h] : hwnd_)
      if (h && h == w) return true;
    return false;
  };
  return ours(fg) || ours(owner);
}

void Host::tick() {
  const pov::Window game = overlay::find_game();
  game_ = game;
  const auto area_box = game ? pov::client_rect(game) : std::nullopt;
  // area_box is dereferenced further down only when this is true, so overlay_visible() must give
  // false whenever its first argument is false.
  const bool visible = overlay::overlay_visible(game && area_box, shown_, game && pov::minimised(game),
                                                game && in_front(game));
  visible_ = visible;
  std::string dragging;
  {
    // Copied and released before lock_ is taken, so this thread never holds both mutexes and can't
    // deadlock with drag().
    std::lock_guard d(dragging_lock_);
    dragging = dragging_;
  }
  // Ticks come from the follow thread, the hotkey thread and tick_later(); holding the lock for
  // the whole loop keeps two of them from placing windows at once.
  std::lock_guard lock(lock_);
  for (std::string_view view : overlay::WIDGETS) {
    const std::string name(view);
    const pov::Window w = window(name);
    if (!w) continue;
    if (!visible || !widget_on(name)) {
      if (pov::visible(w)) pov::show_widget(w, false);
      continue;
    }
    // The dragged widget stays where the mouse puts it; its stored spot is still the old one and
    // would pull it back.
    if (name != dragging) {
      const overlay::Rect want = target(name, to_rect(*area_box));
      const auto now = pov::window_rect(w);
      if (!now || to_rect(*now) != want) pov::place_widget(w, to_box(want));
      else pov::place_widget(w, std::nullopt);
    }
    // Shown only after placing, so a widget that was hidden doesn't appear at its former position
    // first.
    if (!pov::visible(w)) pov::show_widget(w, true);
  }
}

// Runs the tick on its own thread, so a page's call gets its answer without waiting for windows to
// move.
void Host::tick_later() {
  crash::spawn("overlay tick", [this] {
    try {
      tick();
    } catch (const std::exception&) {
      spdlog::error("Overlay follow: {}", crash::describe(std::current_exception()));
    }
  });
}

// Blocks until the left button is released, polling the cursor. The app panel is refused because
// target() computes its position and would undo any move.
Json Host::drag(const std::string& widget) {
  const pov::Window w = window(widget);
  if (widget == "app" || !w) return Json{{"moved", false}};
  const auto [sx, sy] = pov::cursor();
  const auto start = pov::window_rect(w);
  if (!start) return Json{{"moved", false}};
  bool locked = false;
  {
    std::lock_guard lock(lock_);
    // Read once, so changing the setting during a drag has no effect on that drag.
    locked = prefs_.value("overlay_lock", Json(false)) == Json(true);
  }
  {
    std::lock_guard d(dragging_lock_);
    dragging_ = widget;
  }
  bool moved = false, refused = false;
  const int width = start->right - start->left, height = start->bottom - start->top;
  while (pov::left_button_down()) {
    const auto [x, y] = pov::cursor();
    const int dx = x - sx, dy = y - sy;
    // Less than 5 pixels in total is still a click: 2 across and 2 down does nothing, 3 and 2
    // starts the move. After that even small distances count, so the widget can be brought back to
    // its start.
    if (!moved && std::abs(dx) + std::abs(dy) < 5) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    // Checked after the threshold, so a plain click on a locked widget isn't reported as refused.
    if (locked) {
      refused = true;
      break;
    }
    moved = true;
    int left = start->left + dx, top = start->top + dy;
    if (const pov::Window game = game_; game) {
      if (auto area = pov::client_rect(game)) {
        // Keeps the widget inside the game: with an area from 0 to 1920 and a width of 300, a left
        // of 1700 becomes 1620. When the widget is wider than the area, the outer max wins and its
        // left edge stays at the area's left.
        left = std::max(area->left, std::min(area->right - width, left));
        top = std::max(area->top, std::min(area->bottom - height, top));
      }
    }
    pov::place_widget(w, pov::Box{left, top, left + width, top + height});
    std::this_thread::sleep_for(8ms);
  }
  if (moved && game_) {
    std::this_thread::sleep_for(30ms);  // let the asynchronous move land
    // The spot is taken from where the window really ended up, relative to the game's area, not
    // from the last computed position.
    const auto now = pov::window_rect(w);
    const auto area = pov::client_rect(game_);
    if (now && area) {
      {
        std::lock_guard lock(lock_);
        layout_[widget] = overlay::spec_from_rect(to_rect(*now), to_rect(*area));
      }
      save_layout();
    }
  }
  {
    // Cleared only after the new spot is in layout_; earlier, a tick could snap the widget back to
    // the old one.
    std::lock_guard d(dragging_lock_);
    dragging_.clear();
  }
  Json out{{"moved", moved}};
  if (refused) out["locked"] = true;
  return out;
}

void Host::save_layout() {
  Json layout;
  {
    std::lock_guard lock(lock_);
    layout = overlay::layout_to_json(layout_);
  }
  try {
    const Json answer = request("POST", "/api/prefs", Json{{"overlay_layout", layout}});
    std::lock_guard lock(lock_);
    // Storing the server's answer keeps the next load_prefs() from seeing our own save as a
    // change. If the save fails, layout_ still holds the new spot until an overlay key changes on
    // the server and the layout is rebuilt.
    prefs_["overlay_layout"] = answer.is_object() ? answer.value("overlay_layout", layout) : layout;
  } catch (const std::exception&) {
    spdlog::error("Saving the overlay layout: {}", crash::describe(std::current_exception()));
  }
}

void Host::resize(const std::string& widget, const Json& width, const Json& height) {
  const auto size = overlay::content_size(width, height);
  if (!size) return;
  {
    std::lock_guard lock(lock_);
    // Names the constructor didn't seed are dropped, so a page can't add widgets.
    if (!size_.count(widget)) return;
    empty_[widget] = size->empty;
    size_[widget] = size->size;
  }
  tick_later();
}

// For `open`, null toggles, "keep" leaves the state alone and other values count by truthiness.
// For `wide`, null means unchanged. A page calling "app" without arguments therefore toggles the
// panel.
Json Host::app(const Json& open, const Json& wide) {
  const bool was_open = app_open_;
  if (open.is_null()) app_open_ = !was_open;
  else if (open != "keep") app_open_ = json::truthy(open);
  if (!wide.is_null()) app_wide_ = json::truthy(wide);
  // Done before the tick that hides the panel, since refocus() acts only while the panel is the
  // foreground window and so never takes the keyboard from another program.
  if (was_open && !app_open_) refocus();
  tick_later();
  return Json{{"open", app_open_.load()}, {"wide", app_wide_.load()}};
}

void Host::refocus() {
  const pov::Window game = game_, panel = window("app");
  if (game && panel && pov::foreground() == panel) pov::give_keyboard_to(game);
}

void Host::toggle_all() {
  shown_ = !shown_;
  tick();
}

Json Host::info(const std::string& widget) {
  std::lock_guard lock(lock_);
  return Json{{"name", widget},
              {"app_open", app_open_.load()},
              {"app_wide", app_wide_.load()},
              {"locked", prefs_.value("overlay_lock", Json(false)) == Json(true)}};
}

Json Host::page_call(const std::string& widget, const Json& message) {
  const std::string call = message.is_object() ? message.value("call", "") : "";
  const Json args = message.is_object() && message.contains("args") ? message["args"] : Json::array();
  // A missing argument reads as null, which app() gives a meaning of its own.
  auto arg = [&](size_t i) { return args.is_array() && i < args.size() ? args[i] : Json(); };
  if (call == "drag") {
    spdlog::info("drag {}", widget);
    Json out = drag(widget);
    spdlog::info("drag {} -> {}", widget, out.dump());
    return out;
  }
  if (call == "size") {
    resize(widget, arg(0), arg(1));
    return nullptr;
  }
  if (call == "app") return app(arg(0), arg(1));
  if (call == "log") {
    const Json m = arg(0);
    std::string text = m.is_string() ? m.get<std::string>() : m.dump();
    if (text.size() > 500) text.resize(500);
    spdlog::warn("widget {}: {}", widget, text);
    return nullptr;
  }
  if (call == "info") return info(widget);
  return nullptr;
}

void Host::apply_glass() {
  int tint = 0;
  {
    std::lock_guard lock(lock_);
    tint = overlay::glass_tint(prefs_.value("overlay_opacity", Json(70)));
  }
  for (std::string_view name : overlay::WIDGETS)
    if (const pov::Window w = window(std::string(name))) pov::set_glass(w, tint);
}

// Sends null for the hotkey until registering has been tried. A failed request throws, and
// follow_loop() logs it.
void Host::heartbeat() {
  const int hk = hotkey_ok_;
  request("POST", "/api/overlay",
          Json{{"action", "host"},
               {"hotkey_ok", hk < 0 ? Json() : Json(hk == 1)},
               {"visible", visible_.load()},
               {"game", game_.load() != 0},
               {"shown", shown_.load()}});
}

void Host::follow_loop() {
  for (long turn = 1;; ++turn) {
    std::this_thread::sleep_for(250ms);
    try {
      // Eight turns of 250 ms make about two seconds. Preferences load on turns 8, 16 and so on,
      // the heartbeat goes out on 4, 12 and so on, so the two requests don't share a turn. The try
      // is inside the loop, so one failed turn doesn't end the following.
      if (turn % 8 == 0 && load_prefs()) apply_glass();
      tick();
      if (turn % 8 == 4) heartbeat();
    } catch (...) {
      spdlog::error("Overlay follow: {}", crash::describe(std::current_exception()));
    }
  }
}

void Host::hotkey_loop() {
  const bool ok = pov::hotkey_loop([this] { hotkey_ok_ = 1; }, [this] { toggle_all(); });
  if (!ok) {
    hotkey_ok_ = 0;
    spdlog::warn("Overlay hotkey {} is taken by another program", overlay::HOTKEY);
  }
}

void Host::set_window(const std::string& widget, pov::Window w) {
  std::lock_guard lock(lock_);
  hwnd_[widget] = w;
}

pov::Window Host::window(const std::string& widget) {
  std::lock_guard lock(lock_);
  auto it = hwnd_.find(widget);
  return it == hwnd_.end() ? 0 : it->second;
}

int main(int dashboard_port, const std::filesystem::path& profile_dir) {
  if (!pov::supported()) {
    spdlog::info("The in-game overlay is not available on this platform");
    return 0;
  }
  pov::make_dpi_aware();
  // Being static, it can be used in the lambdas below without capture, and the threads and window
  // events can rely on it after this point.
  static Host host(dashboard_port);  // lives until the process is ended
  host.load_prefs();
  const pov::Window game = overlay::find_game();
  const auto game_area = game ? pov::client_rect(game) : std::nullopt;
  // Without a game the widgets start in a 1280 by 720 area; later ticks place them on the real
  // one, with sizes scaled for DPI.
  const overlay::Rect area = game_area ? to_rect(*game_area) : overlay::Rect{0, 0, 1280, 720};
  const int tint = overlay::glass_tint(nullptr);
  if (!pov::use_webview(profile_dir)) spdlog::info("Overlay widgets drawn without the web view");
  for (std::string_view view : overlay::WIDGETS) {
    const std::string name(view);
    const overlay::Size size = overlay::start_size(name);
    overlay::Point at{area.left + 40, area.top + 40};
    if (name != "app") at = overlay::place(host.spec(name), size, area);
    pov::WidgetEvents events;
    events.header_pressed = [name] {
      // drag() loops until the button is released, so it gets its own thread and the event handler
      // returns at once.
      crash::spawn("overlay drag", [name] { host.page_call(name, Json{{"call", "drag"}}); });
    };
    // The page posts {id, call, args}; it gets {id, result} back.
    events.page_message = [name](const std::string& text) {
      const Json message = json::try_parse(text);
      Json result = host.page_call(name, message);
      return Json{{"id", message.is_object() ? message.value("id", Json()) : Json()}, {"result", result}}.dump();
    };
    const pov::Window w = pov::create_widget(fmt::format("{} {}", overlay::TITLE, name), name,
                                             fmt::format("{}/ov/w.html?w={}", host.base(), name),
                                             {at.x, at.y, at.x + size.w, at.y + size.h}, name == "app",
                                             std::move(events));
    // A widget without a window is never registered, so window() gives 0 for it and ticks pass
    // over it. The other widgets still come up.
    if (!w) {
      spdlog::error("Overlay window style ({}): the window couldn't be made", name);
      continue;
    }
    try {
      pov::style_widget(w, name == "app", tint);
    } catch (const std::exception&) {
      spdlog::error("Overlay window style ({}): {}", name, crash::describe(std::current_exception()));
    }
    host.set_window(name, w);
  }
  // Replaces the default tint from creation with the preferred one; it reaches only windows
  // already registered, so it has to follow the loop.
  host.apply_glass();
  spdlog::info("Overlay host on {} (web view storage {})", host.base(), profile_dir.string());
  crash::spawn("overlay follow", [] { host.follow_loop(); });
  crash::spawn("overlay hotkey", [] { host.hotkey_loop(); });
  pov::run_windows();
  return 0;
}

}  // namespace quenlow::overlay_host
