// The app's own native window: the desktop it lives on, finding, raising and closing it from another
// process, and running it (a web view of the dashboard) in the window process.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/process.h"

namespace quenlow::platform {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// The whole virtual screen (every monitor): left, top, width, height in physical pixels; a width or
// height the system doesn't give is 1920 or 1080. Off Windows (0, 0, 1920, 1080).
Rect virtual_desktop();

// The DPI scale (1.0 at 96 DPI) of the monitor nearest to `where`, or of the primary monitor without it.
double monitor_scale(const std::optional<Rect>& where);

// A top-level window of another process (an HWND on Windows).
using WindowId = std::uintptr_t;

// The first visible top-level window of the process whose title is exactly `title` (up to 256 characters).
std::optional<WindowId> find_process_window(Pid pid, const std::string& title);

// Restores the window when minimised and brings it to the front.
void bring_to_front(WindowId window);

// Asks the window to close (WM_CLOSE), as its close button would.
bool post_close(WindowId window);

// Waits up to `wait` for the process to end and ends it (exit code 0) if it hasn't. False when there was
// no such process.
bool wait_or_end_process(Pid pid, std::chrono::milliseconds wait);

// The process's own taskbar identity (AppUserModelID); false when the system refused it.
bool set_app_user_model_id(const std::string& id);

// False where the app has no native window at all (off Windows): it opens in a browser there.
bool native_app_window_supported();

// Why the native web view can't be made here ("no WebView2 runtime found", "not on Windows"), or nothing
// when a runtime was found.
std::optional<std::string> webview_unavailable_reason();

// What the window process shows and how.
struct AppWindowSpec {
  std::string title;
  std::string url;  // the dashboard; other sites open in the default browser
  int w = 0, h = 0;
  std::optional<int> x, y;  // nothing: the system places the window
  bool maximised = false;
  int min_w = 0, min_h = 0;  // at 96 DPI; scaled with the window's monitor
  std::uint32_t background = 0;  // 0xRRGGBB, shown until the page paints
  std::filesystem::path icon;         // an .ico file; a missing file is skipped
  std::filesystem::path webview_data;  // the web view's persistent storage
  bool devtools = false;
  // Called while the window closes, with its restored bounds and whether it is maximised.
  std::function<void(const Rect& restored, bool maximised)> on_closing;
  // Called once the window is on the screen.
  std::function<void()> on_shown;
  // Best-effort steps that failed (icon, dark title bar, a link that couldn't open), for the log.
  std::function<void(const std::string&)> on_problem;
};

// Shows the window and runs its message loop until it is closed; gives the exit code (0). Throws when the
// window or its web view can't be made (no runtime, creation failed); the window is gone by then.
int run_app_window(const AppWindowSpec& spec);

}  // namespace quenlow::platform
