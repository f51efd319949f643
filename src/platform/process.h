// Processes: starting, checking and ending them, the stop request from the system, and ending this one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quenlow::platform {

using Pid = int64_t;

Pid current_pid();

// Starts a program with arguments (not through a shell); nothing when it couldn't start.
std::optional<Pid> start_process(const std::filesystem::path& program, const std::vector<std::string>& args);

// True while the process runs (a finished child that was not waited for counts as gone).
bool process_exists(Pid pid);

// Asks the process to end (POSIX: SIGTERM; Windows: TerminateProcess). False when it isn't there.
bool end_process(Pid pid);

// Runs `fn` on its own thread whenever the system asks the program to stop (POSIX: SIGINT or SIGTERM;
// Windows: console control events). The first call installs the handlers.
void on_stop_request(std::function<void()> fn);

// Ends the process now with the code, without running destructors: background threads end with it.
[[noreturn]] void exit_now(int code);

}  // namespace quenlow::platform
