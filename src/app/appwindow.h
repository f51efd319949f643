// The app window: its own process (started with "--window") showing the dashboard in a native window,
// and what the main process uses to find, raise and close it. Only one window process runs at a time;
// its id is in window.pid in the data folder while it runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/window.h"
#include "util/json.h"

namespace quenlow::appwindow {

inline constexpr std::string_view TITLE = "Quenlow";
inline constexpr std::string_view AUMID = "Marrable.Tessary";
inline constexpr int DEFAULT_W = 1500, DEFAULT_H = 950;
inline constexpr int MIN_W = 960, MIN_H = 640;
inline constexpr std::uint32_t BACKGROUND = 0x0b0e14;
// A window process that has written its pid file this recently counts as open while its window is not up yet.
inline constexpr std::chrono::seconds STARTING_GRACE{30};

// Where the window goes: size, position (none: the system places it) and whether it is maximised.
struct Geometry {
  int w = DEFAULT_W, h = DEFAULT_H;
  std::optional<int> x, y;
  bool max = false;
  bool operator==(const Geometry&) const = default;
};

// The saved `window` spot cleaned against the desktop (left, top, width, height in physical pixels): at
// least 960 x 640 and at most the desktop, and moved fully onto the desktop. `scale` is the DPI scale of
// the monitor the window lands on: the default and minimum sizes are at 96 DPI and grow with it.
// Anything unreadable gives the default size, placed by the system.
Geometry clean_geometry(const Json& saved, const platform::Rect& desktop, double scale = 1.0);

// The `window` setting stored when the window closes: its restored bounds and whether it is maximised.
Json saved_spot(const platform::Rect& restored, bool maximised);

std::filesystem::path pid_file();

// The window's command line: this executable and "--window".
struct Command {
  std::filesystem::path program;
  std::vector<std::string> args;
};
Command window_cmd();

// The window process's id while one runs (or is starting), else nothing.
std::optional<platform::Pid> running_pid();

// True when a window is open or still opening (brought to the front when there is one), false when no
// window process runs. `now` is for tests.
bool focus_existing(std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// Closes the window (so it saves its spot), waits up to `wait` and ends its process if it hasn't ended.
// True when a window process was running.
bool close_existing(std::chrono::milliseconds wait = std::chrono::seconds(5));

// The window process: runs the window on the dashboard at `url` until it is closed. Throws when the
// native window can't be made.
int main(const std::string& url);

}  // namespace quenlow::appwindow
