/*
 * Turns changes in the player's data into feed events, in a loop on a background thread. Each pass
 * takes one account snapshot at most and runs a series of separate steps, each of which hands a
 * source's list to a check method. The checks remember what they have already seen, as keys or as
 * the previous pass's or sync's list, so a standing fact doesn't alert on every pass. Nothing of
 * that memory is stored on disk here; the start time and the first sync keep old news from
 * alerting after a restart.
 */
#include "watcher/watcher.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

#include "base/crash.h"
#include "base/paths.h"
#include "platform/system.h"
#include "views/artifacts/artifacts.h"
#include "views/overview/jobs.h"
#include "watcher/history.h"
#include "watcher/sources.h"

namespace quenlow::watcher {

using json::field;

namespace {

int64_t unix_now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// When this module was loaded, which is at app start.
const int64_t T0 = unix_now();

std::mutex g_started_mutex;
std::optional<std::chrono::system_clock::time_point> g_app_started;  // guarded by g_started_mutex

// A value as it appears in a de-duplication key or an alert text.
std::string text_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // 5 and 5.0 both become "5", so a de-duplication key doesn't change when a number is stored as
    // a float. The bound keeps the cast within int64_t; 2.5 goes on to the JSON text.
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 9e15) return std::to_string(static_cast<int64_t>(v));
  }
  return json::compact(value);
}

// A whole number of seconds, or nothing when the value is no number.
std::optional<int64_t> seconds_of(const Json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (!value.is_number()) return std::nullopt;
  const double v = value.get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  // Clamped before the cast, because converting a double outside the int64_t range is undefined.
  // Rounds down: 59.9 gives 59 and -0.5 gives -1.
  return static_cast<int64_t>(std::floor(std::clamp(v, -9e15, 9e15)));
}

// Minutes for "in M minutes": whole minutes, at least 1.
int64_t minutes(int64_t seconds) {
  // 150 seconds give 2 and 59 give 0, raised to 1. Negative input rounds down as well, -90 to -2,
  // and also ends as 1.
  return std::max<int64_t>(1, seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60));
}

std::string plural_minutes(int64_t m) { return m == 1 ? "1 minute" : fmt::format("{} minutes", m); }

// Anything but an array counts as an empty list, so the checks can loop over null or a missing
// field. The static array outlives the call, as the returned reference requires.
const Json& items(const Json& list) {
  static const Json none = Json::array();
  return list.is_array() ? list : none;
}

}  // namespace

std::string timer_body(const std::string& what) { return what + " is done."; }

std::string boost_body(const std::string& name, int64_t left) {
  return fmt::format("{} ends in {}.", name, plural_minutes(minutes(left)));
}

std::string alliance_body(const std::string& name, int64_t in_seconds, const std::string& when) {
  return fmt::format("{} starts in {} ({}).", name, plural_minutes(minutes(in_seconds)), when);
}

// Code "A1" with note "10 gems" and expiry "Friday" reads "A1: 10 gems until Friday." before the
// closing sentence; without an expiry the "until" part is dropped.
std::string promo_body(const Json& code) {
  const std::string expires = text_of(field(code, "expires"));
  return fmt::format("{}: {}{}. Redeem it on the official site.", text_of(field(code, "code")),
                     text_of(field(code, "note")), expires.empty() ? "" : " until " + expires);
}

Watcher::Watcher(Feed& feed, int64_t t0) : feed_(feed), t0_(t0) {}

void Watcher::check_timers(const Json& jobs, int64_t now) {
  for (const auto& job : items(jobs)) {
    const auto ends = seconds_of(field(job, "ends_at"));
    if (!ends || *ends > now) continue;  // still running: looked at again next pass
    const std::string what = text_of(field(job, "what"));
    // The end time is part of the key, so the same work started again later alerts again. The key
    // is stored before the age test below: with t0_ = 1000, an end at 970 alerts, while one at 969
    // is only remembered.
    if (!seen_timers_.insert(what + "|" + std::to_string(*ends)).second) continue;
    // A timer that ended well before the app started is remembered without an alert.
    if (*ends >= t0_ - 30) feed_.push("timer", "Timer finished", timer_body(what));
  }
}

void Watcher::check_factions(const Json& updated_at, const Json& warnings) {
  // An unset faction_sync_ compares as null, so a state that has never synced stops here and
  // doesn't use up the quiet first sync.
  if (updated_at == faction_sync_.value_or(Json())) return;  // no new sync (or never synced)
  const bool first_sync = !faction_sync_ || faction_sync_->is_null();
  faction_sync_ = updated_at;
  for (const auto& w : items(warnings)) {
    const std::string faction = text_of(field(w, "faction"));
    // Level and text are left out of the key: a warning that changes only in those makes no second
    // event.
    if (!seen_factions_.insert(faction + "|" + text_of(field(w, "kind"))).second) continue;
    // Warnings that already stand at start reach the feed quietly.
    feed_.push("faction", faction + " reputation", text_of(field(w, "text")), text_of(field(w, "level")),
               !first_sync);
  }
}

void Watcher::check_artifacts(const Json& updated_at, const std::vector<std::string>& ready) {
  if (updated_at == artifact_sync_.value_or(Json())) return;
  artifact_sync_ = updated_at;
  std::set<std::string> now(ready.begin(), ready.end());
  // The first sync only sets the baseline, so whatever is ready at start raises no event.
  if (have_artifact_baseline_) {
    for (const auto& sentence : now)  // std::set: code-point order
      if (!artifact_baseline_.contains(sentence))
        feed_.push("artifact",
                   sentence.find("Artifact Gallery") != std::string::npos ? "Gallery upgrade ready" : "Artifact ready",
                   sentence + ".");
  }
  // Replaced rather than extended: a sentence that drops out in one sync and returns in a later
  // one alerts again.
  artifact_baseline_ = std::move(now);
  have_artifact_baseline_ = true;
}

void Watcher::check_boosts(const Json& boosts) {
  for (const auto& b : items(boosts)) {
    const auto left = seconds_of(field(b, "left"));
    if (!left || *left > BOOST_WARN) continue;
    // With the expiry in the key, a boost that is renewed with a new end can warn again.
    if (!seen_boosts_.insert(text_of(field(b, "id")) + "|" + text_of(field(b, "expires"))).second) continue;
    feed_.push("boost", "Boost ending soon", boost_body(text_of(field(b, "name")), *left), "warn");
  }
}

void Watcher::check_alliance(const Json& events) {
  for (const auto& e : items(events)) {
    const auto in = seconds_of(field(e, "in_seconds"));
    const auto remind = seconds_of(field(e, "remind")).value_or(15);
    // `remind` is in minutes, 15 when absent: 900 seconds before the start alerts, 901 still
    // waits. The key below holds the start time, so each occurrence of an event alerts by itself.
    if (!in || *in > remind * 60) continue;
    const std::string name = text_of(field(e, "name"));
    if (!seen_alliance_.insert(name + "|" + text_of(field(e, "next"))).second) continue;
    feed_.push("alliance", name + " soon", alliance_body(name, *in, text_of(field(e, "when"))), "warn");
  }
}

void Watcher::check_promo(const Json& codes) {
  // No codes are remembered here: each one passed in makes an event, so the source must hand it
  // over just once.
  for (const auto& c : items(codes)) feed_.push("promo", "New promo code", promo_body(c));
}

void Watcher::check_mod(const Json& problems) {
  std::set<std::string> now;
  for (const auto& p : items(problems)) {
    std::string hosts;
    for (const auto& h : items(field(p, "hosts"))) hosts += (hosts.empty() ? "" : ",") + text_of(h);
    // A problem of kind "targets" with hosts a and b gives "targets|a,b". A changed host list is
    // therefore a new problem and alerts anew.
    const std::string key = text_of(field(p, "kind")) + "|" + hosts;
    // A standing problem alerts once; after a pass without it, it can alert again.
    if (!mod_problems_.contains(key) && !now.contains(key))
      feed_.push("mod", text_of(field(p, "title")), text_of(field(p, "text")), text_of(field(p, "level")));
    now.insert(key);
  }
  mod_problems_ = std::move(now);
}

void Watcher::pass(const World& world) {
  // The account is read once per pass; when that fails every step that needs it fails with the error.
  std::optional<data::Snapshot> snap;
  std::exception_ptr snap_error;
  // The snapshot is taken when a step first asks for it, and later steps share it. A failure is
  // kept and rethrown to them, so a broken read isn't repeated within the pass.
  auto account = [&]() -> const data::Snapshot& {
    if (snap_error) std::rethrow_exception(snap_error);
    if (!snap) {
      try {
        snap = world.snapshot();
      } catch (...) {
        snap_error = std::current_exception();
        throw;
      }
    }
    return *snap;
  };
  // Catches per step, so one failing source doesn't keep the others from running.
  auto step = [](const char* name, const std::function<void()>& body) {
    try {
      body();
    } catch (...) {
      spdlog::error("watcher step {} failed: {}", name, crash::describe(std::current_exception()));
    }
  };
  // Without a catalog the account steps are skipped, while the promo code and mod steps below
  // still run.
  if (world.catalog) {
    step("history", [&] { history::maybe_record(account().cat(), *account().state, account().now); });
    step("timers", [&] { check_timers(data::jobs(account()), account().now); });
    step("factions", [&] { check_factions(field(*account().state, "updated_at"), faction_warnings(account())); });
    step("artifacts", [&] { check_artifacts(field(*account().state, "updated_at"), data::ready_names(account())); });
    step("boosts", [&] { check_boosts(active_boosts(account())); });
    step("alliance events", [&] { check_alliance(alliance_events(account())); });
  }
  step("promo codes", [&] { check_promo(new_promo_codes()); });
  step("mod", [&] { check_mod(mod_problems(game_running(), app_started())); });
}

void run(Watcher& watcher, const std::function<World()>& world, std::chrono::milliseconds every,
         const std::function<bool()>& keep_going) {
  while (keep_going()) {
    try {
      // The steps catch their own errors; this try also covers world(), which runs before them.
      watcher.pass(world());
    } catch (...) {
      spdlog::error("watcher pass failed: {}", crash::describe(std::current_exception()));
    }
    if (every.count() > 0) std::this_thread::sleep_for(every);
  }
}

World current_world() {
  std::error_code ec;
  // The error_code overload makes a failed check count as no catalog instead of throwing. run asks
  // again before each pass, so a catalog that appears later is picked up.
  return World{std::filesystem::exists(paths::get().CATALOG / "version.txt", ec), [] { return data::take_snapshot(); }};
}

std::chrono::milliseconds interval() {
  // The override is read only when the hooks variable is "1". "0.5" gives 500 ms and "0.01" is
  // raised to 50; text that isn't a number makes stod throw and leaves INTERVAL.
  if (platform::env("HL_TEST_HOOKS").value_or("") == "1") {
    try {
      // Never below 50 ms: a zero or negative value would spin the loop.
      if (auto v = platform::env("HL_WATCHER_SECONDS"); v && !v->empty())
        return std::chrono::milliseconds(std::max(50L, static_cast<long>(std::stod(*v) * 1000)));
    } catch (const std::exception&) {
    }
  }
  return INTERVAL;
}

void start() {
  static std::once_flag once;
  std::call_once(once, [] {
    crash::spawn("Watcher", [] {
      try {
        // Must come before the loop: the first snapshot a pass records creates the history file,
        // and backfill does nothing once that exists. Its failure is logged and the loop starts
        // anyway.
        if (current_world().catalog) history::backfill(*data::catalog());
      } catch (...) {
        spdlog::error("history backfill failed: {}", crash::describe(std::current_exception()));
      }
      // Lives on this thread's stack and is used by this thread alone, which matters because the
      // check methods take no lock.
      Watcher watcher(feed(), T0);
      run(watcher, current_world, interval(), [] { return true; });
    });
  });
}

// Until this is called, app_started() gives nothing and the mod check runs without a start time.
void set_app_started(std::chrono::system_clock::time_point when) {
  std::lock_guard lock(g_started_mutex);
  g_app_started = when;
}

std::optional<std::chrono::system_clock::time_point> app_started() {
  std::lock_guard lock(g_started_mutex);
  return g_app_started;
}

}  // namespace quenlow::watcher
