// The background watcher: every INTERVAL it looks at the account and a few outside facts and turns what
// changed into alerts in the feed (timers that finished, faction warnings, artifacts that became ready,
// boosts running out, alliance events about to start, new promo codes, problems with the game mod).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/snapshot.h"
#include "util/json.h"
#include "watcher/feed.h"

namespace quenlow::watcher {

inline constexpr std::chrono::seconds INTERVAL{30};
inline constexpr int64_t BOOST_WARN = 3600;  // seconds of boost time left at which a boost alerts

// What one pass sees.
struct World {
  bool catalog = false;                      // the game catalog is downloaded (version.txt is there)
  std::function<data::Snapshot()> snapshot;  // the account now; asked at most once per pass
};

// The checks and their de-duplication memories. The memories are touched only by the thread that runs
// the passes, so they need no lock; the feed has its own.
class Watcher {
 public:
  // `t0`: when the app started (Unix seconds); timers that finished well before it don't alert.
  Watcher(Feed& feed, int64_t t0);

  // One pass: with a catalog the history, timers, factions, artifacts, boosts, alliance events, promo
  // codes and mod steps in that order, without one only promo codes and mod. Each step runs on its own:
  // one that fails is logged as "watcher step <name> failed" and the next still runs.
  void pass(const World& world);

  // The checks, over what their sources say now.
  void check_timers(const Json& jobs, int64_t now);
  void check_factions(const Json& updated_at, const Json& warnings);
  void check_artifacts(const Json& updated_at, const std::vector<std::string>& ready);
  void check_boosts(const Json& boosts);
  void check_alliance(const Json& events);
  void check_promo(const Json& codes);
  void check_mod(const Json& problems);

 private:
  Feed& feed_;
  const int64_t t0_;
  std::set<std::string> seen_timers_;         // "<what>|<ends_at>", forever
  std::set<std::string> seen_factions_;       // "<faction>|<kind>", forever
  std::optional<Json> faction_sync_;          // the updated_at the faction check saw last
  std::optional<Json> artifact_sync_;         // the updated_at the artifact baseline was taken at
  std::set<std::string> artifact_baseline_;   // ready sentences at that sync
  bool have_artifact_baseline_ = false;
  std::set<std::string> seen_boosts_;         // "<id>|<expires>", forever
  std::set<std::string> seen_alliance_;       // "<name>|<next>", forever
  std::set<std::string> mod_problems_;        // "<kind>|<hosts>", this pass's set
};

// The alert bodies.
std::string timer_body(const std::string& what);
std::string boost_body(const std::string& name, int64_t left);
std::string alliance_body(const std::string& name, int64_t in_seconds, const std::string& when);
std::string promo_body(const Json& code);

// Runs passes over `world()` every `interval` while `keep_going()` says so, the first at once. A pass
// that fails as a whole is logged and the loop goes on.
void run(Watcher& watcher, const std::function<World()>& world, std::chrono::milliseconds interval,
         const std::function<bool()>& keep_going);

// The process's world: the catalog folder and the account through take_snapshot().
World current_world();

// The time between passes: INTERVAL, or HL_WATCHER_SECONDS when the test hooks are on (HL_TEST_HOOKS=1).
std::chrono::milliseconds interval();

// Starts the loop on the process's feed on a background thread named "Watcher"; later calls do nothing.
// Only the main app process calls it: each copy would raise every alert again.
void start();

// When the app started (the PC's clock), for the mod check; set by the launcher before the servers start.
void set_app_started(std::chrono::system_clock::time_point when);
std::optional<std::chrono::system_clock::time_point> app_started();

}  // namespace quenlow::watcher
