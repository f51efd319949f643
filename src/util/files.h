// Small file helpers shared by every module.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace quenlow::files {

// Paths as UTF-8 text and back (kept in the platform layer, which needs them too).
using platform::from_utf8;
using platform::utf8;

// The whole file, or nothing when it can't be read.
std::optional<std::string> read(const std::filesystem::path& path);

// What tells one version of a file from the next: presence, modification time (ns, full precision)
// and size. The size catches a replace within the file system's time granularity.
struct Stamp {
  bool exists = false;
  int64_t mtime_ns = 0;
  uintmax_t size = 0;
  bool operator==(const Stamp&) const = default;
};
Stamp stamp(const std::filesystem::path& path);

// Writes `data` to `tmp`, flushes it, then atomically replaces `target` with it.
// On failure `target` is left as it was and `tmp` is removed. Throws std::system_error.
void write_atomic(const std::filesystem::path& target, std::string_view data, const std::filesystem::path& tmp);

// Same, with the temporary file beside the target, named after it with ".tmp" appended.
void write_atomic(const std::filesystem::path& target, std::string_view data);

// Appends `data` to the file, creating it. Throws std::system_error.
void append(const std::filesystem::path& path, std::string_view data);

}  // namespace quenlow::files
