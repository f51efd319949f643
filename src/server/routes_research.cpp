// The research route.
#include <chrono>
#include <memory>

#include "server/routes.h"
#include "views/research.h"
#include "views/view_cache.h"

namespace quenlow::server::routes {

namespace {

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The view is a few thousand nodes: its encoded body (and compressed forms) is kept with it, so a
// page that polls between syncs costs a key comparison.
Reply research(Call& call) {
  static data::ViewCache<http::Body> bodies;
  const data::Snapshot& snap = call.snap();
  Reply reply = json_reply(Json());
  reply.shared = bodies.get(data::memo_key(snap, "research_reply"), [&] {
    return std::make_shared<const http::Body>(json_reply(*data::research(snap, now_seconds())).body);
  });
  return reply;
}

}  // namespace

void add_research_routes(RouteTable& t) { t.get.push_back({exact("/api/research"), research, /*catalog=*/true}); }

}  // namespace quenlow::server::routes
