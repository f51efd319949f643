// Writing the mod's sync settings, the connected tests, the folder picker and the setup status.
#include "setup/setup.h"

#include <fmt/format.h>

#include <future>
#include <system_error>
#include <thread>

#include "base/paths.h"
#include "base/settings.h"
#include "catalog/refresh.h"
#include "model/status.h"
#include "platform/game_setup.h"
#include "setup/toml_json.h"
#include "util/files.h"
#include "util/text.h"

namespace quenlow::setup {

namespace {

// Strips every slash at the end, so "a/" and "a//" both become "a" and `connected` can compare
// URLs without caring how they end. A text of slashes alone becomes empty.
std::string without_trailing_slash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// Walks the text one character at a time: the lead byte gives the length, then the bytes after it
// are checked. Empty text passes.
bool valid_utf8(std::string_view in) {
  size_t i = 0;
  while (i < in.size()) {
    const auto c = static_cast<unsigned char>(in[i]);
    // The high bits of the lead byte give the length: 0xE2 >> 4 is 0xE, so three bytes. A
    // continuation byte such as 0x80, or a lead byte from 0xF8 up, matches no pattern and gets 0.
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Also refuses a character cut off by the end of the text, and the lead bytes 0xC0 and 0xC1,
    // which could only spell out values that fit in one byte.
    if (len == 0 || i + len > in.size() || (len == 2 && c < 0xC2)) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(in[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

Json refused(const std::string& error) { return Json{{"ok", false}, {"error", error}}; }

// "YYYYmmdd-HHMMSS" in local time.
std::string backup_stamp() {
  const std::tm tm = platform::local_tm(std::time(nullptr));
  // `tm_year` counts from 1900 and `tm_mon` from 0, hence the additions. Zero padding keeps the
  // width fixed, so backup names sort by time.
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
}

// Copies the settings beside themselves with their times. Two writes within one second get
// "-2", "-3"... rather than one backup overwriting the other.
void back_up(const fs::path& file) {
  const std::string base = files::utf8(file.filename()) + ".bak-" + backup_stamp();
  for (int n = 1;; ++n) {
    const fs::path to = file.parent_path() / files::from_utf8(n == 1 ? base : fmt::format("{}-{}", base, n));
    std::error_code ec;
    if (fs::exists(to, ec)) continue;
    // With `copy_options::none` an existing target is an error, so a file that appears after the
    // check above is not overwritten either.
    fs::copy_file(file, to, fs::copy_options::none);  // throws: no backup, no write
    std::error_code ignore;
    // Carrying the time over is best effort: both calls report into `ignore`, so a failure here
    // doesn't fail a backup that is already made.
    fs::last_write_time(to, fs::last_write_time(file, ignore), ignore);
    return;
  }
}

// The settings file parsed, or nothing when it is missing, unreadable or not TOML.
std::optional<Json> read_settings(const fs::path& game_dir) {
  if (!is_game_dir(game_dir)) return std::nullopt;
  const fs::path file = game_dir / MOD_SETTINGS;
  std::error_code ec;
  // A missing file sets `ec` too, so this one check covers both absence and an unreadable size.
  // The limit is tested before the read, so a huge file is never loaded.
  const auto size = fs::file_size(file, ec);
  if (ec || size > MAX_SETTINGS_BYTES) return std::nullopt;
  const auto text = files::read(file);
  if (!text || !valid_utf8(*text)) return std::nullopt;
  auto doc = parse_toml(*text);
  if (!doc || !doc->is_object()) return std::nullopt;
  return doc;
}

// Follows the keys down through nested objects, giving null as soon as one is absent or a value on
// the way is no object. The result points into `doc`, which must outlive it.
const Json* find_path(const Json& doc, std::initializer_list<const char*> keys) {
  const Json* at = &doc;
  for (const char* k : keys) {
    if (!at->is_object()) return nullptr;
    auto it = at->find(k);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

// Accepts null, so a `find_path` result can be passed straight in. Only a real boolean counts: the
// string "true" or the number 1 does not.
bool is_true(const Json* v) { return v && v->is_boolean() && v->get<bool>(); }

std::string text_of(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

}  // namespace

// The same text is written by `_edit_settings` and looked for by `connected`, so a changed port
// makes an older target stop matching until the player connects again.
std::string receiver_url() { return fmt::format("http://127.0.0.1:{}/", paths::get().RECEIVER_PORT); }

// The switches have to come before the target's header: in TOML, keys after a header belong to
// that table.
std::string snippet() {
  std::string out = "[sync]\n";
  for (const std::string_view key : SYNC_KEYS) out += fmt::format("{} = true\n", key);
  out += "\n[sync.targets.hollin]\n";
  out += fmt::format("url = '{}'\n", receiver_url());
  out += fmt::format("token = '{}'\n", settings::sync_token());
  out += "verify_ssl = false\n";
  return out;
}

bool connected(const fs::path& game_dir) {
  const auto doc = read_settings(game_dir);
  if (!doc) return false;
  const Json* sync = find_path(*doc, {"sync"});
  if (!sync || !sync->is_object()) return false;
  // Three of the switches in SYNC_KEYS decide; the others may be off without the mod counting as
  // disconnected.
  if (!is_true(find_path(*sync, {"missions"})) || !is_true(find_path(*sync, {"resources"})) ||
      !is_true(find_path(*sync, {"profile"})))
    return false;
  const Json* targets = find_path(*sync, {"targets"});
  if (!targets || !targets->is_object()) return false;
  const std::string want_url = without_trailing_slash(receiver_url());
  const std::string want_token = settings::sync_token();
  // The target's name is not compared, so a table pasted or renamed by hand counts as well. URL
  // and token must match within the same table; one from each of two tables is not enough.
  for (const auto& [name, t] : targets->items()) {
    if (!t.is_object()) continue;
    const Json* url = find_path(t, {"url"});
    const Json* token = find_path(t, {"token"});
    if (url && url->is_string() && without_trailing_slash(url->get<std::string>()) == want_url && token &&
        token->is_string() && token->get<std::string>() == want_token)
      return true;
  }
  return false;
}

// Runs in a fixed order: check the folder, read and back up the old text, edit it in memory, check
// the result, then replace the file. Each refusal returns before the replacement, which is what
// keeps the player's file unchanged.
Json _write_settings(const fs::path& game_dir, const std::function<std::string(std::string_view)>& edit,
                     const EditScope& scope) {
  if (!is_game_dir(game_dir)) return refused("That folder doesn't contain prime.exe (the game).");
  const fs::path file = game_dir / MOD_SETTINGS;
  std::error_code ec;
  // A missing file is no error: `before` stays empty, the backup is skipped and `edit` builds the
  // text from nothing.
  const bool exists = fs::exists(file, ec);
  std::string before;
  if (exists) {
    const auto size = fs::file_size(file, ec);
    if (ec) return refused(fmt::format("Couldn't read {} ({}). Use the manual option instead.", MOD_SETTINGS, ec.message()));
    if (size > MAX_SETTINGS_BYTES)
      return refused(fmt::format("{} is {} bytes, far too large for the mod's settings, so it was left alone. "
                                 "Check the file, or use the manual option instead.",
                                 MOD_SETTINGS, size));
    const auto text = files::read(file);
    if (!text)
      return refused(fmt::format("Couldn't read {}: another program may have it open. Close the game and try "
                                 "again, or use the manual option instead.",
                                 MOD_SETTINGS));
    before = *text;
    try {
      // Taken before the checks below, so a refusal further down still leaves a backup behind.
      back_up(file);
    } catch (const std::exception& e) {
      return refused(fmt::format("Couldn't back up {} ({}), so it was left alone. Use the manual option instead.",
                                 MOD_SETTINGS, e.what()));
    }
    if (!valid_utf8(before))
      return refused(fmt::format("{} isn't UTF-8 text, so it was left alone. Use the manual option instead.",
                                 MOD_SETTINGS));
    // The player made the file read-only: respect that rather than replace it.
    const auto perms = fs::status(file, ec).permissions();
    // Needs its own test because a rename can replace a read-only file on systems where only the
    // folder's permissions decide.
    if (!ec && (perms & fs::perms::owner_write) == fs::perms::none)
      return refused(fmt::format("{} is read-only, so it was left alone. Allow changes to it, or use the manual "
                                 "option instead.",
                                 MOD_SETTINGS));
  }
  const std::string after = edit(before);
  std::string parse_error;
  const auto parsed = parse_toml(after, &parse_error);
  if (!parsed)
    return refused(fmt::format("Couldn't update the settings safely ({}). Use the manual option instead.", parse_error));
  // Parsing alone doesn't show that the player's other settings survived a line-based edit, so the
  // old and new values are compared as well.
  if (!_edit_in_scope(before, *parsed, scope))
    return refused("Couldn't update the settings safely (the change would also touch other settings in the file). "
                   "Use the manual option instead.");
  try {
    // Through a temporary file and one rename: a failed write leaves the old file whole.
    files::write_atomic(file, after, file.parent_path() / files::from_utf8(std::string(MOD_SETTINGS) + ".tmp"));
  } catch (const std::exception& e) {
    return refused(fmt::format("Couldn't write {} ({}). Close the game and try again, or use the manual option "
                               "instead.",
                               MOD_SETTINGS, e.what()));
  }
  // Reached only after a successful write, so a refused folder never replaces the stored
  // `game_dir`.
  settings::save(Json{{"game_dir", files::utf8(game_dir)}});
  return Json{{"ok", true}};
}

Json connect(const fs::path& game_dir) {
  // Without a URL `_edit_settings` works in local mode and may remove other targets that mention
  // this receiver's port. The scope has to allow that, or `_edit_in_scope` would refuse the
  // result.
  Json written = _write_settings(game_dir, [](std::string_view text) { return _edit_settings(text); },
                                 {TARGET_NAME, /*drops_other_targets=*/true});
  if (!written.value("ok", false)) return written;
  return Json{{"ok", connected(game_dir)}};
}

Json connect_web(const fs::path& game_dir, const std::string& url, const std::string& token) {
  // Both values are written between single quotes, where TOML has no escapes, so a quote inside
  // would end the string early.
  if (!url.starts_with("https://") || !token.starts_with(WEB_TOKEN_PREFIX) ||
      url.find('\'') != std::string::npos || token.find('\'') != std::string::npos)
    return refused("The website sent an unexpected sync link.");
  Json written = _write_settings(
      game_dir, [&](std::string_view text) { return _edit_settings(text, WEB_TARGET, url, token); }, {WEB_TARGET});
  if (!written.value("ok", false)) return written;
  // Reads the file back rather than relying on the write. An empty optional never equals `url`, so
  // a target that can't be found gives `ok` false.
  return Json{{"ok", web_connected(game_dir) == url}};
}

Json disconnect_web(const fs::path& game_dir) {
  // With no web target to read back there is nothing to remove, so this succeeds without a write
  // or a backup.
  if (!web_connected(game_dir)) return Json{{"ok", true}};
  Json written = _write_settings(
      game_dir, [](std::string_view text) { return _remove_target(text, WEB_TARGET); }, {WEB_TARGET});
  if (!written.value("ok", false)) return written;
  return Json{{"ok", !web_connected(game_dir)}};
}

std::optional<std::string> web_connected(const fs::path& game_dir) {
  const auto doc = read_settings(game_dir);
  if (!doc) return std::nullopt;
  // The temporary string lives until the end of this statement, long enough for `find_path`, whose
  // result points into `doc` and not at the keys.
  const Json* t = find_path(*doc, {"sync", "targets", std::string(WEB_TARGET).c_str()});
  if (!t || !t->is_object()) return std::nullopt;
  const Json* token = find_path(*t, {"token"});
  const Json* url = find_path(*t, {"url"});
  if (!token || !url || text_of(*token).empty() || text_of(*url).empty()) return std::nullopt;
  return text_of(*url);
}

bool browse_supported() { return platform::folder_picker_supported(); }

std::optional<fs::path> browse() {
  if (!platform::folder_picker_supported()) return std::nullopt;
  // The dialog runs on a thread of its own; a dialog left open longer than the wait is given up on
  // (the thread ends with it whenever the player closes it).
  auto result = std::make_shared<std::promise<std::optional<fs::path>>>();
  auto answer = result->get_future();
  // The thread holds its own share of the promise, so it can still deliver an answer after
  // `browse` has given up and returned. An exception leaving a detached thread would end the
  // program, so it becomes "nothing picked".
  std::thread([result] {
    try {
      result->set_value(platform::pick_folder(std::string(PICKER_TITLE)));
    } catch (...) {
      result->set_value(std::nullopt);
    }
  }).detach();
  if (answer.wait_for(std::chrono::seconds(600)) != std::future_status::ready) return std::nullopt;
  auto picked = answer.get();
  if (!picked) return std::nullopt;
  return picked->lexically_normal().make_preferred();
}

Json status() {
  const auto game = find_game_dir();
  // The flags below test `found` first, so `*game` is only read when there is a folder. Their file
  // checks report into `ec`, and an error there counts as absent.
  const bool found = game && is_game_dir(*game);
  std::error_code ec;
  Json out = Json::object();
  out["game_dir"] = game ? Json(files::utf8(*game)) : Json(nullptr);
  out["game_found"] = found;
  out["mod_installed"] = found && fs::exists(*game / MOD_DLL, ec);
  out["settings_exists"] = found && fs::exists(*game / MOD_SETTINGS, ec);
  out["connected"] = found && connected(*game);
  out["catalog"] = fs::exists(paths::get().CATALOG / "version.txt", ec);
  out["catalog_refresh"] = refresh::refresh_status();
  const Json synced_at = data::last_sync();
  const bool synced = synced_at.is_string() && !synced_at.get<std::string>().empty();
  out["synced"] = synced;
  out["synced_at"] = synced ? synced_at : Json(nullptr);
  out["snippet"] = snippet();
  out["client_url"] = std::string(CLIENT_URL);
  out["mod_url"] = std::string(MOD_URL);
  out["data_dir"] = files::utf8(paths::get().DATA);
  out["browse"] = browse_supported();
  // Depends on the catalog and a past sync only; `connected` is reported separately and doesn't
  // hold this back.
  out["complete"] = out["catalog"].get<bool>() && synced;
  return out;
}

}  // namespace quenlow::setup
