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
