#include "model/snapshot.h"

#include "model/history_file.h"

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

// The holodeck file's path, rebuilt only when the app folder changes: a key is taken on every
// request, and building a path costs more than comparing.
std::shared_ptr<const fs::path> holodeck_file(const paths::Paths& p) {
  static std::mutex mutex;
  static fs::path::string_type app_dir;       // guarded by mutex
  static std::shared_ptr<const fs::path> file;  // guarded by mutex
  std::lock_guard lock(mutex);
  if (!file || app_dir != p.APP_DIR.native()) {
    file = std::make_shared<const fs::path>(p.APP_DIR / "dashboard" / "holodeck.json");
    app_dir = p.APP_DIR.native();
  }
  return file;
}

int64_t mtime_of(const files::Stamp& stamp) { return stamp.exists ? stamp.mtime_ns : 0; }

// The snapshot's files as they were read, its gates and triggers read with their stamps: the key
// names the very versions the views see, and each file is looked at once per request.
void read_files(Snapshot& snap, std::shared_ptr<const Json> own_gates) {
  files::Stamp curated, triggers, user;
  snap.curated_gates = curated_gates(&curated);
  snap.triggers = storyline_triggers(paths::get().TRIGGERS_FILE, &triggers);
  auto rows = user_gate_rows(&user);
  snap.gates = own_gates ? std::move(own_gates) : std::move(rows);
  snap.key.files = {mtime_of(curated), file_mtime(*holodeck_file(paths::get())), mtime_of(triggers), mtime_of(user)};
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
  const HistoryRef history = history_current();
  snap.history = history.list;
  snap.history_identity = history.identity;
  snap.prefs = process_view_prefs();
  snap.key.catalog = snap.catalog->generation;
  snap.key.state = state.identity;
  read_files(snap, nullptr);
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
  snap.history_identity = new_identity();
  snap.prefs = process_view_prefs();
  snap.key.catalog = snap.catalog->generation;
  snap.key.state = new_identity();
  snap.key.gates = new_identity();
  read_files(snap, gates && gates->is_array() && !gates->empty() ? std::move(gates) : nullptr);
  snap.now = clock::unix_now();
  return snap;
}

}  // namespace quenlow::data
