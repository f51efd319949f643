/*
 * Keeps both gate lists readable whatever their files hold, and rewrites the player's list one
 * edit at a time. Reads go through a watched file: the text is parsed, then passed to a filter
 * that returns an array even for broken or missing input. Edits bypass that cache, read the disk
 * under a mutex, and give the caller the rows with a callback to store them.
 */
#include "model/gate_files.h"

#include <mutex>

#include "base/paths.h"
#include "model/catalog.h"
#include "util/files.h"
#include "util/watched_file.h"

namespace quenlow::data {

namespace fs = std::filesystem;

namespace {

// Stricter than as_int alone: a float such as 5.0 counts as absent, and so does text.
std::optional<int64_t> whole(const Json& row, const char* key) {
  const Json& v = json::field(row, key);
  if (!v.is_number_integer()) return std::nullopt;
  return as_int(v);
}

Json parse_text(const std::optional<std::string>& text, Json (*keep)(const Json&)) {
  if (!text) return Json::array();
  return keep(json::try_parse(*text));
}

Json curated_entries(const Json& file) {
  Json out = Json::array();
  if (!file.is_array()) return out;
  for (const Json& entry : file)
    if (entry.is_object()) out.push_back(entry);
  return out;
}

std::mutex& edit_mutex() {
  static std::mutex mutex;  // serialises read-modify-store of user_gates.json
  return mutex;
}

}  // namespace

fs::path curated_gates_file() { return paths::get().APP_DIR / "dashboard" / "mission_gates.json"; }
fs::path user_gates_file() { return paths::get().DATA / "user_gates.json"; }

Json parse_user_gates(const Json& file) {
  Json out = Json::array();
  if (!file.is_array()) return out;
  for (const Json& row : file) {
    if (!row.is_object()) continue;
    const auto requires_id = whole(row, "requires");
    const auto system = whole(row, "system");
    const auto mission = whole(row, "mission");
    // System 0 is no target by itself, but a row with system 0 and mission 12 passes as a mission
    // row.
    if (!requires_id || (!(system && *system != 0) && !mission)) continue;
    Json clean = Json::object();
    // The system wins when a row names both, so a clean row has exactly one target.
    if (system && *system != 0)
      clean["system"] = *system;
    else
      clean["mission"] = *mission;
    clean["requires"] = *requires_id;
    if (auto added = whole(row, "added")) clean["added"] = *added;
    out.push_back(std::move(clean));
  }
  return out;
}

std::shared_ptr<const Json> curated_gates(files::Stamp* seen) {
  static files::WatchedFile<Json> watched([](const std::optional<std::string>& text) { return parse_text(text, curated_entries); });
  return watched.get(curated_gates_file(), seen);
}

std::shared_ptr<const Json> user_gate_rows(files::Stamp* seen) {
  static files::WatchedFile<Json> watched([](const std::optional<std::string>& text) { return parse_text(text, parse_user_gates); });
  return watched.get(user_gates_file(), seen);
}

void store_user_gates(const Json& rows) {
  paths::ensure_data_dir();
  // With the replace handler, invalid UTF-8 becomes the replacement character; dump's default
  // would throw.
  files::write_atomic(user_gates_file(), rows.dump(1, ' ', false, Json::error_handler_t::replace) + "\n");
}

Json edit_user_gates(const std::function<Json(const Json&, const std::function<void(const Json&)>&)>& edit) {
  // Held until `edit` returns, so `edit` must not call edit_user_gates again: the mutex isn't
  // recursive. store_user_gates takes no lock itself.
  std::lock_guard lock(edit_mutex());
  // Read straight from the disk under the lock: a cached copy could predate the last store.
  Json rows = Json::array();
  if (auto text = files::read(user_gates_file())) rows = parse_user_gates(json::try_parse(*text));
  return edit(rows, [](const Json& fresh) { store_user_gates(fresh); });
}

}  // namespace quenlow::data
