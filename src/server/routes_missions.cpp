// The mission list, mission detail, what's next and completion routes.
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "server/routes.h"
#include "views/missions/completion.h"
#include "views/missions/missions.h"
#include "views/view_cache.h"
#include "views/missions/whats_next.h"

namespace quenlow::server::routes {

namespace {

// The list is thousands of rows; encoding it on every poll would cost more than the cached view.
// Bodies are kept per cached list object and die with it, each with its compressed forms (a 1 MB
// body takes milliseconds to compress, so a browser's poll must not pay that every time).
class BodyCache {
 public:
  std::shared_ptr<const http::Body> get(const std::shared_ptr<const Json>& list) {
    {
      std::lock_guard lock(mutex_);
      for (const auto& [weak, body] : entries_)
        if (auto held = weak.lock(); held && held == list) return body;
    }
    auto body = std::make_shared<const http::Body>(json_reply(*list).body);
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [](const auto& e) { return e.first.expired(); });
    if (entries_.size() >= 5) entries_.erase(entries_.begin());
    entries_.emplace_back(list, body);
    return body;
  }

 private:
  std::mutex mutex_;  // guards entries_
  std::vector<std::pair<std::weak_ptr<const Json>, std::shared_ptr<const http::Body>>> entries_;
};

BodyCache& bodies() {
  static BodyCache cache;
  return cache;
}

Reply missions(Call& call) {
  const int64_t green = call.query_whole("green", 0);
  const int64_t yellow = call.query_whole("yellow", 3);
  Reply reply = json_reply(Json());
  reply.shared = bodies().get(data::mission_list(call.snap(), green, yellow));
  return reply;
}

// The id is the decimal number after the last "/"; anything else fails the request (500).
// A page opens the same few missions again and again: their bodies are kept per snapshot.
Reply mission(Call& call) {
  static data::ViewCache<http::Body> details(64);
  const int64_t id = parse_whole(call.path.substr(call.path.rfind('/') + 1));
  auto body = details.get(data::memo_key(call.snap(), "mission_detail_reply", id),
                          [&]() -> std::shared_ptr<const http::Body> {
                            const Json detail = data::mission_detail(call.snap(), id);
                            if (detail.is_null()) return nullptr;  // not kept: answered 404 each time
                            return std::make_shared<const http::Body>(json_reply(detail).body);
                          });
  if (!body) return error_reply(404, "not found");
  Reply reply = json_reply(Json());
  reply.shared = std::move(body);
  return reply;
}

// What to do next, for a yellow offset (a whole number; anything else fails the request).
Reply whats_next(Call& call) { return json_reply(*data::whats_next(call.snap(), call.query_whole("yellow", 3))); }

// Every mission in its completion bucket. The body is kept per cached result, like the list's.
Reply completion(Call& call) {
  static BodyCache kept;
  Reply reply = json_reply(Json());
  reply.shared = kept.get(data::completion(call.snap()));
  return reply;
}

}  // namespace

void warm_missions() {
  const auto body = bodies().get(data::mission_list(data::take_snapshot()));
  // A browser asks for one of these; the first Missions tab then finds its bytes ready.
  for (auto e : {http::Encoding::br, http::Encoding::gzip}) body->bytes(e);
}

void add_missions_routes(RouteTable& t) {
  t.get.push_back({exact("/api/missions"), missions, /*catalog=*/true});
  t.get.push_back({prefix("/api/mission/"), mission, /*catalog=*/true});
  t.get.push_back({exact("/api/whats_next"), whats_next, /*catalog=*/true});
  t.get.push_back({exact("/api/completion"), completion, /*catalog=*/true});
}

}  // namespace quenlow::server::routes
