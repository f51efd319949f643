// The dashboard's route table. Each API area adds its rows in its own routes_*.cpp; the handlers
// parse the request, call the view with the request's snapshot and encode the reply.
#pragma once

#include "server/router.h"

namespace quenlow::server::routes {

// The whole table, built once: the areas' rows, then the static pages.
const RouteTable& table();

// A body member, null when the body is not an object or lacks it.
Json member(const Call& call, const char* name);

// Each area's rows.
void add_core_routes(RouteTable& table);
void add_settings_routes(RouteTable& table);
void add_setup_routes(RouteTable& table);
void add_missions_routes(RouteTable& table);
void add_guide_routes(RouteTable& table);
void add_gates_routes(RouteTable& table);
void add_station_routes(RouteTable& table);
void add_research_routes(RouteTable& table);
void add_officers_routes(RouteTable& table);
void add_ships_routes(RouteTable& table);
void add_artifacts_routes(RouteTable& table);
void add_webpair_routes(RouteTable& table);
void add_hud_routes(RouteTable& table);
void add_factions_routes(RouteTable& table);
void add_alerts_routes(RouteTable& table);
void add_overlay_routes(RouteTable& table);
void add_overview_routes(RouteTable& table);
// Builds the default mission list for the current snapshot and its reply bodies (plain and
// compressed), so the first /api/missions after start-up finds them cached.
void warm_missions();

// Last: API paths no area knows, and the static pages.
void add_fallback_routes(RouteTable& table);

}  // namespace quenlow::server::routes
