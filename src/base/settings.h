// The settings file and the sync token, both in the data folder.
#pragma once

#include <string>

#include "util/json.h"

namespace quenlow::settings {

// The sync token the mod must send, created on first use.
std::string sync_token();

// The settings object; any failure reads as an empty object. A fresh copy.
Json load();

// Shallow-merges `changes` into the settings file and returns the merged object. Throws on write failure.
Json save(const Json& changes);

}  // namespace quenlow::settings
