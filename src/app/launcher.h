// The program's entry point: picks the role from the command line, starts and supervises the local
// servers in the main role, and stops them in order.
#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/hooks.h"
#include "app/supervisor.h"

namespace quenlow::launcher {

// What the command line asks for (flags are looked for anywhere on the line).
struct Options {
  bool background = false;
  bool window = false;
  bool overlay = false;
  std::vector<std::string> args;  // the whole list, for the pairing hand-over
};
Options parse_args(int argc, char** argv);

// "http://127.0.0.1:<dashboard port>/"
std::string dash_url();

// True when something accepts TCP connections on 127.0.0.1:port (0.5 s time-out).
bool port_in_use(int port);

// True when the dashboard port answers GET api/version with a JSON object that has `version`.
bool is_ours(std::chrono::milliseconds timeout = std::chrono::seconds(3));

// The reason shown when start-up fails.
std::string startup_error(const std::exception& error, const std::filesystem::path& data_dir);

// Loads the catalog and the detail tables (when a catalog is there), then marks the dashboard ready.
void warm_up(const Hooks& hooks);

// The tray's Quit: closes the window and the overlay, then sets STOP.
void quit_app();

// The process-wide stop event.
StopEvent& stop_event();

// The whole program; gives the exit code (the main role ends the process itself).
int main(int argc, char** argv);

}  // namespace quenlow::launcher
