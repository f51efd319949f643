// The overlay host process ("--overlay"): small frameless widget windows laid on the game's window,
// following it every 250 ms, shown only while the game (or a widget) is in front, draggable by their header,
// hidden and shown with Ctrl+Shift+O. It talks to the main process only through the dashboard's API.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/overlay.h"
#include "server/overlay_layout.h"
#include "util/json.h"

namespace quenlow::overlay_host {

// The host's state and what the widget pages and its own threads ask of it.
class Host {
 public:
  explicit Host(int dashboard_port);

  // Reads the preferences; true when an overlay key changed (then the layout is rebuilt).
  bool load_prefs();
  overlay::Spot spec(const std::string& widget);
  bool widget_on(const std::string& widget);
  double scale(const std::string& widget);
  overlay::Size phys(const std::string& widget);
  overlay::Rect target(const std::string& widget, const overlay::Rect& area);
  bool in_front(platform::overlay::Window game);

  // Follows the game once: shows, hides, moves and sizes every widget.
  void tick();
  // Moves a widget with the mouse while the left button is down; {moved, locked?}.
  Json drag(const std::string& widget);
  void save_layout();
  void resize(const std::string& widget, const Json& width, const Json& height);
  Json app(const Json& open, const Json& wide);
  void refocus();
  void toggle_all();
  Json info(const std::string& widget);
  // A widget page's call: {"call": "drag"|"size"|"app"|"log"|"info", "args": [...]}.
  Json page_call(const std::string& widget, const Json& message);

  void follow_loop();
  void hotkey_loop();
  void heartbeat();
  void apply_glass();

  // The window of a widget, once created.
  void set_window(const std::string& widget, platform::overlay::Window w);
  platform::overlay::Window window(const std::string& widget);

  std::string base() const { return base_; }

 private:
  Json request(const std::string& method, const std::string& path, const Json& body);
  void tick_later();

  const int port_;
  const std::string base_;
  // Guards prefs_, layout_, size_, empty_, hwnd_ and the placing of windows in tick().
  std::recursive_mutex lock_;
  Json prefs_ = Json::object();
  std::map<std::string, overlay::Spot> layout_;
  std::map<std::string, overlay::Size> size_;
  std::map<std::string, bool> empty_;
  std::map<std::string, platform::overlay::Window> hwnd_;
  // Single values written without the lock.
  std::atomic<bool> shown_{true};
  std::atomic<bool> app_open_{false};
  std::atomic<bool> app_wide_{false};
  std::atomic<bool> visible_{false};
  std::atomic<platform::overlay::Window> game_{0};
  std::atomic<int> hotkey_ok_{-1};  // -1 not tried yet, 0 taken, 1 registered
  std::mutex dragging_lock_;
  std::string dragging_;  // guarded by dragging_lock_: the widget being dragged, or empty
};

// The host process: the dashboard port and the web view's storage folder. Runs until ended.
int main(int dashboard_port, const std::filesystem::path& profile_dir);

}  // namespace quenlow::overlay_host
