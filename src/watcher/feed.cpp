/*
 * Keeps the recent alert events in memory and hands them to pollers by id. A push asks the kind's
 * switch first, then numbers, stamps and stores the event under the mutex, and raises the toast
 * once the lock is released. Readers pass the last id they know and get copies of whatever came
 * later.
 */
#include "watcher/feed.h"

#include <algorithm>
#include <chrono>

#include "base/prefs.h"
#include "watcher/notify.h"

namespace quenlow::watcher {

Feed::Feed(Switch on, Toast toast, Clock clock) : on_(std::move(on)), toast_(std::move(toast)), clock_(std::move(clock)) {}

Json Feed::push(std::string_view kind, std::string title, std::string body, std::string level, bool toast) {
  if (on_ && !on_(kind)) return nullptr;
  Json event;
  {
    std::lock_guard lock(mutex_);
    // The id is taken in the same locked block as the append, so events_ stays sorted by id; the
    // binary search in events_since needs that order.
    event = Json{{"id", next_id_++},       {"t", clock_()},          {"kind", std::string(kind)},
                 {"title", std::move(title)}, {"body", std::move(body)}, {"level", std::move(level)}};
    events_.push_back(event);
    if (events_.size() > FEED_SIZE) events_.pop_front();
  }
  // A toast starts a process: never while holding the lock the page's polls wait on.
  if (toast && toast_) toast_(event["title"].get<std::string>(), event["body"].get<std::string>());
  return event;
}

Json Feed::events_since(int64_t since) const {
  Json out = Json::array();
  std::lock_guard lock(mutex_);
  // With ids 5 to 104 stored, since = 102 gives 103 and 104, since = 0 gives all 100, and 104 or
  // more gives an empty array.
  auto first = std::upper_bound(events_.begin(), events_.end(), since,
                                [](int64_t id, const Json& event) { return id < event["id"].get<int64_t>(); });
  for (auto it = first; it != events_.end(); ++it) out.push_back(*it);
  return out;
}

int64_t Feed::latest_id() const {
  std::lock_guard lock(mutex_);
  return events_.empty() ? 0 : events_.back()["id"].get<int64_t>();
}

Feed& feed() {
  // Built on the first call; C++ makes that initialization happen once even when threads race
  // here.
  static Feed process_feed([](std::string_view kind) { return prefs::kind_on(kind); },
                           [](const std::string& title, const std::string& body) { notify::toast(title, body); },
                           [] {
                             using namespace std::chrono;
                             return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
                           });
  return process_feed;
}

Json push(std::string_view kind, std::string title, std::string body, std::string level, bool toast) {
  return feed().push(kind, std::move(title), std::move(body), std::move(level), toast);
}
Json events_since(int64_t since) { return feed().events_since(since); }
int64_t latest_id() { return feed().latest_id(); }

}  // namespace quenlow::watcher
