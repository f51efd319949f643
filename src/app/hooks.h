// The launcher's calls into features that live elsewhere (overlay, catalog warm-up), filled in by
// wiring.cpp; tests replace them to watch the start-up order.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "util/json.h"

namespace quenlow::launcher {

struct Hooks {
  // The overlay host role, run by the same executable; gives the process's exit code.
  std::function<int(int dashboard_port, const std::filesystem::path& profile_dir)> overlay_main;

  // Overlay controller: its watcher, whether the game runs, closing the overlay.
  std::function<void(std::function<Json()> prefs, std::function<Json(const Json&)> launch)> overlay_watch =
      [](auto, auto) {};
  std::function<bool()> find_game = [] { return false; };
  std::function<void()> overlay_close = [] {};

  // Preferences: read all, save some.
  std::function<Json()> prefs_get;
  std::function<void(const Json& changes)> prefs_save;

  // Catalog warm-up loaders, run in order when a catalog is present.
  std::function<void()> load_catalog = [] {};
  std::function<void()> load_research_details = [] {};
  std::function<void()> warm_missions = [] {};
};

// The hooks of this program: defaults, plus every feature wired in so far.
Hooks make_hooks();

}  // namespace quenlow::launcher
