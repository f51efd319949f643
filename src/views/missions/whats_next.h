// What to do next on the account: where each mission is picked up, how a mission no planet offers
// starts, the storyline around a mission, and the Missions tab's landing view built from them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "model/snapshot.h"
#include "util/json.h"
#include "views/missions/progression.h"

namespace quenlow::data {

// The planet-level start text from the mission's main pickup point (and up to two more places), or
// nothing when no planet offers the mission.
std::optional<std::string> pickup_text(const Catalog& cat, const PickupMap& points, int64_t mid);

// The storyline around a mission: `items` (`id`, `name`, `level`, `status`, `is_this`), the earlier
// completed missions left out (`earlier_done`) and `next_up` (the first item the player can act on,
// or null). Loops in the unlock graph are safe.
Json mission_chain(const Snapshot& snap, const Progression& prog, int64_t mid);

// True when the mission's level is at most the player's Ops and nothing of its storyline is done or
// in the log: a storyline that should have started by itself and never did.
bool missed_auto_start(const Snapshot& snap, int64_t mid);

// How a mission without pickup system and unlocking mission starts: in the log, an Ops-level arc
// that was missed, the community's notes on it, a long storyline, or handed out by the game.
std::string start_hint(const Snapshot& snap, int64_t mid);

// What the features that what's next quotes tell it. Each part is filled by a direct call in
// whats_next_inputs(); a feature not built yet leaves its part empty, which is its answer for
// "nothing known".
struct HolodeckCard {
  std::optional<int64_t> level;  // the card's level, when it shows one
  int64_t cost = 0;              // its price in claim currency
  bool afford = false;           // the wallet holds enough of one claim currency
  std::string how;               // the claim text with the wallet
};
struct WhatsNextInputs {
  std::unordered_map<int64_t, HolodeckCard> cards;  // Holodeck cards matched to missions, by mission id
  std::string holodeck_checked;                     // when the Holodeck cards were seen; empty when never
  std::string holodeck_wallet;                      // the claim currencies held, as text
  bool holds_claim_currency = false;                // any claim currency held (a claim without a known price)
  Json needs_earlier = Json::array();               // missions waiting on an earlier one: `id`, `first`
  std::unordered_map<int64_t, Json> choice_briefs;  // mission id -> what its story choice decides
  Json goal;                                        // the next Ops goal, or null
};
WhatsNextInputs whats_next_inputs(const Snapshot& snap);

// The Missions tab's landing view for a yellow offset: `ops`, `goal`, `missed`, `stretch`,
// `out_of_reach`, `best_warp`, `band`, `current`, `upcoming`, `holodeck`, `holodeck_checked`,
// `holodeck_wallet`, `holodeck_affordable`, `hidden_storylines`, `branches_not_taken`,
// `untracked_active`, `untracked_tutorials`. One result is cached under the snapshot's key and the
// offset. Shared and read-only.
std::shared_ptr<const Json> whats_next(const Snapshot& snap, int64_t yellow = 3);
// The uncached work.
Json _whats_next(const Snapshot& snap, const Progression& prog, const WhatsNextInputs& in, int64_t yellow);

}  // namespace quenlow::data
