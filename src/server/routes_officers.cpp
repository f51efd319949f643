// The officers route.
#include <memory>

#include "server/routes.h"
#include "views/officers/officers.h"
#include "views/view_cache.h"

namespace quenlow::server::routes {

namespace {

// Every officer with its abilities filled in: the encoded body is kept with the view, so polls between
// syncs cost a key comparison.
Reply officers(Call& call) {
  static data::ViewCache<http::Body> bodies;
  const data::Snapshot& snap = call.snap();
  Reply reply = json_reply(Json());
  reply.shared = bodies.get(data::memo_key(snap, "officers_reply"), [&] {
    return std::make_shared<const http::Body>(json_reply(*data::officers(snap)).body);
  });
  return reply;
}

}  // namespace

void add_officers_routes(RouteTable& t) { t.get.push_back({exact("/api/officers"), officers, /*catalog=*/true}); }

}  // namespace quenlow::server::routes
