// The player's preferences: known keys with valid values only, cleaned on the way in and on the way out.
// They live at the top level of settings.json beside the app-level keys.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "util/json.h"

namespace quenlow::prefs {

inline constexpr std::array<std::string_view, 11> TABS = {
    "overview", "missions", "station", "research", "ships", "officers",
    "factions", "alliance", "artifacts", "map",     "builds"};

inline constexpr std::array<std::string_view, 4> LOGOS = {"compass", "codex", "seal", "horizon"};

// Alert kind → the switch that turns it off.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> ALERT_KIND = {{
    {"timer", "alert_timer"},
    {"faction", "alert_faction"},
    {"artifact", "alert_artifact"},
    {"boost", "alert_boost"},
    {"alliance", "alert_alliance"},
    {"promo", "alert_promo"},
    {"mod", "alert_mod"},
}};

// Overlay widgets the player can place by hand.
inline constexpr std::array<std::string_view, 4> OVERLAY_PLACED = {"fleet", "timers", "alerts", "mission"};

inline constexpr std::array<std::string_view, 13> REFIT_FOCUS = {
    "",       "armada",  "pve",    "pvp",     "cloak",  "mining", "cargo",
    "economy", "travel", "repair", "station", "hazards", "combat"};

// Every preference key with its default, in order.
const Json& DEFAULTS();

// Keeps the preference keys whose values are valid, cleaned; everything else is dropped.
// A value that is not an object counts as an empty object.
Json clean(const Json& changes);

// One overlay spot: x, y (0..1, 4 decimals), ax, ay; nothing when rejected.
std::optional<Json> overlay_spec(const Json& value);

// A promo code list; nothing when the whole list is rejected.
std::optional<Json> clean_codes(const Json& value);

// An alliance event schedule; nothing when the whole list is rejected.
std::optional<Json> clean_events(const Json& value);

// DEFAULTS overlaid with the cleaned stored object (absent or not an object: the defaults).
Json merged(const Json& stored);

// The preferences of this PC, read from settings.json each time.
Json get();

// Cleans and stores the changes (nothing is written when nothing is left); answers get().
Json save(const Json& changes);

// Whether alerts of a kind are on; kinds without a switch are always on.
bool kind_on(std::string_view kind, const std::optional<Json>& prefs = std::nullopt);


}  // namespace quenlow::prefs
