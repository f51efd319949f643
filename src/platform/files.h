// Durable file writes. POSIX: write + fsync, rename, fsync of the folder.
// Windows: FlushFileBuffers, then MoveFileExW with replace and write-through.
#pragma once

#include <filesystem>
#include <string_view>

namespace quenlow::platform {

// Creates or truncates `path`, writes `data` and flushes it to the disk. Throws std::system_error.
void write_file_durable(const std::filesystem::path& path, std::string_view data);

// Renames `from` over `to` in one atomic step and makes the rename itself durable. Throws std::system_error.
void replace_file_durable(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quenlow::platform
