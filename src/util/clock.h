// Time stamps in the forms the stored files use.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quenlow::clock {

using SystemTime = std::chrono::system_clock::time_point;

// ISO 8601 in UTC with microseconds (left out when zero) and the offset "+00:00",
// e.g. "2026-12-15T11:22:05.123456+00:00" or "2026-12-15T11:22:05+00:00".
std::string iso_utc(SystemTime t);
std::string iso_utc_now();

// Whole Unix seconds.
int64_t unix_seconds(SystemTime t);
int64_t unix_now();

}  // namespace quenlow::clock
