// The catalog warm-up's loaders, as the launcher runs them once a catalog is present. They are
// functions so the launcher tests can watch the order and the step texts; wiring.cpp fills in the
// real loaders.
#pragma once

#include <functional>

namespace quenlow::launcher {

struct Hooks {
  std::function<void()> load_catalog = [] {};
  std::function<void()> load_research_details = [] {};
  std::function<void()> load_officer_details = [] {};
  std::function<void()> warm_missions = [] {};
};

// The real loaders.
Hooks make_hooks();

}  // namespace quenlow::launcher
