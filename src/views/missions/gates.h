// Hidden mission gates: requirements the game enforces that the public catalog leaves out. They come
// from three places, merged in this order: inferred from dialogue choices in the catalog, curated in
// the shipped mission_gates.json, and reported by the player (user_gates.json).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/snapshot.h"
#include "util/json.h"
#include "views/missions/progression.h"

namespace quenlow::gates {

// Mission id -> its gate: entries `id`, `name`, `source` ("inferred", "curated" or "you"), `note`,
// and `system` for a system lock, in the order they were first added. Built once per catalog,
// curated file and user rows; shared and never changed after it is built (a change makes a new map).
std::shared_ptr<const data::GateMap> gates(const data::Snapshot& snap);
// The uncached work.
data::GateMap _gates(const data::Snapshot& snap);

// The player's rows: the account's own when it has any, else user_gates.json's.
const Json& load_user(const data::Snapshot& snap);

using Store = std::function<void(const Json& rows)>;

// "I couldn't start `mission` until I finished `requires`" (a mission name), or with `whole_system`
// "its system was locked until then". `rows` are the user rows to change; `store` receives the
// complete new list. Answers `ok` true, or `ok` false with `error` (and `suggestions`).
Json report(const data::Snapshot& snap, const Json& rows, int64_t mission, const std::string& requires_name,
            bool whole_system, int64_t now, const Store& store);

// Takes back the player's own report: the system lock of `system` on `requires`, or without a
// system the gate of `mission` on `requires`. Answers `ok` true.
Json remove(const Json& rows, int64_t mission, int64_t requires_id, std::optional<int64_t> system, const Store& store);

}  // namespace quenlow::gates
