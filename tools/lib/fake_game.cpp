/*
 * Writes a small game folder of text files, with switches for the optional ones; the settings and
 * log texts come from two functions that can also be called alone.
 */
#include "lib/fake_game.h"

#include <fmt/format.h>

#include "util/files.h"

namespace quenlow::tools {

// The text is a format string with one placeholder, the local target's port. A literal brace added
// to it would have to be doubled.
std::string fake_mod_settings(int receiver_port) {
  return fmt::format(R"(# Community Mod settings
# My notes: the overlay scale below suits the laptop screen.

[general]
language = "en"   # English texts
overlay_scale = 0.9

[sync]
# what the mod sends
missions = false
officers = false
resources = true

[sync.targets.old_local]
url = "http://localhost:{}/"
token = "token-from-an-old-install"

[sync.targets.guild_tools]
url = "https://guild.example.net/api/sync"
token = "guild-secret"

[hotkeys]
toggle = "F10"   # show or hide the mod's panel
)",
                     receiver_port);
}

// Every line reuses argument 0 and appends its own milliseconds, so `failed_at` should stop at
// whole seconds: "20:01:05" becomes "20:01:05.913" in the third line.
std::string fake_mod_log(const std::string& failed_at) {
  return fmt::format(
      "[{0}.012] [info] Community Mod 1.4.2 loaded\n"
      "[{0}.480] [info] SYNC - logged in, sending the account\n"
      "[{0}.913] [error] SYNC-UPLOAD - hollin (missions): Could not connect to http://127.0.0.1:8270/\n"
      "[{0}.914] [error] SYNC-UPLOAD - hollin (resources): Could not connect to http://127.0.0.1:8270/\n"
      "[{0}.990] [error] SYNC-UPLOAD - guild_tools (profile): Could not connect to guild.example.net\n",
      failed_at);
}

void write_fake_game(const std::filesystem::path& dir, const FakeGameOptions& options) {
  std::filesystem::create_directories(dir);
  // Not programs: only their names matter to the app.
  files::write_atomic(dir / "prime.exe", "MZ stand-in for the game client\n");
  // The options are independent, and switching one off skips the write without deleting a file
  // left from an earlier call.
  if (options.mod) files::write_atomic(dir / "version.dll", "MZ stand-in for the community mod\n");
  if (options.settings) files::write_atomic(dir / "community_patch_settings.toml", fake_mod_settings(options.receiver_port));
  if (options.log) files::write_atomic(dir / "community_patch.log", fake_mod_log(options.failed_at));
}

}  // namespace quenlow::tools
