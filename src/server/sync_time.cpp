#include "server/sync_time.h"

#include <filesystem>
#include <mutex>

#include "app/hl_paths.h"
#include "util/files.h"

namespace quenlow::server {

namespace fs = std::filesystem;

namespace {

struct Cache {
  fs::path file;
  fs::file_time_type mtime{};
  uintmax_t size = 0;
  Json updated_at;
};

std::mutex g_mutex;
Cache g_cache;  // guarded by g_mutex

Json read_updated_at(const fs::path& file) {
  auto text = files::read(file);
  if (!text) return nullptr;
  Json state = json::try_parse(*text);
  if (!state.is_object()) return nullptr;
  auto it = state.find("updated_at");
  return it == state.end() ? Json(nullptr) : *it;
}

}  // namespace

Json synced_at() {
  const fs::path file = hl_paths::get().STATE_FILE;
  std::error_code ec;
  const auto mtime = fs::last_write_time(file, ec);
  if (ec) return nullptr;
  const auto size = fs::file_size(file, ec);
  if (ec) return nullptr;
  std::lock_guard lock(g_mutex);
  // The receiver replaces state.json whole, so a new file shows up as a new time (or size).
  if (g_cache.file != file || g_cache.mtime != mtime || g_cache.size != size) {
    g_cache = Cache{file, mtime, size, read_updated_at(file)};
  }
  return g_cache.updated_at;
}

}  // namespace quenlow::server
