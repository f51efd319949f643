// What the watcher looks at besides the account's timers. Each source is the feature that knows the
// facts; one that isn't built yet answers "nothing", which the watcher treats like a quiet account.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::watcher {

// The faction warnings now standing: objects with `faction`, `kind` ("hostile" or "drop"), `level`
// and `text`: the warnings banner's list.
Json faction_warnings(const data::Snapshot& snap);

// The active boosts: `id`, `name`, `expires` and `left` (whole seconds). Filled by the forbidden tech
// and boosts view.
Json active_boosts(const data::Snapshot& snap);

// The player's alliance event schedule with each event's next start: `name`, `remind` (minutes),
// `next`, `in_seconds` and `when`, from the schedule in the preferences.
Json alliance_events(const data::Snapshot& snap);

// Promo codes new since the last look (`code`, `note`, `expires`). Filled by the promo codes feed.
Json new_promo_codes();

// Whether the game runs. Filled by the overlay controller's game-window search.
bool game_running();

// The current problems with the game mod's set-up: `kind`, `level`, `title`, `text` and, for the
// kind "targets", `hosts`: the setup check's answer for the game folder it finds.
Json mod_problems(bool running, std::optional<std::chrono::system_clock::time_point> app_started);


}  // namespace quenlow::watcher
