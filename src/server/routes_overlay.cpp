// The in-game overlay: its status for the Settings page, opening and closing it, the host's heartbeat.
#include "server/overlay.h"
#include "server/hudlan.h"
#include "base/prefs.h"
#include "server/routes.h"
#include "server/server.h"

namespace quenlow::server::routes {

namespace {

// The overlay's status with phone access beside it, as the Settings page shows both.
Json with_phone(Json status) {
  status["phone"] = hudlan::status();
  return status;
}

Reply overlay_status(Call&) { return json_reply(with_phone(overlay::status())); }

Reply overlay_action(Call& call) {
  const Json action = member(call, "action");
  if (action == "host") return json_reply(overlay::host_state(call.body));
  if (action == "open") return json_reply(with_phone(launch_overlay(prefs::get())));
  if (action == "close") return json_reply(with_phone(overlay::close()));
  if (action == "new_link") hudlan::new_key();
  return json_reply(with_phone(overlay::status()));
}

}  // namespace

void add_overlay_routes(RouteTable& t) {
  t.get.push_back({exact("/api/overlay"), overlay_status});
  t.post.push_back({exact("/api/overlay"), overlay_action});
}

}  // namespace quenlow::server::routes
