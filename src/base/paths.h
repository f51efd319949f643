// Where the program's files are, where the player's data lives, which ports the local servers use.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>


namespace quenlow::paths {

namespace fs = std::filesystem;

inline constexpr std::string_view APP_NAME = "Quenlow";
inline constexpr std::string_view VERSION = "1.3.0";
inline constexpr std::string_view DATA_DIR_NAME = "Tessary";
inline constexpr std::string_view OLD_DATA_DIR_NAME = "Hollin";
inline constexpr std::string_view MIGRATION_NOTE = "MOVED-TO-Tessary.txt";
inline constexpr int DEFAULT_RECEIVER_PORT = 8270;
inline constexpr int DEFAULT_DASHBOARD_PORT = 8271;
inline constexpr int DEFAULT_HUD_PORT = 8272;  // the phone server, on the home network

// A setting the program can't start with (a port variable that is not a port number).
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every path and port, fixed once per process.
struct Paths {
  fs::path APP_DIR;  // read-only shipped files; holds dashboard/
  fs::path DATA;
  fs::path CATALOG;
  fs::path STATE_FILE;
  fs::path SYNC_LOG;
  fs::path APP_LOG;
  fs::path TOKEN_FILE;
  fs::path SETTINGS_FILE;
  fs::path TRIGGERS_FILE;
  int RECEIVER_PORT = DEFAULT_RECEIVER_PORT;
  int DASHBOARD_PORT = DEFAULT_DASHBOARD_PORT;
  int HUD_PORT = DEFAULT_HUD_PORT;
  bool packaged = false;  // packaged executable, or run from the source tree
  fs::path source_dir;    // the source tree's root (run from source)
};

// What the paths are computed from; the real process uses the environment and the executable's place.
struct Inputs {
  std::function<std::optional<std::string>(const char*)> env;
  fs::path executable_dir;
  fs::path source_dir;
  bool packaged = false;
};

// Inputs of this process: the environment, the executable's folder, and whether this is the packaged build
// (the build option, or HL_PACKAGED=1 for tests).
Inputs process_inputs();

// Computes the paths; may migrate the old data folder (packaged, no HOLLIN_DATA). Throws ConfigError.
Paths compute(const Inputs& in);

// The process's paths, computed from process_inputs() on first use. Throws ConfigError on first use.
const Paths& get();

// Replaces the process's paths (tests, and programs that decided them otherwise). Call before threads start.
void use(Paths paths);

// Reads a port variable: absent or empty gives the default; anything but a port number throws ConfigError.
int port_from(const std::optional<std::string>& value, const char* variable, int fallback);

// Chooses between the old and the new data folder, copying the old one over when needed.
fs::path migrate_data_dir(const fs::path& old_dir, const fs::path& new_dir);

// Creates the data folder; from source, adopts a token.txt that older versions kept in receiver/.
void ensure_data_dir();

}  // namespace quenlow::paths
