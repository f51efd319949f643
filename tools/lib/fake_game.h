// A stand-in game folder for tests and the demo: "prime.exe", the mod's "version.dll", the mod's
// settings as a player keeps them (own comments, other tables, an older local target, a third-party
// target, officers switched off under the wrong name) and a mod log with failed uploads.
#pragma once

#include <filesystem>
#include <string>

namespace quenlow::tools {

struct FakeGameOptions {
  bool mod = true;       // version.dll
  bool settings = true;  // community_patch_settings.toml
  bool log = true;       // community_patch.log
  int receiver_port = 8270;
  // Stamp of the log's failed uploads to "hollin" (local time, "YYYY-MM-DD HH:MM:SS").
  std::string failed_at = "2026-12-15 20:01:05";
};

// The settings text a player might have before connecting.
std::string fake_mod_settings(int receiver_port);

// A mod log of one game session with `failed_at` failed uploads to hollin and one to another target.
std::string fake_mod_log(const std::string& failed_at);

// Writes the folder (created when missing); existing files are replaced.
void write_fake_game(const std::filesystem::path& dir, const FakeGameOptions& options = {});

}  // namespace quenlow::tools
