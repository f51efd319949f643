// The notification-area icon: owned by a hidden window on a thread of its own with its own message loop.
// Everything that touches the icon and its menu happens on that thread; other threads hand their changes
// over without waiting.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenlow::platform {

struct TrayMenuItem {
  int id = 0;  // handed to `chosen`; 0 for a separator
  std::string text;
  bool bold = false;
  bool enabled = true;
  bool checked = false;
  bool separator() const { return id == 0; }
};

struct TrayEvents {
  // The menu, built afresh each time it opens (runs on the tray thread: keep it quick).
  std::function<std::vector<TrayMenuItem>()> menu;
  // A menu item was chosen (runs on the tray thread: hand slow work to another thread).
  std::function<void(int id)> chosen;
  // A click on the icon or on its balloon.
  std::function<void()> clicked;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Starts the tray thread and waits (up to 10 seconds) until the icon is up. Throws when it couldn't be
  // made; the thread is gone by then.
  virtual void start(const std::filesystem::path& icon_file, const std::string& tooltip, TrayEvents events) = 0;
  // A balloon with the information icon, shown for 8 seconds. False when it couldn't be handed over.
  virtual bool notify(const std::string& title, const std::string& text) = 0;
  // The warning icon (or the app's icon again) and the hover text. False when it couldn't be handed over.
  virtual bool set_state(bool warning, const std::string& tooltip) = 0;
  // Removes the icon and ends the tray thread.
  virtual bool stop() = 0;
};

// The system's notification-area icon, or null where there is none (off Windows).
std::unique_ptr<TrayIcon> make_tray_icon();

}  // namespace quenlow::platform
