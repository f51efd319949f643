// The in-game overlay's controller in the main process: finds the game's window, starts the overlay host
// process (the same program with "--overlay") while the game runs and the player wants it, stops it when
// the game goes away, keeps the host's heartbeat and reports the overlay's state to the pages.
// Windows only: elsewhere every operation answers that it isn't supported.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/overlay.h"
#include "util/json.h"

namespace quenlow::overlay {

// Prefix of the host's window titles.
inline constexpr std::string_view TITLE = "TSY Overlay";
// The show/hide key, as shown to the player.
inline constexpr std::string_view HOTKEY = "Ctrl+Shift+O";

inline constexpr const char* NO_GAME_ERROR = "Start the game first: the overlay sits on the game window.";
inline constexpr const char* NO_WEBVIEW_ERROR =
    "The overlay needs the Microsoft Edge WebView2 Runtime. Install it from Microsoft, then try again.";

// The game client's executable file name, lower-cased: TSY_OVERLAY_GAME, else "prime.exe".
std::string game_exe();

// The game's main window, or 0.
platform::overlay::Window find_game();

// The host's command line: this program and "--overlay".
std::vector<std::string> host_cmd();

// Starts the host unless it runs; refuses (status with `error`) without a game window or a web view.
// `cmd` replaces host_cmd() (program first).
Json open(const std::optional<std::vector<std::string>>& cmd = std::nullopt);
// Ends the host (forcefully after 5 seconds) and forgets its heartbeat.
Json close();
// Keeps the host's heartbeat: hotkey_ok, visible, game, shown.
Json host_state(const Json& body);
// The status: supported, open, game_found, hotkey, hotkey_ok, showing, hidden_by_hotkey, error.
Json status();

// Starts the watch loop once (a thread "overlay watcher"): every `every` it opens the overlay with
// `launch` when the switch is on and the game runs, and closes it when the game is gone or the switch
// was turned off.
void watch(std::function<Json()> prefs, std::function<Json(const Json&)> launch,
           std::chrono::milliseconds every = std::chrono::seconds(3));

// One look of the watch loop.
enum class WatchAction { none, open, close };
WatchAction watch_step(bool switch_on, bool was_on, bool host_running, bool game_found);

// The status from its pieces; `heartbeat` counts only when `fresh`.
Json status_from(bool supported, bool open, bool game_found, const Json& heartbeat, bool fresh);
// A heartbeat is fresh while the host is open and it came less than 10 seconds ago (0: never).
bool heartbeat_fresh(bool open, int64_t host_at, int64_t now);

}  // namespace quenlow::overlay
