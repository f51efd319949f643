// Officers: every catalog officer with the account's rank, level and shards, its three abilities filled in
// at that rank, the nickname its texts use, the missions that give its shards and what the next promotion
// needs; around them the counts, suggestions per activity, the community crews and a plan for the faction
// credits that promotions use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/catalog.h"
#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::data {

// Well-known crews the community runs, with the officers as the catalog names them.
struct CommunityCrew {
  std::string_view name;
  std::string_view activity;  // an ACTIVITIES name
  std::vector<std::string_view> officers;
};
extern const std::vector<CommunityCrew> COMMUNITY_CREWS;

// Officer id -> its parsed detail file (`ranks`, the abilities, ...).
using OfficerDetails = std::unordered_map<int64_t, Json>;
// The texts of one ability by text key ("officer_ability_name", "officer_ability_desc", ...).
using AbilityText = std::unordered_map<std::string, std::string>;
// Ability `loca_id` text -> its texts.
using AbilityTexts = std::unordered_map<std::string, AbilityText>;
// Officer name -> the list of places its shards come from, as the file gives it.
using ShardSources = std::unordered_map<std::string, Json>;

// Every `*.json` of the catalog's `officer` folder, keyed by each file's own `id`. Read once per
// catalog; a missing folder gives none. Throws, naming the file, when one can't be read or isn't JSON
// (the request fails and the next one reads the folder again).
std::shared_ptr<const OfficerDetails> _officer_details(const Catalog& cat);

// translations/officer_buffs.json by id and key, the first non-empty text winning. Read once per
// catalog; a missing file gives none, a broken one throws.
std::shared_ptr<const AbilityTexts> _officer_ability_text(const Catalog& cat);

// The app folder's dashboard/shard_sources.json without its "_" comment keys; empty when the file is
// missing, unreadable or not a JSON object. Read once, and again after a catalog reload.
std::shared_ptr<const ShardSources> _shard_sources(const Catalog& cat);

// A formatted ability (`name`, `text`) or null for a null ability: the captain ability takes its first
// value, the others the value at `rank` (clamped to the list). `texts` may be null (no texts).
Json _fmt_ability(const Json& ability, const AbilityText* texts, int64_t rank, bool captain);

// The nickname the ability texts (captain, officer, below decks; nulls skipped) use for the officer, or
// null when they use none that is more than a word of `name`.
Json officer_aka(std::string_view name, const std::vector<const AbilityText*>& abilities);

// The promotion credit plan over the sorted officer rows (see officers()).
Json promo_credits(const Json& rows, const OfficerDetails& details, const std::unordered_map<int64_t, double>& amounts,
                   const Catalog& cat, const ShardSources& sources);

// The view: `officers`, `counts`, `suggestions`, `crews`, `credits`. Cached under the snapshot's key;
// shared and read-only.
std::shared_ptr<const Json> officers(const Snapshot& snap);
// The uncached work.
Json _officers(const Snapshot& snap);

namespace officer_detail {

// Suggestions per activity and the crews, over the sorted rows (officer_plan.cpp).
Json suggestions(const Json& rows);
Json crews(const Json& rows);

}  // namespace officer_detail

}  // namespace quenlow::data
