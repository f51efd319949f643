// The account state on disk and in memory, the sync log and its rotation, and the rebuild from the logs.
#pragma once

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "receiver/merge.h"
#include "util/json.h"

namespace quenlow::receiver {

inline constexpr uintmax_t LOG_MAX_BYTES = 20971520;  // 20 MiB

// state.json exists but isn't a JSON object of the expected shape.
class StateUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The module lock: serialises rotation, log append, merge and state write (and GET's counts).
std::mutex& state_mutex();

// state.json as a state object (the empty state when absent); old unslimmed battles are slimmed
// and marked. Throws StateUnreadable.
Json load_state();

// Writes the state compact to state.tmp, flushed, then renames it over state.json.
void save_state(const Json& state);

// The held in-memory copy, re-read when state.json's modification time, size or presence changed.
// Caller holds state_mutex(). Throws StateUnreadable.
Json& current_state();

// save_state, then holds `state` as the in-memory copy with the new file's time. Caller holds the lock.
void store_state(Json state);

// Moves sync_log.jsonl to .1 (and .1 to .2, .2 to .3) when it is larger than LOG_MAX_BYTES.
void rotate_log();

// One sync log line (ends with "\n").
std::string log_line(const std::string& received_at, const std::string& path, const Json& prime,
                     const Json& payload);

// Appends a whole line to the sync log or nothing: a failed append is cut back, and a torn last
// line left by a crash is cut off before the first append of the process.
void append_log(std::string_view line);

// Cuts an unfinished last line (a crash in the middle of an append) off the live sync log.
void repair_log_tail();

struct IngestResult {
  Counts counts;
  bool changed = false;
};

// One accepted post, under the lock: rotate, log, merge into the current state and, when something
// changed, stamp updated_at and store. `payload` has its battle records slimmed already.
// Throws on a log or state failure (the log line is written first, so the batch is safe).
IngestResult ingest(Json payload, const std::string& path, const Json& prime, const std::string& received_at);

// Counts of stored records per keyed type in the current state (under the lock), and updated_at.
Json status();

// Re-derives state.json from the sync logs, oldest first; returns the printed summary line.
// Throws (before writing anything) at a line that is not valid JSON.
std::string rebuild();

// Forgets the in-memory copy (tests that swap data folders).
void reset_memory();

}  // namespace quenlow::receiver
