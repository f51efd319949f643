// The tray icon: shows that the app runs (and syncs) while its window is closed. A click opens the app;
// the right-click menu has Open, the time of the last sync, the overlay switch and Quit. Balloons carry
// notices, and a warning icon shows while part of the app is down.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray.h"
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

// The tray icon as the launcher and its watchdog use it.
class Tray {
 public:
  virtual ~Tray() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  // A balloon; nothing before the icon is up.
  virtual void notify(const std::string& title, const std::string& text) = 0;
  // A warning shown on the icon; nothing clears it.
  virtual void warn(const std::optional<std::string>& text) = 0;
};

}  // namespace quenlow::launcher

namespace quenlow::tray {

// The menu line about the last sync, e.g. "Last sync: 3 min ago", or "No game sync yet" for no or an
// unreadable time (ISO 8601; without an offset it is UTC).
std::string sync_label(const std::optional<std::string>& synced_at, std::chrono::system_clock::time_point now);

// The hover text: "Quenlow: <warning>" or "Quenlow: running, syncing", cut to 63 characters with "…".
std::string tooltip(const std::optional<std::string>& warning);

enum MenuId { OPEN = 1, LAST_SYNC = 2, OVERLAY = 3, QUIT = 4 };

// The right-click menu for a sync line and the overlay switch.
std::vector<platform::TrayMenuItem> menu(const std::string& sync_line, bool overlay_on);

// The tray over the system's notification-area icon.
class AppTray : public launcher::Tray {
 public:
  // `icon` is the system's icon (platform::make_tray_icon()); `icon_file` the app's .ico.
  AppTray(launcher::TrayCallbacks callbacks, std::unique_ptr<platform::TrayIcon> icon,
          std::filesystem::path icon_file);
  ~AppTray() override;

  // Shows the icon; a failure is logged ("Tray icon failed") and leaves the app without a tray.
  void start() override;
  void stop() override;
  void notify(const std::string& title, const std::string& text) override;
  void warn(const std::optional<std::string>& text) override;

  // What the icon's events do (public for tests): the menu as it opens, a chosen item, a click.
  std::vector<platform::TrayMenuItem> open_menu();
  void choose(int id);
  void click();

 private:
  // Runs a callback on a short-lived thread of its own, so a slow action never freezes the menu.
  static void act(std::function<void()> fn);

  launcher::TrayCallbacks cb_;
  std::unique_ptr<platform::TrayIcon> icon_;
  std::filesystem::path icon_file_;
  std::mutex mutex_;  // also serialises every call into icon_ after start
  bool up_ = false;                       // guarded by mutex_
  std::optional<std::string> warning_;    // guarded by mutex_
  bool overlay_shown_on_ = false;         // guarded by mutex_: the check mark as the menu last showed it
};

}  // namespace quenlow::tray
