// The factions route.
#include "server/routes.h"
#include "views/factions/factions.h"

namespace quenlow::server::routes {

namespace {

Reply factions(Call& call) { return json_reply(data::factions(call.snap())); }

}  // namespace

void add_factions_routes(RouteTable& t) { t.get.push_back({exact("/api/factions"), factions, /*catalog=*/true}); }

}  // namespace quenlow::server::routes
