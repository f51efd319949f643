// Parsing of the mission detail files, the bulk of the catalog's bytes.
#pragma once

#include <string_view>

#include "util/json.h"

namespace quenlow::data {

// Parses one mission detail file, keeping only the members the views read: `id`, `chain`,
// `first_task_id`, `warp`, `warp_for_completion` and `tasks`, and in each task `id`, `type`,
// `next_steps`, `attributes` and `rewards`. Throws (std::runtime_error or the JSON library's
// parse error) when the text is not a JSON object.
Json parse_mission_detail(std::string_view text);

}  // namespace quenlow::data
