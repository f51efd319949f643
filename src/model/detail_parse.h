// Parsing of the mission detail files, the bulk of the catalog's bytes.
#pragma once

#include <string_view>

#include "util/json.h"

namespace quenlow::data {

// Parses one mission detail file. Throws nlohmann::json::parse_error on bad input and
// std::runtime_error when the file is not a JSON object.
Json parse_mission_detail(std::string_view text);

}  // namespace quenlow::data
