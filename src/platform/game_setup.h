// What the first-run setup asks of the OS: the game launcher's uninstall entries, the PC's drives,
// a folder picker, and the local clock for backup names and log stamps.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quenlow::platform {

enum class RegistryRoot { current_user, local_machine };

// Whether this platform has a registry at all (Windows).
bool has_registry();

// The text value `value` of the key `key` (below `root`), read without redirection to the 32-bit
// view; nothing when the key or value is missing or isn't text. POSIX: always nothing.
std::optional<std::string> registry_text(RegistryRoot root, const std::string& key, const std::string& value);

// The PC's drive roots ("C:\\", "D:\\", ...), nothing when the list can't be had.
// POSIX has no drives: an empty list.
std::optional<std::vector<std::string>> drive_roots();

// Whether pick_folder can show a dialog here.
bool folder_picker_supported();

// Shows the native folder-selection dialog titled `title` with a hidden, always-on-top owner and
// waits for it: the chosen folder, or nothing when the player cancelled or it failed.
// Call it on a thread of its own (it runs its own COM apartment). POSIX: nothing at once.
std::optional<std::filesystem::path> pick_folder(const std::string& title);

// `t` as local (PC clock) calendar time.
std::tm local_tm(std::time_t t);

}  // namespace quenlow::platform
