// Placeholder until start-with-the-computer lands.
#include "shell/autostart.h"

namespace quenlow::autostart {

bool autostart_enabled() { return false; }
bool set_autostart(bool) { return false; }
bool migrate_autostart() { return false; }
std::string launch_command() { return {}; }

}  // namespace quenlow::autostart
