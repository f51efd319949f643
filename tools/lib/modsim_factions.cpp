// The sample account's standing with the factions: reputation with each (friendly with most, hostile with
// Karvan after fights in their space), recruit tokens and a few elite ones. Fixed when the simulator starts,
// so every sync sends the same figures.
#include <string_view>

#include "lib/modsim.h"

namespace quenlow::tools {

namespace {

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

void ModSim::plan_factions() {
  // A stream of its own, so the batches draw what they always drew.
  SeededRandom r(options_.seed * 0x9FB21C651E98DF25ull + 0xFAC);
  for (const auto& [rid, name] : options_.faction_resources) {
    int64_t amount = 0;
    if (name.starts_with("Karvan") && !ends_with(name, "Token")) amount = -r.range(12, 30) * 125;
    else if (name.starts_with("Federation") && !ends_with(name, "Token")) amount = 40000 + ops_level_ * r.range(2500, 4000);
    else if (name.starts_with("Selvan") && !ends_with(name, "Token")) amount = r.range(80, 240) * 150;
    else if (name.starts_with("Elite ")) amount = name.find("Karvan") != std::string::npos ? 0 : r.range(1, 4);
    else if (ends_with(name, "Recruit Token")) amount = r.range(6, 45);
    else amount = r.range(20, 90) * 100;  // other factions' points, the alliance's
    faction_amounts_[rid] = amount;
  }
}

}  // namespace quenlow::tools
