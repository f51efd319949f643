// Reading files whole, and durable writes. POSIX: write + fsync, rename, fsync of the folder.
// Windows: FlushFileBuffers, then MoveFileExW with replace and write-through; readers share deleting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quenlow::platform {

// Paths as UTF-8 text and back, the same on every platform (Windows paths are UTF-16 inside).
inline std::string utf8(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}
inline std::filesystem::path from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The whole file, or nothing when it can't be opened or read. It never stands in the way of a writer
// replacing the file meanwhile (Windows: opened shared for reading, writing and deleting).
std::optional<std::string> read_file(const std::filesystem::path& path);

// Creates or truncates `path`, writes `data` and flushes it to the disk. Throws std::system_error.
void write_file_durable(const std::filesystem::path& path, std::string_view data);

// Cuts or extends an existing file to `size` bytes. Throws std::system_error. (MinGW's runtime, under
// std::filesystem, first looks at every volume's free space, and crashes when they can't be listed.)
void resize_file(const std::filesystem::path& path, uint64_t size);

// Renames `from` over `to` in one atomic step and makes the rename itself durable. Readers of `to` keep
// the version they opened. Throws std::system_error.
void replace_file_durable(const std::filesystem::path& from, const std::filesystem::path& to);

// A regular file's last write time in nanoseconds since 1970, at the file system's full precision
// (the Windows runtime's own call rounds to whole seconds, too coarse to notice a quick rewrite), and
// its size, from one look; nothing when it can't be looked at or is no regular file.
struct FileStat {
  int64_t mtime_ns = 0;
  uint64_t size = 0;
};
std::optional<FileStat> file_stat(const std::filesystem::path& path);
}  // namespace quenlow::platform
