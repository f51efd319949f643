// The alert feed: the most recent alerts, which the open pages poll, each also shown as a toast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "util/json.h"

namespace quenlow::watcher {

// The feed keeps this many events; the oldest goes when one more arrives.
inline constexpr size_t FEED_SIZE = 100;

// Events are objects with exactly `id`, `t`, `kind`, `title`, `body` and `level`. Ids run from 1 per
// feed (so per app run), one per event.
class Feed {
 public:
  using Switch = std::function<bool(std::string_view kind)>;  // whether alerts of a kind are on
  using Toast = std::function<void(const std::string& title, const std::string& body)>;
  using Clock = std::function<int64_t()>;  // whole Unix seconds

  Feed(Switch on, Toast toast, Clock clock);

  // Stores an event of the kind and, unless `toast` is false, shows it as a toast; gives the event, or
  // null when the kind is switched off (then nothing is stored or shown).
  Json push(std::string_view kind, std::string title, std::string body, std::string level = "info",
            bool toast = true);

  // The events whose id is above `since`, oldest first.
  Json events_since(int64_t since) const;

  // The newest event's id; 0 when the feed is empty.
  int64_t latest_id() const;

 private:
  const Switch on_;
  const Toast toast_;
  const Clock clock_;
  mutable std::mutex mutex_;
  std::deque<Json> events_;  // guarded by mutex_: oldest first, at most FEED_SIZE
  int64_t next_id_ = 1;      // guarded by mutex_
};

// The process's feed: switches from the preferences, toasts through notify, the system clock.
Feed& feed();

// The same on the process's feed.
Json push(std::string_view kind, std::string title, std::string body, std::string level = "info", bool toast = true);
Json events_since(int64_t since);
int64_t latest_id();

}  // namespace quenlow::watcher
