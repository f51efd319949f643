#include "model/snapshot.h"

#include <mutex>

#include "base/paths.h"
#include "base/settings.h"
#include "model/gate_files.h"
#include "util/clock.h"
#include "util/files.h"

namespace quenlow::data {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<const Json> empty_list() {
  static const auto list = std::make_shared<const Json>(Json::array());
  return list;
}

std::shared_ptr<const AccountFacts> account_facts(const Json& state) {
  auto facts = std::make_shared<AccountFacts>();
  facts->ops = ops_level(state);
  facts->done = _ids(state, "mission", "mid");
  facts->active = _ids(state, "active_mission", "mid");
  return facts;
}

// The process's account facts, computed once per state object: every request of a sync reads them.
std::shared_ptr<const AccountFacts> process_account_facts(const StateRef& state) {
  static std::mutex mutex;
  static uint64_t identity = 0;                  // guarded by mutex
  static std::shared_ptr<const AccountFacts> facts;  // guarded by mutex
  std::lock_guard lock(mutex);
  if (!facts || identity != state.identity) {
    facts = account_facts(*state.json);
    identity = state.identity;
  }
  return facts;
}

// The view settings, read again only when settings.json changed.
std::shared_ptr<const ViewPrefs> process_view_prefs() {
  static std::mutex mutex;
  static fs::path file;                          // guarded by mutex
  static files::Stamp stamp;                     // guarded by mutex
  static std::shared_ptr<const ViewPrefs> prefs;  // guarded by mutex
  const fs::path& path = paths::get().SETTINGS_FILE;
  const files::Stamp now = files::stamp(path);
  std::lock_guard lock(mutex);
  if (!prefs || stamp != now || file.native() != path.native()) {
    prefs = std::make_shared<const ViewPrefs>(view_prefs(settings::load()));
    stamp = now;
    file = path;
  }
  return prefs;
}

// The curated files whose times are part of every key. Their paths are rebuilt only when the
// folders change: a key is taken on every request, and building paths costs more than comparing.
struct WatchedFiles {
  fs::path::string_type app_dir, data_dir;
  std::array<fs::path, 4> files;
};

std::shared_ptr<const WatchedFiles> watched_files(const paths::Paths& p) {
  static std::mutex mutex;
  static std::shared_ptr<const WatchedFiles> current;  // guarded by mutex
  std::lock_guard lock(mutex);
  if (!current || current->app_dir != p.APP_DIR.native() || current->data_dir != p.DATA.native()) {
    auto w = std::make_shared<WatchedFiles>();
    const fs::path dashboard = p.APP_DIR / "dashboard";
    w->files = {dashboard / "mission_gates.json", dashboard / "holodeck.json", dashboard / "storyline_triggers.json",
                p.DATA / "user_gates.json"};
    w->app_dir = p.APP_DIR.native();
    w->data_dir = p.DATA.native();
    current = std::move(w);
  }
  return current;
}

MemoKey base_key(const Catalog& cat, uint64_t state_identity, uint64_t gates_identity) {
  MemoKey key;
  key.catalog = cat.generation;
  key.state = state_identity;
  key.gates = gates_identity;
  const auto watched = watched_files(paths::get());
  for (size_t i = 0; i < watched->files.size(); ++i) key.files[i] = file_mtime(watched->files[i]);
  return key;
}

std::string setting_text(const Json& settings, const char* name, std::string_view fallback) {
  if (auto it = settings.find(name); it != settings.end() && it->is_string() && !it->get<std::string>().empty())
    return it->get<std::string>();
  return std::string(fallback);
}

}  // namespace

ViewPrefs view_prefs(const Json& settings) {
  ViewPrefs prefs;
  prefs.site_base = setting_text(settings, "site_base", DEFAULT_SITE_BASE);
  while (!prefs.site_base.empty() && prefs.site_base.back() == '/') prefs.site_base.pop_back();
  prefs.patch_notes_url = setting_text(settings, "patch_notes_url", DEFAULT_PATCH_NOTES_URL);
  return prefs;
}

Snapshot take_snapshot() {
  Snapshot snap;
  snap.catalog = catalog();
  const StateRef state = State::current();
  snap.state = state.json;
  snap.account = process_account_facts(state);
  snap.history = empty_list();
  snap.gates = user_gate_rows();
  snap.curated_gates = curated_gates();
  snap.prefs = process_view_prefs();
  snap.triggers = storyline_triggers(paths::get().TRIGGERS_FILE);
  snap.key = base_key(*snap.catalog, state.identity, 0);
  snap.now = clock::unix_now();
  return snap;
}

Snapshot snapshot_for(std::shared_ptr<const Json> state, std::shared_ptr<const Json> history,
                      std::shared_ptr<const Json> gates) {
  if (!state) throw std::invalid_argument("for_user needs a state");
  Snapshot snap;
  snap.catalog = catalog();
  snap.state = std::move(state);
  snap.account = account_facts(*snap.state);
  snap.history = history ? std::move(history) : empty_list();
  snap.gates = gates && gates->is_array() && !gates->empty() ? std::move(gates) : user_gate_rows();
  snap.curated_gates = curated_gates();
  snap.prefs = process_view_prefs();
  snap.triggers = storyline_triggers(paths::get().TRIGGERS_FILE);
  snap.key = base_key(*snap.catalog, new_identity(), new_identity());
  snap.now = clock::unix_now();
  return snap;
}

}  // namespace quenlow::data
