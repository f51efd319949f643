// The completion tracker: every mission sorted into what the player has done, what they can still
// get and what they most likely cannot, each with a one-line reason and, where one applies, the
// mission to do first. "100%" counts only what this account can still finish.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::data {

// A Holodeck card matched to a mission, as completion quotes it.
struct ClaimCard {
  std::optional<int64_t> level;   // the card's level, when it shows one
  std::string claim;              // the claim text
  std::string claim_with_wallet;  // the same with the "Not enough yet" note when the wallet falls short
};

// What the Holodeck tells completion. Filled by a direct call in completion_inputs(); until the
// Holodeck cards are read, no card matches and no claim currency is held.
struct CompletionInputs {
  std::unordered_map<int64_t, ClaimCard> cards;  // by mission id
  std::string holodeck_checked;                  // when the cards were seen in game; empty when never
  std::string holodeck_wallet;                   // the claim currencies held, as text
  bool holds_claim_currency = false;             // any claim currency held
};
CompletionInputs completion_inputs(const Snapshot& snap);

// `ops`, `counts` (bucket -> missions; only buckets that occur), `achievable`, `pct` and `buckets`
// ("now", "later", "needs_earlier", "unknown", "gone" -> storyline groups of rows with `reason` and
// the blocker as `first`). One result is cached under the snapshot's key. Shared and read-only.
std::shared_ptr<const Json> completion(const Snapshot& snap);
// The uncached work, over the default mission list (offsets 0 and 3).
Json _completion(const Snapshot& snap, const CompletionInputs& in);

}  // namespace quenlow::data
