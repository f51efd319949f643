#include "lib/demo_history.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "base/paths.h"
#include "lib/seeded_random.h"
#include "model/snapshot.h"
#include "util/clock.h"
#include "util/files.h"
#include "views/history/history.h"

namespace quenlow::tools {

namespace {

constexpr int64_t MINUTE = 60;
constexpr int64_t HOUR = 3600;
constexpr int64_t DAY = 86400;
constexpr int DAYS = 122;  // about four months

struct Session {
  int64_t from = 0;
  int64_t to = 0;
};

// When the player played, oldest first: most evenings, some weekend afternoons, now and then a night off
// or a few days away, and the session going on at `end`.
std::vector<Session> sessions(int64_t end, SeededRandom& rng) {
  const Session current{end - rng.range(70, 150) * MINUTE, end};
  std::vector<Session> out;
  const int64_t today = end - end % DAY;
  int away = 0;
  for (int d = DAYS; d >= 1; --d) {
    const int64_t midnight = today - d * DAY;
    if (away > 0) {
      --away;
      continue;
    }
    if (rng.chance(0.02)) {
      away = static_cast<int>(rng.range(2, 5));
      continue;
    }
    if (rng.chance(0.15)) continue;
    const int64_t weekday = (midnight / DAY + 4) % 7;  // 0 is Sunday
    if ((weekday == 0 || weekday == 6) && rng.chance(0.5)) {
      const int64_t from = midnight + 13 * HOUR + rng.range(0, 120) * MINUTE;
      out.push_back({from, from + rng.range(60, 150) * MINUTE});
    }
    const int64_t from = midnight + 18 * HOUR + rng.range(0, 150) * MINUTE;
    out.push_back({from, from + rng.range(75, 240) * MINUTE});
  }
  // A late evening yesterday may run into a session that started early today.
  std::erase_if(out, [&](const Session& s) { return s.to > current.from - 3 * HOUR; });
  out.push_back(current);
  return out;
}

// Snapshot times: about every half hour through each session (the recorder waits 30 minutes after the last
// one), now and then one sooner when a reputation moved. The last one is `end`.
std::vector<int64_t> times(const std::vector<Session>& played, SeededRandom& rng) {
  const auto step = [&] { return rng.chance(0.08) ? rng.range(4, 20) * MINUTE : rng.range(30, 36) * MINUTE + rng.range(0, 59); };
  std::vector<int64_t> out;
  for (size_t i = 0; i + 1 < played.size(); ++i)
    for (int64_t t = played[i].from; t <= played[i].to; t += step()) out.push_back(t);
  // The session under way is laid out back from its last snapshot, taken now.
  std::vector<int64_t> current;
  for (int64_t t = played.back().to; t >= played.back().from; t -= step()) current.push_back(t);
  out.insert(out.end(), current.rbegin(), current.rend());
  return out;
}

// Fast early, slower later: the share of the way from the start value to the end one at progress `p`.
double grown(double p, double k) { return 1.0 - std::pow(1.0 - p, k); }

// A wandering offset for `n` points that starts and ends at 0, each step about `step`, kept within `limit`.
std::vector<double> wander(size_t n, double step, double limit, SeededRandom& rng) {
  std::vector<double> w(n, 0.0);
  for (size_t i = 1; i < n; ++i) {
    const double d = (rng.unit() + rng.unit() + rng.unit() - 1.5) * 2.0 * step;
    w[i] = std::clamp(w[i - 1] + d, -limit, limit);
  }
  const double drift = w.empty() ? 0.0 : w.back();
  for (size_t i = 0; i < n; ++i) w[i] -= drift * (n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 1.0);
  return w;
}

// A count that only grows, from `first(end)` to its end value; null all along when the end is null.
template <typename First>
std::vector<Json> counter(const Json& end, const std::vector<double>& p, double k, First first) {
  std::vector<Json> out(p.size(), nullptr);
  if (!end.is_number()) return out;
  const double last = end.get<double>();
  const double from = std::min(last, std::max(0.0, std::floor(first(last))));
  for (size_t i = 0; i < p.size(); ++i) out[i] = static_cast<int64_t>(std::llround(from + (last - from) * grown(p[i], k)));
  return out;
}

// A faction's reputation at the times `when`: mostly gained in small steps, now and then lost, ending at
// `end`. Nothing is lost in the last two days here; only the hostile faction's fight (below) is.
std::vector<int64_t> reputation(int64_t end, const std::vector<int64_t>& when, SeededRandom& rng) {
  const size_t n = when.size();
  std::vector<int64_t> out(n, end);
  if (end == 0 || n == 0) return out;  // a faction the player never dealt with
  const int64_t unit = std::max<int64_t>(25, std::llabs(end) / 1200);
  const int64_t calm = when.back() - 2 * DAY;
  for (size_t i = n - 1; i-- > 0;) {
    int64_t change = 0;
    if (rng.chance(0.2)) change = rng.range(1, 8) * unit;
    else if (rng.chance(0.01) && when[i + 1] < calm) change = -rng.range(3, 15) * unit;
    out[i] = out[i + 1] - change;
  }
  return out;
}

// The hostile faction's ships were fought a few hours ago: everything before then sits higher, so the last
// day shows a loss, the one drop warning the demo opens on.
void fought_today(std::vector<int64_t>& walk, const std::vector<int64_t>& when) {
  if (walk.empty()) return;
  const int64_t end = when.back();
  size_t base = 0;  // the last snapshot a day or more before the end: the day's change is measured from it
  for (size_t i = 0; i < when.size(); ++i)
    if (when[i] <= end - DAY) base = i;
  const int64_t unit = std::max<int64_t>(25, std::llabs(walk.back()) / 1200);
  const int64_t loss = std::max<int64_t>(0, walk.back() - walk[base]) + 12 * unit;
  for (size_t i = 0; i < when.size() && when[i] < end - 3 * HOUR; ++i) walk[i] += loss;
}

std::string synced_at(int64_t t, SeededRandom& rng) {
  using namespace std::chrono;
  const auto at = system_clock::time_point{seconds{t - rng.range(2, 90)}} + microseconds{rng.range(1, 999999)};
  return clock::iso_utc(at);
}

}  // namespace

std::vector<Json> demo_history(const Json& last, uint64_t seed) {
  SeededRandom rng(seed ^ 0x51A7E5EEDull);
  const Json& t_end = json::field(last, "t");
  const int64_t end = t_end.is_number() ? t_end.get<int64_t>() : clock::unix_now();
  const std::vector<int64_t> when = times(sessions(end, rng), rng);
  const size_t n = when.size();
  std::vector<double> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 1.0;

  const auto share = [](double part) { return [part](double last) { return last * part; }; };
  // About a quarter of the Operations levels came in these months, at most ten.
  const auto ops = counter(json::field(last, "ops"), p, 1.3,
                           [](double last) { return std::max(1.0, last - std::min(10.0, std::floor(last / 4))); });
  const auto missions = counter(json::field(last, "missions"), p, 1.2, share(0.62));
  const auto research = counter(json::field(last, "research"), p, 1.5, share(0.55));
  const auto officers = counter(json::field(last, "officers"), p, 1.4, share(0.72));
  const auto ships = counter(json::field(last, "ships"), p, 1.1, share(0.84));
  const auto art = counter(json::field(last, "art"), p, 1.1, share(0.35));
  const auto art_levels = counter(json::field(last, "art_levels"), p, 1.1, share(0.38));
  // Military might dips now and then (a ship lost, officers moved around) but mostly grows.
  auto mm = counter(json::field(last, "mm"), p, 1.3, share(0.28));
  const auto mm_wobble = wander(n, 0.0012, 0.006, rng);
  for (size_t i = 0; i < n; ++i)
    if (mm[i].is_number()) mm[i] = static_cast<int64_t>(std::llround(mm[i].get<double>() * (1.0 + mm_wobble[i])));

  std::vector<Json> rep(n, Json::object()), res(n, Json::object());
  if (const Json& r = json::field(last, "rep"); r.is_object())
    for (bool fought = false; const auto& [name, amount] : r.items()) {
      auto walk = reputation(amount.is_number() ? amount.get<int64_t>() : 0, when, rng);
      if (!fought && amount.is_number() && amount.get<int64_t>() < 0) {
        fought_today(walk, when);
        fought = true;
      }
      for (size_t i = 0; i < n; ++i) rep[i][name] = walk[i];
    }
  // Resources are gathered and spent: a rising level that swings around it.
  if (const Json& r = json::field(last, "res"); r.is_object())
    for (const auto& [name, amount] : r.items()) {
      const double a = amount.is_number() ? amount.get<double>() : 0.0;
      const auto swing = wander(n, 0.05, 0.45, rng);
      for (size_t i = 0; i < n; ++i)
        res[i][name] = static_cast<int64_t>(std::llround(std::max(0.0, a * (0.4 + 0.6 * grown(p[i], 1.2)) * std::exp(swing[i]))));
    }

  std::vector<Json> out;
  out.reserve(n);
  for (size_t i = 0; i + 1 < n; ++i) {
    Json s = Json::object();
    s["t"] = when[i];
    s["synced_at"] = synced_at(when[i], rng);
    s["ops"] = ops[i].is_number() ? ops[i] : Json(1);
    s["mm"] = mm[i];
    s["missions"] = missions[i].is_number() ? missions[i] : Json(0);
    s["research"] = research[i].is_number() ? research[i] : Json(0);
    s["officers"] = officers[i].is_number() ? officers[i] : Json(0);
    s["ships"] = ships[i].is_number() ? ships[i] : Json(0);
    s["art"] = art[i];
    s["art_levels"] = art_levels[i];
    s["rep"] = std::move(rep[i]);
    s["res"] = std::move(res[i]);
    out.push_back(std::move(s));
  }
  Json final_point = last;
  final_point["t"] = end;
  out.push_back(std::move(final_point));
  return out;
}

size_t write_demo_history(uint64_t seed) {
  const data::Snapshot snap = data::take_snapshot();
  if (!json::field(*snap.state, "updated_at").is_string()) return 0;
  const auto points = demo_history(data::progress_snapshot(snap.cat(), *snap.state, clock::unix_now()), seed);
  std::string text;
  for (const Json& s : points) text += json::compact(s) + "\n";
  files::write_atomic(paths::get().DATA / "history.jsonl", text);
  return points.size();
}

}  // namespace quenlow::tools
