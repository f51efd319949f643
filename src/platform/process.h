// Processes: starting, checking and ending them, the stop request from the system, and ending this one.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenlow::platform {

using Pid = int64_t;

Pid current_pid();

// Starts a program with arguments (not through a shell); nothing when it couldn't start.
std::optional<Pid> start_process(const std::filesystem::path& program, const std::vector<std::string>& args);

// A started program that can be waited for; dropping it leaves the program running.
class StartedProcess {
 public:
  virtual ~StartedProcess() = default;
  virtual Pid pid() const = 0;
  // Waits up to `timeout` for the program to end: its exit code, or nothing while it still runs.
  virtual std::optional<int> wait_exit(std::chrono::milliseconds timeout) = 0;
};

// Starts a program in the background: no inherited handles and, on Windows, no console window
// (CREATE_NO_WINDOW). Nothing when it couldn't start.
std::unique_ptr<StartedProcess> start_background(const std::filesystem::path& program,
                                                 const std::vector<std::string>& args);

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
