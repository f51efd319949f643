// The ships route.
#include <memory>

#include "server/routes.h"
#include "views/ships/ships.h"
#include "views/view_cache.h"

namespace quenlow::server::routes {

namespace {

// The fleet and the ships the account could build: the encoded body is kept with the view, so polls
// between syncs cost a key comparison.
Reply ships(Call& call) {
  static data::ViewCache<http::Body> bodies;
  const data::Snapshot& snap = call.snap();
  Reply reply = json_reply(Json());
  reply.shared = bodies.get(data::memo_key(snap, "ships_reply"), [&] {
    return std::make_shared<const http::Body>(json_reply(*data::ships(snap)).body);
  });
  return reply;
}

}  // namespace

void add_ships_routes(RouteTable& t) { t.get.push_back({exact("/api/ships"), ships, /*catalog=*/true}); }

}  // namespace quenlow::server::routes
