// Phone access: a second, tiny HTTP server on the home network that serves only the HUD page (which holds
// no data) and the HUD summary to a request carrying the right key. Opt-in through the `hud_phone`
// preference; the dashboard itself stays on 127.0.0.1.
#pragma once

#include <optional>
#include <string>

#include "util/json.h"

namespace quenlow::hudlan {

// The key phone links carry, from hud_token.txt in the data folder; a new one is made and stored when the
// file is missing, unreadable or holds fewer than 16 characters.
std::string key();
// A new key, stored: links with the old one stop working.
std::string new_key();

// Starts the server when it isn't running; a failure is kept for status().
void start();
// Stops it (when running) and clears the last error.
void stop();
// Starts the server when `prefs.hud_phone` is true, else stops it (the current preferences without an argument).
Json apply(const std::optional<Json>& prefs = std::nullopt);
// `on`, `error` (the last start failure or null), `port`, `url` (the phone link when on and the PC has an
// address on the home network, else null).
Json status();

}  // namespace quenlow::hudlan
