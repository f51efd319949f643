// Crash capture: errors escaping threads, fatal signals, and the stacks of all threads on request.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace quenlow::crash {

// For each thread of the process: "--- ", its name (its id when unnamed), a line break and the last
// `max_frames` frames of its current stack; blocks joined by a line break.
std::string thread_stacks(int max_frames = 12);

// Logs errors escaping any thread at critical level, writes the stacks of all threads to `crash_log`
// on a fatal fault (a file that can't be opened is ignored), and logs "App exiting" at normal exit.
void install_crash_logging(const std::filesystem::path& crash_log);

// The text logged for an error escaping a thread: "Unhandled error" on the main thread,
// "Unhandled error in thread <name>" elsewhere ("?" for an unnamed thread), then ": " and the details.
std::string unhandled_message(const std::string& thread_name, bool main_thread, const std::string& details);

// The details of an exception: its kind and its message.
std::string describe(const std::exception_ptr& error);
// The kind of an exception, readable ("std::runtime_error").
std::string kind_of(const std::exception& error);

// Starts a background (detached) thread with a name; an error escaping `fn` is logged, not fatal.
void spawn(const std::string& name, std::function<void()> fn);

// Names the calling thread (for the logs and crash dumps).
void name_this_thread(const std::string& name);

}  // namespace quenlow::crash
