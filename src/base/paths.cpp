/*
 * Decides where files live and which ports are used, then hands out that answer. On first use
 * get() runs compute() on process_inputs() and publishes the result through an atomic pointer;
 * use() publishes a ready-made set instead. Computing can touch the disk: a packaged run without a
 * data override may copy the old data folder in migrate_data_dir. ensure_data_dir works from the
 * published set.
 */
#include "base/paths.h"

#include <atomic>
#include <memory>

#include <fmt/format.h>

#include <charconv>
#include <mutex>

#include "platform/system.h"
#include "util/crypto.h"
#include "util/files.h"
#include "util/text.h"

#ifndef QUENLOW_SOURCE_DIR
#define QUENLOW_SOURCE_DIR "."
#endif
#ifndef QUENLOW_PACKAGED_BUILD
#define QUENLOW_PACKAGED_BUILD 0
#endif

namespace quenlow::paths {

namespace {

// Every request asks for the paths several times: reading them takes no lock. Each Paths set stays
// alive for the process (callers hold references), so a later use() never leaves one dangling.
std::mutex g_paths_mutex;
// Each set has its own heap block, so growth of the vector moves the owning pointers and not the
// Paths that callers refer to.
std::vector<std::unique_ptr<const Paths>> g_paths;  // guarded by g_paths_mutex
std::atomic<const Paths*> g_current{nullptr};       // the newest of g_paths


bool nonempty(const std::optional<std::string>& v) { return v && !v->empty(); }

void copy_tree_with_times(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  // A folder is visited before its contents, so the target's parent exists by the time a file is
  // copied.
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
    } else {
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
      fs::last_write_time(target, fs::last_write_time(entry.path()));
    }
  }
  // Folder times last: adding files above changed them. Only a nicety, and the Windows runtime
  // can't set a folder's time at all, so a failure here doesn't stop the copy.
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    if (entry.is_directory())
      fs::last_write_time(to / fs::relative(entry.path(), from), fs::last_write_time(entry.path()), ec);
  }
}

}  // namespace

Inputs process_inputs() {
  Inputs in;
  in.env = [](const char* name) { return platform::env(name); };
  in.executable_dir = platform::executable_path().parent_path();
  in.source_dir = QUENLOW_SOURCE_DIR;
  in.packaged = QUENLOW_PACKAGED_BUILD || platform::env("HL_PACKAGED").value_or("") == "1";
  return in;
}

int port_from(const std::optional<std::string>& value, const char* variable, int fallback) {
  if (!value || value->empty()) return fallback;
  const std::string text = text::trim(*value);
  int port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // from_chars stops at the first character it can't use, so the end check refuses "8270x";
  // "70000" parses but fails the range. A value of nothing but spaces is not empty above, yet
  // trims to nothing and throws instead of giving the fallback.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
    throw ConfigError(
        fmt::format("{} must be a whole number from 1 to 65535, not \"{}\"", variable, *value));
  return port;
}

Paths compute(const Inputs& in) {
  Paths p;
  p.packaged = in.packaged;
  p.source_dir = in.source_dir;
  if (auto app = in.env("HL_APP_DIR"); nonempty(app))
    p.APP_DIR = *app;
  else
    p.APP_DIR = in.packaged ? in.executable_dir : in.source_dir / "app";

  // An override that is set but empty counts as unset.
  if (auto data = in.env("HOLLIN_DATA"); nonempty(data)) {
    p.DATA = files::from_utf8(*data);
  } else if (in.packaged) {
    fs::path base;
    if (auto local = in.env("LOCALAPPDATA"); nonempty(local))
      base = files::from_utf8(*local);
    else
      base = platform::home_dir();
    p.DATA = migrate_data_dir(base / OLD_DATA_DIR_NAME, base / DATA_DIR_NAME);
  } else {
    p.DATA = in.source_dir / "data";
  }

  p.CATALOG = p.DATA / "catalog";
  p.STATE_FILE = p.DATA / "state.json";
  p.SYNC_LOG = p.DATA / "sync_log.jsonl";
  p.APP_LOG = p.DATA / "app.log";
  p.TOKEN_FILE = p.DATA / "token.txt";
  p.SETTINGS_FILE = p.DATA / "settings.json";
  p.TRIGGERS_FILE = p.APP_DIR / "dashboard" / "storyline_triggers.json";
  p.RECEIVER_PORT = port_from(in.env("VRK_RECEIVER_PORT"), "VRK_RECEIVER_PORT", DEFAULT_RECEIVER_PORT);
  p.DASHBOARD_PORT = port_from(in.env("VRK_DASHBOARD_PORT"), "VRK_DASHBOARD_PORT", DEFAULT_DASHBOARD_PORT);
  p.HUD_PORT = port_from(in.env("VRK_HUD_PORT"), "VRK_HUD_PORT", DEFAULT_HUD_PORT);
  return p;
}

const Paths& get() {
  // The acquire load pairs with the release stores below: a thread that sees the pointer also sees
  // the filled Paths.
  if (const Paths* current = g_current.load(std::memory_order_acquire)) return *current;
  std::lock_guard lock(g_paths_mutex);
  // Another thread may have published a set while this one waited for the lock. If compute throws,
  // nothing is stored and the next call tries again.
  if (!g_current.load(std::memory_order_relaxed)) {
    g_paths.push_back(std::make_unique<const Paths>(compute(process_inputs())));
    g_current.store(g_paths.back().get(), std::memory_order_release);
  }
  return *g_current.load(std::memory_order_relaxed);
}

// Replaces a set already published; references handed out earlier keep showing the old values.
void use(Paths paths) {
  std::lock_guard lock(g_paths_mutex);
  g_paths.push_back(std::make_unique<const Paths>(std::move(paths)));
  g_current.store(g_paths.back().get(), std::memory_order_release);
}

fs::path migrate_data_dir(const fs::path& old_dir, const fs::path& new_dir) {
  std::error_code ec;
  // A copy is made just when the new folder is absent, the old one exists and it holds no note.
  // With the note there, new_dir is the answer even if it is gone, so old data doesn't come back
  // after the player deleted the new folder.
  if (fs::exists(new_dir, ec) || !fs::is_directory(old_dir, ec) || fs::exists(old_dir / MIGRATION_NOTE, ec))
    return new_dir;

  // The copy grows beside its target, e.g. "Tessary.migrating" next to "Tessary", so the rename
  // stays within one parent folder and a half-made copy never bears the final name. What a
  // broken-off run left there is deleted first.
  fs::path tmp = new_dir;
  tmp += ".migrating";
  try {
    if (fs::exists(tmp)) fs::remove_all(tmp);
    copy_tree_with_times(old_dir, tmp);
    fs::rename(tmp, new_dir);  // the only step that makes the new folder appear
  } catch (...) {
    // After a failure the app stays on the old folder. No note has been written yet, so a later
    // start can try again.
    fs::remove_all(tmp, ec);
    return old_dir;
  }

  try {
    const std::string note = fmt::format(
        "{} {} copied the data in this folder to:\n  {}\n\nThe app now uses that folder. Nothing here is "
        "used any more; you can delete this folder.\n",
        APP_NAME, VERSION, files::utf8(new_dir));
    files::write_atomic(old_dir / MIGRATION_NOTE, note);
  } catch (...) {
    // The note only stops a second copy; the data is already safe in the new folder.
  }
  return new_dir;
}

void ensure_data_dir() {
  const Paths& p = get();
  fs::create_directories(p.DATA);
  if (p.packaged || fs::exists(p.TOKEN_FILE)) return;
  const fs::path legacy = p.source_dir / "receiver" / "token.txt";
  std::error_code ec;
  if (fs::is_regular_file(legacy, ec)) {
    // skip_existing keeps a token file that has appeared since the check above.
    fs::copy_file(legacy, p.TOKEN_FILE, fs::copy_options::skip_existing);
    fs::last_write_time(p.TOKEN_FILE, fs::last_write_time(legacy), ec);
  }
}

}  // namespace quenlow::paths
