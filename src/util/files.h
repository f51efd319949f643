// Small file helpers shared by every module.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quenlow::files {

// Paths as UTF-8 text and back, the same on every platform (Windows paths are UTF-16 inside).
std::string utf8(const std::filesystem::path& path);
std::filesystem::path from_utf8(std::string_view text);

// The whole file, or nothing when it can't be read.
std::optional<std::string> read(const std::filesystem::path& path);

// Writes `data` to `tmp`, flushes it, then atomically replaces `target` with it.
// On failure `target` is left as it was and `tmp` is removed. Throws std::system_error.
void write_atomic(const std::filesystem::path& target, std::string_view data, const std::filesystem::path& tmp);

// Same, with the temporary file beside the target, named after it with ".tmp" appended.
void write_atomic(const std::filesystem::path& target, std::string_view data);

// Appends `data` to the file, creating it. Throws std::system_error.
void append(const std::filesystem::path& path, std::string_view data);

}  // namespace quenlow::files
