/*
 * Turns system clock times into UTC text and whole Unix seconds, by calendar arithmetic alone,
 * without the C library's time zone functions.
 */
#include "util/clock.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace quenlow::clock {

std::string iso_utc(SystemTime t) {
  using namespace std::chrono;
  auto us = duration_cast<microseconds>(t.time_since_epoch());
  // Rounds down rather than toward zero, which keeps the fraction positive before 1970: -0.5 s
  // becomes second -1 plus 500000 microseconds.
  auto secs = floor<seconds>(us);
  auto frac = (us - secs).count();
  const std::chrono::sys_seconds whole{secs};
  const auto day = floor<days>(whole);
  const year_month_day ymd{day};
  const hh_mm_ss hms{whole - day};
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                hms.hours().count(), hms.minutes().count(), hms.seconds().count());
  // Padded to six digits, so 42 microseconds give ".000042" and not ".42".
  if (frac != 0) out += fmt::format(".{:06}", frac);
  out += "+00:00";
  return out;
}

std::string iso_utc_now() { return iso_utc(std::chrono::system_clock::now()); }

int64_t unix_seconds(SystemTime t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

int64_t unix_now() { return unix_seconds(std::chrono::system_clock::now()); }

}  // namespace quenlow::clock
