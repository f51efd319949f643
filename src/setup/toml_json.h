// The mod's settings file read as TOML, handed on as JSON so the rest of setup needs no TOML types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace quenlow::setup {

// The document as a JSON object (tables as objects, arrays as lists, dates and times as text), or
// nothing when it doesn't parse; `error` then gets the parser's message with the line and column.
std::optional<Json> parse_toml(std::string_view text, std::string* error = nullptr);

}  // namespace quenlow::setup
