// What the mission list and detail ask of the mission progression features (gates, story choices,
// chains, pickup points, start hints, step help, warp reach). Each hook starts out with the answer
// for "the feature has nothing to say" (no gates, no choices, no help lines, ...); a feature that
// is built replaces its hooks with set_mission_hooks at start-up, so the views keep their shape.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "util/json.h"

namespace quenlow::data {

using IdSet = std::unordered_set<int64_t>;
// Mission id -> gate entries (`id`, `name`, `source`, `note`, and `system` for a system lock).
using GateMap = std::unordered_map<int64_t, Json>;
// Mission id -> pickup points (a list per mission).
using PickupMap = std::unordered_map<int64_t, Json>;
// Mission id -> `in` (choice mission id) and `picked` (option taken).
using LostMap = std::unordered_map<int64_t, Json>;

struct MissionHooks {
  // Hidden mission gates. Default: none.
  std::function<std::shared_ptr<const GateMap>()> gates;
  // Whether a gate is met: every requirement group has a completed required mission.
  std::function<bool(const Json& gate, const IdSet& done)> met;
  // Planet-level pickup points. Default: none.
  std::function<std::shared_ptr<const PickupMap>()> pickup_points;
  // The planet-level start text, or nothing. Default: nothing.
  std::function<std::optional<std::string>(int64_t mid)> pickup_text;
  // How a mission without pickup system and unlocking mission starts. Default: the hints that need
  // no storyline triggers (in the log, a long storyline, handed out by the game).
  std::function<std::string(int64_t mid, const IdSet& done, const IdSet& active)> start_hint;
  // The mission's storyline line. Default: an empty line.
  std::function<Json(int64_t mid)> mission_chain;
  // Help lines per step, in mission_steps order. Default: empty (each step gets an empty list).
  std::function<Json(int64_t mid)> guide_steps;
  // Missions that end in a story choice. Default: none.
  std::function<std::shared_ptr<const IdSet>()> choice_ids;
  // Missions closed by choices already made. Default: none.
  std::function<std::shared_ptr<const LostMap>(const IdSet& done, const IdSet& active)> lost_by_choice;
  // The choice warning of a choice mission, or null. Default: null.
  std::function<Json(int64_t mid, const IdSet& done)> mission_choice;
  // A tip about ships that reach mining spots needing this warp, or nothing. Default: nothing.
  std::function<std::optional<std::string>(int64_t warp)> mining_reach_tip;
};

// The hooks in force (a copy; missing members are filled with the defaults).
MissionHooks mission_hooks();
// Replaces the hooks; empty members keep their defaults.
void set_mission_hooks(MissionHooks hooks);
// The defaults alone.
MissionHooks default_mission_hooks();

// The default `met`: entries without `system` form one group, entries sharing a `system` one group
// each; met when every group has a completed required mission (an empty gate is met).
bool gate_met(const Json& gate, const IdSet& done);

// The default start hint.
std::string default_start_hint(int64_t mid, const IdSet& done, const IdSet& active);

// The fan data site's web address (no trailing "/"): settings.json's hand-edited `site_base`, else
// the built-in address.
std::string fan_site_base();
inline constexpr std::string_view DEFAULT_SITE_BASE = "https://vrk-fans.net";

}  // namespace quenlow::data
