// The HUD: the handful of things worth a glance while playing (the next timers, away teams, boosts about to
// run out, the next alliance events, faction warnings and the active missions) as one small object for the
// overlay's widgets and the phone.
#pragma once

#include <cstdint>

#include "model/snapshot.h"
#include "util/json.h"
#include "views/alliance/next_events.h"

namespace quenlow::hud {

inline constexpr int64_t BOOST_SOON = 21600;  // boosts with at most this many seconds left are listed
inline constexpr size_t MAX_TIMERS = 6;
inline constexpr size_t MAX_EVENTS = 2;
inline constexpr size_t MAX_WARNINGS = 3;
inline constexpr size_t MAX_MISSIONS = 80;

// `ops`, `synced_at`, `now`, `timers`, `away` (`out`, `next_left`, `ready`), `boosts`, `alliance`, `warnings`,
// `missions` at Unix second `now`, whose local calendar time is `local` (for the alliance schedule `events`).
Json summary(const data::Snapshot& snap, int64_t now, const data::LocalTime& local, const Json& events);

}  // namespace quenlow::hud
