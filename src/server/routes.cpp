// The route table. Rows are tried in order; a feature that isn't built yet has no rows, so its paths
// fall through to "not found" (or, without a catalog, to "catalog_missing" like every catalog route).
#include "server/routes.h"

namespace quenlow::server::routes {

const RouteTable& table() {
  static const RouteTable routes = [] {
    RouteTable t;
    add_core_routes(t);
    add_settings_routes(t);
    add_setup_routes(t);
    add_missions_routes(t);
    add_guide_routes(t);
    add_gates_routes(t);
    add_station_routes(t);
    add_research_routes(t);
    add_officers_routes(t);
    add_ships_routes(t);
    add_artifacts_routes(t);
    add_webpair_routes(t);
    add_hud_routes(t);
    add_factions_routes(t);
    add_alerts_routes(t);
    add_overlay_routes(t);
    add_overview_routes(t);
    add_fallback_routes(t);
    return t;
  }();
  return routes;
}

Json member(const Call& call, const char* name) {
  if (!call.body.is_object()) return nullptr;
  auto it = call.body.find(name);
  return it == call.body.end() ? Json(nullptr) : *it;
}

}  // namespace quenlow::server::routes
