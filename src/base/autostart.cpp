/*
 * Switches starting with the computer on and off through a small command file in the Startup
 * folder. The folder is the only state: every query looks at the disk again, and set_autostart
 * answers with what it finds there after its changes.
 */
#include "base/autostart.h"

#include <fmt/format.h>

#include "base/paths.h"
#include "platform/startup_folder.h"
#include "platform/system.h"
#include "util/files.h"

namespace quenlow::autostart {

namespace fs = std::filesystem;

namespace {

fs::path entry(std::string_view name) { return startup_dir() / files::from_utf8(name); }

// Like fs::exists, but an error other than "not there" reaches the caller.
bool present(const fs::path& path) {
  std::error_code ec;
  // symlink_status doesn't follow links, so a link whose target is gone still counts as present.
  const auto status = fs::symlink_status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("can't look at", path, ec);
  return fs::exists(status);
}

}  // namespace

fs::path startup_dir() { return platform::startup_folder(); }

bool autostart_enabled() { return present(entry(STARTUP_FILE)) || present(entry(INSTALLER_LINK)); }

std::string launch_command() {
  fs::path program = platform::executable_path();
  if (!paths::get().packaged) {
    // From source: the launcher built beside this program, which opens no console window.
#ifdef _WIN32
    program = program.parent_path() / "quenlow.exe";
#else
    program = program.parent_path() / "quenlow";
#endif
  }
  // start takes its first quoted argument as the window title; without the empty pair the
  // program's path would be read as one.
  return fmt::format("start \"\" \"{}\" --background", files::utf8(program));
}

bool set_autostart(bool on) {
  for (std::string_view old : OLD_STARTUP_FILES) fs::remove(entry(old));
  if (on) {
    fs::create_directories(startup_dir());
    const std::string text = fmt::format(
        "@echo off\r\nrem Starts Quenlow in the background (sync receiver + dashboard).\r\n{}\r\n", launch_command());
    files::write_atomic(entry(STARTUP_FILE), text);
  } else {
    fs::remove(entry(STARTUP_FILE));
    fs::remove(entry(INSTALLER_LINK));
  }
  return autostart_enabled();
}

bool migrate_autostart() {
  for (std::string_view old : OLD_STARTUP_FILES) {
    // One hit is enough, since set_autostart removes the whole list itself.
    if (present(entry(old))) {
      set_autostart(true);
      return true;
    }
  }
  return false;
}

}  // namespace quenlow::autostart
