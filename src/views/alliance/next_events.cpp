/*
 * Turns a weekly schedule into a list of upcoming starts, soonest first. Unix time becomes
 * calendar fields through local_time, and next_events takes such a moment as its "now", so it
 * reads no clock itself. Both "now" and a candidate start are counted in wall-clock seconds since
 * 1970-01-01, which leaves comparing them and adding days as plain integer work. An event that
 * can't be read is skipped without affecting the others.
 */
#include "views/alliance/next_events.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "platform/game_setup.h"

namespace quenlow::data {

namespace {

constexpr const char* kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Calendar arithmetic on the local clock as it reads, without time zones: a start "in 3 days at 20:00"
// is that many days and hours ahead on the wall clock.
std::chrono::sys_days days_of(const LocalTime& t) {
  using namespace std::chrono;
  return sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}};
}

int64_t seconds_of(const LocalTime& t) {
  return static_cast<int64_t>(days_of(t).time_since_epoch().count()) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// Hour and minute of an "HH:MM" text, or nullopt for anything else. std::stoi throws when a side
// has no number or one too large, and the catch turns that into nullopt too.
std::optional<std::pair<int, int>> hour_minute(const Json& time) {
  if (!time.is_string()) return std::nullopt;
  const std::string& t = time.get_ref<const std::string&>();
  const auto colon = t.find(':');
  if (colon == std::string::npos) return std::nullopt;
  try {
    size_t used_h = 0, used_m = 0;
    const int h = std::stoi(t.substr(0, colon), &used_h);
    const int m = std::stoi(t.substr(colon + 1), &used_m);
    // std::stoi stops at the first character it can't use, so both parts must be consumed whole:
    // "20:00:30" fails here because only 2 of the 5 characters after the colon are read. "9:05"
    // passes.
    if (used_h != colon || used_m != t.size() - colon - 1 || h < 0 || h > 23 || m < 0 || m > 59) return std::nullopt;
    return std::pair{h, m};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

LocalTime local_time(int64_t t) {
  const std::tm tm = platform::local_tm(static_cast<std::time_t>(t));
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

Json next_events(const Json& events, const LocalTime& now) {
  using namespace std::chrono;
  std::vector<std::pair<int64_t, Json>> out;
  if (!events.is_array()) return Json::array();
  const int64_t now_s = seconds_of(now);
  const sys_days today = days_of(now);
  // c_encoding counts from Sunday 0, so Monday is (1 + 6) % 7 = 0 and Sunday is (0 + 6) % 7 = 6,
  // the numbering of `day` and kDays.
  const int today_day = static_cast<int>((std::chrono::weekday(today).c_encoding() + 6) % 7);  // Monday 0
  for (const Json& e : events) {
    if (!e.is_object()) continue;
    const auto hm = hour_minute(json::field(e, "time"));
    if (!hm) continue;
    const Json& day = json::field(e, "day");
    const bool daily = day == "daily";
    const std::optional<int64_t> weekly =
        day.is_number_integer() && day.get<int64_t>() >= 0 && day.get<int64_t>() <= 6 ? std::optional(day.get<int64_t>())
                                                                                      : std::nullopt;
    if (!daily && !weekly) continue;
    int64_t start = static_cast<int64_t>(today.time_since_epoch().count()) * 86400 + hm->first * 3600 + hm->second * 60;
    if (daily) {
      // A start at this very second counts as past and moves to tomorrow, so in_seconds is at
      // least 1.
      if (start <= now_s) start += 86400;
    } else {
      // Days ahead to the weekday; the + 7 keeps the remainder from going negative. From Friday
      // (4) to Tuesday (1) it is (1 - 4 + 7) % 7 = 4. Today gives 0, and the next line adds a week
      // if the hour has passed.
      start += ((*weekly - today_day + 7) % 7) * 86400;
      if (start <= now_s) start += 7 * 86400;
    }
    const sys_days start_day{days{start / 86400}};
    const year_month_day ymd{start_day};
    Json item = e;
    item["next"] = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}", static_cast<int>(ymd.year()),
                               static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hm->first,
                               hm->second);
    item["in_seconds"] = start - now_s;
    item["when"] = fmt::format("{} {}", daily ? "Every day" : kDays[*weekly], json::field(e, "time").get<std::string>());
    out.emplace_back(start - now_s, std::move(item));
  }
  // Stable, so events that start at the same moment keep their schedule order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Json list = Json::array();
  for (auto& [s, item] : out) list.push_back(std::move(item));
  return list;
}

}  // namespace quenlow::data
