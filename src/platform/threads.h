// Thread names and the stacks of all threads of the process.
#pragma once

#include <filesystem>
#include <string>

namespace quenlow::platform {

// Names the calling thread (the full name is kept; the OS may keep a shortened copy).
void set_thread_name(const std::string& name);

// The calling thread's name, or empty when it was never named.
std::string current_thread_name();

// True on the thread the process started with.
bool is_main_thread();

// Every thread of the process: "--- ", its name (its id when unnamed), a line break, then the innermost
// `max_frames` frames of its current stack, one per line with the function names when known.
std::string all_thread_stacks(int max_frames);

// Opens `crash_log` for appending and, on a fatal fault (POSIX: SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE),
// appends the stacks of all threads to it before the process dies. False when the file can't be opened
// (the handler is still set, with nowhere to write).
bool install_fault_handler(const std::filesystem::path& crash_log);

}  // namespace quenlow::platform
