// The dashboard's local web server: static pages and the JSON API.
#pragma once

#include <httplib.h>

#include <string>

#include "util/json.h"

namespace quenlow::server {

// READY: set when the warm-up is done (the page shows "starting" until then).
void set_ready(bool ready);
bool ready();

// WARM_STEP: the loading step the starting screen shows.
void set_warm_step(std::string text);
std::string warm_step();

// Installs the dashboard's request handlers on a server.
void mount(httplib::Server& server);

// Starts the background watcher unless HL_NO_WATCHER is "1". Main process only.
void start_watcher();

// Lays the in-game overlay on the game window; gives the overlay status.
Json launch_overlay(const Json& prefs);

// The standalone program.
int main(int argc, char** argv);

}  // namespace quenlow::server
