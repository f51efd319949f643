// The research route.
#include <chrono>
#include <memory>

#include "server/routes.h"
#include "views/research/research.h"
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

// One project in full; the id is the decimal number after the last "/" (anything else fails the
// request), 404 for a project the catalog doesn't list.
Reply project(Call& call) {
  const int64_t id = parse_whole(call.path.substr(call.path.rfind('/') + 1));
  const Json out = data::research_project(call.snap(), id, now_seconds());
  if (out.is_null()) return error_reply(404, "not found");
  return json_reply(out);
}

}  // namespace

void add_research_routes(RouteTable& t) {
  t.get.push_back({exact("/api/research"), research, /*catalog=*/true});
  t.get.push_back({prefix("/api/research/"), project, /*catalog=*/true});
}

}  // namespace quenlow::server::routes
