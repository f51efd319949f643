#include "watcher/sources.h"

namespace quenlow::watcher {

// Until their features exist every source answers "nothing"; see the header for who fills each.
Json faction_warnings(const data::Snapshot&) { return Json::array(); }
std::vector<std::string> ready_artifacts(const data::Snapshot&) { return {}; }
Json active_boosts(const data::Snapshot&) { return Json::array(); }
Json alliance_events(const data::Snapshot&) { return Json::array(); }
Json new_promo_codes() { return Json::array(); }
bool game_running() { return false; }
Json mod_problems(bool, std::optional<std::chrono::system_clock::time_point>) { return Json::array(); }
void history_backfill() {}
void history_maybe_record(const data::Snapshot&) {}

}  // namespace quenlow::watcher
