// The process's log: one file per process in the data folder, lines "YYYY-MM-DD HH:MM:SS,mmm message".
#pragma once

#include <spdlog/spdlog.h>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace quenlow::logging {

// app.log is set aside as app.old.log at start when larger than this.
inline constexpr std::uintmax_t ROTATE_BYTES = 5242880;

// The line pattern of the log files: local time with milliseconds, a space, the message; no level name.
inline constexpr const char* FILE_PATTERN = "%Y-%m-%d %H:%M:%S,%e %v";

// Renames `log` to `old_log` (replacing it) when `log` is larger than `limit` bytes. True when it did.
bool rotate_if_large(const std::filesystem::path& log, const std::filesystem::path& old_log,
                     std::uintmax_t limit = ROTATE_BYTES);

// Makes the default logger write to `file` (appending), information and above, replacing any earlier
// set-up. With `echo_stdout`, every message is also printed to standard output, message text only.
// Throws when the file can't be opened.
void to_file(const std::filesystem::path& file, bool echo_stdout = false);

// A logger with the file line format over the given sink (tests use it with a string sink).
std::shared_ptr<spdlog::logger> make_logger(const std::string& name, spdlog::sink_ptr sink);

}  // namespace quenlow::logging
