// The player's weekly schedule of alliance events (kept in the preferences) and each event's next start.
#pragma once

#include <cstdint>

#include "util/json.h"

namespace quenlow::data {

// A moment on the PC's calendar and clock.
struct LocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The current local time of Unix second `t` (platform::local_tm).
LocalTime local_time(int64_t t);

// Each schedule event (`name`, `day` "daily" or 0-6 with Monday 0, `time` "HH:MM", `remind`) with its next
// start after `now`: every key of the event plus `next` ("YYYY-MM-DDTHH:MM"), `in_seconds` and `when`
// ("Every day 20:00", "Tuesday 19:30"); soonest first. Events whose day or time can't be read are left out.
Json next_events(const Json& events, const LocalTime& now);

}  // namespace quenlow::data
