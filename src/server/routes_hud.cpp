// The HUD for the overlay's widgets.
#include "base/prefs.h"
#include "server/routes.h"
#include "util/clock.h"
#include "views/hud/hud.h"

namespace quenlow::server::routes {

namespace {

Reply hud(Call& call) {
  Json events = Json::array();
  try {
    events = json::field(prefs::get(), "alliance_events");
  } catch (const std::exception&) {
    // A preferences file that can't be read: no events, the rest of the HUD stands.
  }
  const int64_t now = clock::unix_now();
  return json_reply(hud::summary(call.snap(), now, data::local_time(now), events));
}

}  // namespace

void add_hud_routes(RouteTable& t) { t.get.push_back({exact("/api/hud"), hud, /*catalog=*/true}); }

}  // namespace quenlow::server::routes
