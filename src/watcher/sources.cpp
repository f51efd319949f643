#include "watcher/sources.h"

#include "base/prefs.h"
#include "setup/setup.h"
#include "views/alliance/next_events.h"
#include "views/overview/overview.h"

namespace quenlow::watcher {

// The facts the watcher reads from other parts of the app, as the header describes them.
Json faction_warnings(const data::Snapshot& snap) { return *data::alerts(snap); }
Json active_boosts(const data::Snapshot&) { return Json::array(); }
Json alliance_events(const data::Snapshot& snap) {
  return data::next_events(json::field(prefs::get(), "alliance_events"), data::local_time(snap.now));
}
Json new_promo_codes() { return Json::array(); }
bool game_running() { return false; }
Json mod_problems(bool running, std::optional<std::chrono::system_clock::time_point> app_started) {
  return setup::mod_problems(setup::find_game_dir(), running, app_started);
}

}  // namespace quenlow::watcher
