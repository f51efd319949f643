// The progress history file (history.jsonl in the data folder) as the views read it: its snapshots, oldest
// first. The file only grows, so a change reads just the lines added since the last look.
#pragma once

#include <cstdint>
#include <memory>

#include "util/json.h"

namespace quenlow::data {

// The snapshots of history.jsonl: lines that aren't JSON objects skipped, a line still being written left
// for the next look. An empty list without a file. Shared and read-only; the same object while the file
// is unchanged.
std::shared_ptr<const Json> history_snapshots();

// The same list with a number that differs from every earlier list's in this process (for cache keys).
struct HistoryRef {
  std::shared_ptr<const Json> list;
  uint64_t identity = 0;
};
HistoryRef history_current();

}  // namespace quenlow::data
