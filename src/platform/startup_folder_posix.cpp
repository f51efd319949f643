/*
 * Takes the first source that is set and not empty, from the override down to the home folder,
 * without creating the folder.
 */
#include "platform/startup_folder.h"

#include "platform/system.h"
#include "platform/files.h"

namespace quenlow::platform {

std::filesystem::path startup_folder() {
  if (auto dir = env("HL_STARTUP_DIR"); dir && !dir->empty()) return from_utf8(*dir);
  if (auto config = env("XDG_CONFIG_HOME"); config && !config->empty())
    return from_utf8(*config) / "autostart";
  return home_dir() / ".config" / "autostart";
}

}  // namespace quenlow::platform
