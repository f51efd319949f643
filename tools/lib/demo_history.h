// A made-up progress history for the demo: about four months of evening play, a snapshot every half hour
// or so while playing and nothing between sessions, growing towards the account as it is now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/json.h"

namespace quenlow::tools {

// The snapshots leading up to `last` (a snapshot as the app takes it, its `t` the end), oldest first, `last`
// itself the final one. The same seed gives the same history.
std::vector<Json> demo_history(const Json& last, uint64_t seed);

// Writes history.jsonl into the data folder for the synced account, ending with the snapshot the app
// would take of it now. The number of snapshots written; 0 when the account has no sync yet.
size_t write_demo_history(uint64_t seed);

}  // namespace quenlow::tools
