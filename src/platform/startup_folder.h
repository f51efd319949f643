// The per-user folder whose entries start with the computer.
#pragma once

#include <filesystem>

namespace quenlow::platform {

// Windows: the Startup folder (%APPDATA%\Microsoft\Windows\Start Menu\Programs\Startup).
// Elsewhere: the XDG autostart folder ($XDG_CONFIG_HOME or ~/.config, then "autostart").
// The environment variable HL_STARTUP_DIR replaces it (tests).
std::filesystem::path startup_folder();

}  // namespace quenlow::platform
