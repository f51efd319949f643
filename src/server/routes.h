// The dashboard's route tables and the handlers they name, grouped by area in routes_*.cpp.
#pragma once

#include <optional>
#include <vector>

#include "server/router.h"

namespace quenlow::server::routes {

// GET and POST rows in the order they are tried.
const std::vector<Route>& get_table();
const std::vector<Route>& post_table();

// A body member, null when the body is not an object or lacks it.
Json member(const Call& call, const char* name);

// routes_core.cpp
bool catalog_present();
std::optional<Reply> catalog_gate(Call& call);
Reply ready(Call& call);
Reply version(Call& call);
Reply ping(Call& call);
Reply thread_stacks(Call& call);
Reply static_file(Call& call);

// routes_settings.cpp
Reply prefs_get(Call& call);
Reply prefs_save(Call& call);
Reply settings(Call& call);
Reply settings_alerts(Call& call);
Reply settings_art(Call& call);
Reply settings_autostart(Call& call);
Reply settings_refresh_catalog(Call& call);

// routes_setup.cpp
Reply setup_catalog(Call& call);

// routes_missions.cpp
Reply missions(Call& call);
Reply mission(Call& call);

// routes_guide.cpp
Reply research_path(Call& call);
Reply resource_help(Call& call);

}  // namespace quenlow::server::routes
