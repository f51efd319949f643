// Recording the player's progress: a snapshot after new syncs about every half hour (at once when a
// faction's reputation moved), appended to history.jsonl, and on the first run a history filled backwards
// from the sync logs still on disk. The file only grows; nothing in it is rewritten.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/catalog.h"
#include "util/json.h"

namespace quenlow::history {

// Appends a snapshot of `state` taken at `now` when the state carries a sync the history hasn't seen and
// 30 minutes passed since the last snapshot or the reputation changed. True when one was appended.
bool maybe_record(const data::Catalog& cat, const Json& state, int64_t now);

// Without a history file: replays sync_log.3.jsonl ... sync_log.jsonl into a state of its own and appends one
// snapshot per hour of syncs once the account is complete. The number written (0 when a history exists).
size_t backfill(const data::Catalog& cat);

// Forgets the last snapshot kept in memory (tests that switch data folders).
void forget();

}  // namespace quenlow::history
