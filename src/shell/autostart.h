// Start with the computer: the command file in the user's Startup folder.
#pragma once

#include <string>

namespace quenlow::autostart {

bool autostart_enabled();
bool set_autostart(bool on);
// Moves an entry left under an old name to the current one; true when it did.
bool migrate_autostart();
std::string launch_command();

}  // namespace quenlow::autostart
