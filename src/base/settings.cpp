#include "base/settings.h"

#include <mutex>

#include "base/paths.h"
#include "util/crypto.h"
#include "util/files.h"
#include "util/text.h"

namespace quenlow::settings {

namespace {

// Serialises this process's settings writers so two threads can't lose each other's keys.
// Other processes (the app window) still rewrite the whole file from a fresh read.
std::mutex g_settings_mutex;

}  // namespace

std::string sync_token() {
  paths::ensure_data_dir();
  const paths::Paths& p = paths::get();
  if (auto text = files::read(p.TOKEN_FILE)) {
    std::string stripped = text::trim(*text);
    if (!stripped.empty()) return stripped;
  }
  std::string fresh = crypto::base64url(crypto::random_bytes(24));
  files::write_atomic(p.TOKEN_FILE, fresh);
  return fresh;
}

Json load() {
  auto text = files::read(paths::get().SETTINGS_FILE);
  if (!text) return Json::object();
  Json value = json::try_parse(*text);
  if (value.is_discarded() || !value.is_object()) return Json::object();
  return value;
}

Json save(const Json& changes) {
  std::lock_guard lock(g_settings_mutex);
  paths::ensure_data_dir();
  Json current = load();
  if (changes.is_object())
    for (auto it = changes.begin(); it != changes.end(); ++it) current[it.key()] = it.value();
  const paths::Paths& p = paths::get();
  // A temporary name of our own, so a second process saving at the same moment can't mix the two files.
  std::filesystem::path tmp = p.SETTINGS_FILE;
  tmp += "." + crypto::base64url(crypto::random_bytes(6)) + ".tmp";
  files::write_atomic(p.SETTINGS_FILE, json::pretty(current), tmp);
  return current;
}

}  // namespace quenlow::settings
