/*
 * File reading, version stamps, atomic replacement and appending, built on the platform layer
 * except for append(), which uses a standard stream.
 */
#include "util/files.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/files.h"

namespace quenlow::files {

namespace fs = std::filesystem;

Stamp stamp(const fs::path& path) {
  const auto seen = platform::file_stat(path);
  // A file that can't be examined gets the default stamp, so all such stamps compare equal.
  if (!seen) return {};
  return {true, seen->mtime_ns, seen->size};
}

std::optional<std::string> read(const fs::path& path) { return platform::read_file(path); }

void write_atomic(const fs::path& target, std::string_view data, const fs::path& tmp) {
  try {
    // The data must be durable before the replace, or a crash could leave `target` incomplete.
    platform::write_file_durable(tmp, data);
    platform::replace_file_durable(tmp, target);
  } catch (...) {
    // The error code overload doesn't throw, so a failed clean-up can't hide the original
    // exception.
    std::error_code ignored;
    fs::remove(tmp, ignored);
    throw;
  }
}

void write_atomic(const fs::path& target, std::string_view data) {
  fs::path tmp = target;
  tmp += ".tmp";
  write_atomic(target, data, tmp);
}

void append(const fs::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) throw std::system_error(errno, std::generic_category(), "can't open " + path.string());
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Flushed here so that a failed write shows in the check below; the destructor would swallow it.
  out.flush();
  if (!out) throw std::system_error(errno, std::generic_category(), "can't write " + path.string());
}

}  // namespace quenlow::files
