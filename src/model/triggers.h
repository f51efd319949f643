// The curated storyline triggers file: how storylines that no planet offers get started, by
// mission name (exactly as the catalog names it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "util/files.h"
#include "util/json.h"

namespace quenlow::data {

struct StorylineTrigger {
  std::optional<std::string> kind;       // "ops_level", "after_mission", "holodeck", ...; none when absent or null
  std::optional<bool> obtainable;        // whether it can still be obtained, when known
  std::string how;                       // community notes (empty when absent)
  std::optional<std::string> confidence; // "confirmed", "low", "medium" or another word
  std::optional<int64_t> level;          // the Ops level it opens at, when not the mission's own
  std::string after_mission;             // for "after_mission": the mission it follows
  std::optional<std::string> source;     // where the notes come from
};

// Mission name -> its trigger entry.
using Triggers = std::unordered_map<std::string, StorylineTrigger>;

// The entries of a parsed triggers file. Anything but an object gives none; an entry that is not an
// object, or has a known key of the wrong type, is left out and the others are kept.
Triggers parse_triggers(const Json& file);

// The triggers file's entries, read again only when the file changes; a missing, unreadable or
// broken file gives none. Safe for concurrent use. `seen` (optional) gets the file's stamp they were
// read at.
std::shared_ptr<const Triggers> storyline_triggers(const std::filesystem::path& file, files::Stamp* seen = nullptr);

}  // namespace quenlow::data
