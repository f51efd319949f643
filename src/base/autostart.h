// Start with the computer: the command file in the user's Startup folder.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace quenlow::autostart {

// The entry this module writes.
inline constexpr std::string_view STARTUP_FILE = "Quenlow.cmd";
// A shortcut the installer may create: counts as on, removed when switched off.
inline constexpr std::string_view INSTALLER_LINK = "Quenlow.lnk";
// Entries of older versions, removed whenever the entry is set.
inline constexpr std::array<std::string_view, 4> OLD_STARTUP_FILES = {"VRK Hollin.cmd", "Hollin.lnk", "Tessary.cmd",
                                                                       "Tessary.lnk"};

// The Startup folder (from the platform layer; HL_STARTUP_DIR in tests).
std::filesystem::path startup_dir();

// True when Quenlow.cmd or Quenlow.lnk is in the Startup folder.
bool autostart_enabled();
// Removes old entries, then writes (on) or removes (off) the entry; answers autostart_enabled().
// File-system errors reach the caller.
bool set_autostart(bool on);
// Moves an entry left under an old name to the current one; true when it did.
bool migrate_autostart();
// start "" "<program>" --background
std::string launch_command();

}  // namespace quenlow::autostart
