// First-run setup: find the game folder, point the game mod's sync at this app's receiver by editing
// the mod's own settings file, and read the mod's settings and log for sync problems.
//
// Nothing here keeps state: everything lives in the mod's settings, its log and the app settings.
// Writes of the mod's settings always leave a time-stamped backup first and only go ahead when the
// edited text still parses as TOML; on any failure the player's file is left byte for byte as it was.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace quenlow::setup {

namespace fs = std::filesystem;

inline constexpr std::string_view GAME_EXE = "prime.exe";
inline constexpr std::string_view MOD_DLL = "version.dll";
inline constexpr std::string_view MOD_SETTINGS = "community_patch_settings.toml";
inline constexpr std::string_view MOD_LOG = "community_patch.log";
inline constexpr std::string_view LAUNCHER_SETTINGS = "launcher_settings.ini";

// Target tables under [sync.targets]: this app's receiver, and the player's web account.
inline constexpr std::string_view TARGET_NAME = "hollin";
inline constexpr std::string_view WEB_TARGET = "vantry_web";
// Tokens the web service hands out begin with this.
inline constexpr std::string_view WEB_TOKEN_PREFIX = "tsy_";

// The mod's sync switches that connecting turns on, in this order. The mod's officer switch is
// "officer"; "officers" is written too.
inline constexpr std::array<std::string_view, 18> SYNC_KEYS = {
    "logging", "battlelogs", "buffs",   "buildings", "inventory", "jobs",   "missions",         "officer", "officers",
    "research", "resources", "ships",   "slots",     "tech",      "traits", "away_assignments", "haven",   "profile"};

// Usual install spots, tried in this order.
inline constexpr std::array<std::string_view, 4> CANDIDATES = {
    "C:\\Games\\Vorrakine\\Vorrakine\\default\\game",
    "C:\\Program Files\\Vorrakine\\Vorrakine\\default\\game",
    "C:\\Program Files (x86)\\Vorrakine\\Vorrakine\\default\\game",
    "D:\\Games\\Vorrakine\\Vorrakine\\default\\game",
};

// Where the setup page sends the player for the game client and for the mod.
inline constexpr std::string_view CLIENT_URL = "https://www.vorrakine.com/";
inline constexpr std::string_view MOD_URL = "https://github.com/VRK-Mod/mod/releases";

inline constexpr std::string_view PICKER_TITLE = "Select the Vorrakine game folder (contains prime.exe)";

// A settings file larger than this is not the mod's and is never rewritten.
inline constexpr uintmax_t MAX_SETTINGS_BYTES = 2 * 1024 * 1024;
// Only the end of the mod's log is read.
inline constexpr uintmax_t MAX_LOG_BYTES = 4000000;

// "http://127.0.0.1:<receiver port>/".
std::string receiver_url();

// True when the path is non-empty and prime.exe is in it.
bool is_game_dir(const fs::path& dir);

// Folders of the game publisher's PC launcher: %LOCALAPPDATA%\Vorrakine, then the folders of the
// launcher's uninstall entries in the registry (Windows); without duplicates (ignoring case).
std::vector<fs::path> launcher_dirs();

// Game folders recorded in launcher_settings.ini of each folder, in file order.
std::vector<fs::path> launcher_game_paths(const std::vector<fs::path>& dirs);
std::vector<fs::path> launcher_game_paths();

// The first folder holding prime.exe of `<root>/*Vorrakine*/**`, searched root by root; unreadable
// roots and folders are skipped.
std::optional<fs::path> scan_for_game(const std::vector<fs::path>& roots);

// The roots the drive scan searches: Games, Program Files, Program Files (x86) and Pellmoor on
// each drive.
std::vector<fs::path> scan_roots(const std::vector<std::string>& drives);

// The game folder: the stored game_dir, the launcher's records, the usual spots, then a drive scan.
// Answers from the stored game_dir at once when it is valid.
std::optional<fs::path> find_game_dir();

// The settings text for pasting by hand.
std::string snippet();

// True when the mod's settings point at this receiver with this token and the key switches are on.
bool connected(const fs::path& game_dir);

// The text edited so that target `name` is written with `url` and `token`, the sync switches on and
// (in local mode, no url given) older local targets under other names removed. Comments, key order
// and every other table survive unchanged, line ends included.
std::string _edit_settings(std::string_view text, std::string_view name = TARGET_NAME,
                           const std::optional<std::string>& url = std::nullopt,
                           const std::optional<std::string>& token = std::nullopt);

// The text without the lines of the table [sync.targets.<name>].
std::string _remove_target(std::string_view text, std::string_view name);

// What an edit of the mod's settings may change: the sync switches, the target table `target`, and
// (connecting locally) other targets removed whole.
struct EditScope {
  std::string_view target;
  bool drops_other_targets = false;
};

// Whether an edited text that parses changes nothing outside the edit's scope. The edit works line
// by line, so a line that only looks like a table header or a switch (inside a multi-line text)
// could change another setting; such a result is refused. A `before` that doesn't parse has nothing
// to compare with.
bool _edit_in_scope(std::string_view before, const Json& after, const EditScope& scope);

// Applies `edit` to the game folder's mod settings after a backup; `ok` true once written, else
// `ok` false with `error`, and the file unchanged. A result that doesn't parse as TOML or changes
// settings outside `scope` is not written.
Json _write_settings(const fs::path& game_dir, const std::function<std::string(std::string_view)>& edit,
                     const EditScope& scope);

// Points the mod at this receiver. `ok` is whether the written file passes `connected`.
Json connect(const fs::path& game_dir);

// Adds (or replaces) the web account's target.
Json connect_web(const fs::path& game_dir, const std::string& url, const std::string& token);

// Removes the web account's target.
Json disconnect_web(const fs::path& game_dir);

// The web target's URL, or nothing.
std::optional<std::string> web_connected(const fs::path& game_dir);

// The mod's set-up problems for the watcher: objects with kind, level, title, text (and hosts for
// kind "targets"). `app_started` is when this app started, for counting uploads missed before it.
Json mod_problems(const std::optional<fs::path>& game_dir, bool game_running,
                  std::optional<std::chrono::system_clock::time_point> app_started);

// Failed uploads to the named targets logged before `cutoff`, a local time "YYYY-MM-DD HH:MM:SS".
int64_t missed_syncs(const fs::path& log, const std::vector<std::string>& targets, std::string_view cutoff);

// "YYYY-MM-DD HH:MM:SS" in local time, the form of the mod's log stamps.
std::string local_stamp(std::chrono::system_clock::time_point t);

// Whether browse() can show a folder picker on this platform.
bool browse_supported();

// A folder picked by the player (waits at most 600 seconds), or nothing.
std::optional<fs::path> browse();

// The setup status the setup page shows.
Json status();

}  // namespace quenlow::setup
