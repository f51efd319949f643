// Names and labels of catalog items, with the fallbacks used when the translations lack them.
// Each lookup is over a catalog the caller holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/catalog.h"
#include "util/json.h"

namespace quenlow::data {

// The label of a system: null when the id is absent (null, missing, not a number), 0 or negative;
// otherwise `id`, `name` ("System " and the id without a name), `level`, `x`, `y` (null for a system
// that is not in the summary) and `deep_space` (false when missing).
Json system_label(const Catalog& cat, const Json& system_id);
Json system_label(const Catalog& cat, std::optional<int64_t> system_id);

// The mission's title, or "Mission " and the id.
std::string mission_name(const Catalog& cat, int64_t mission_id);

// The building's name trimmed, or "Building " and the id when missing or blank.
std::string building_name(const Catalog& cat, int64_t building_id);
// Same, for an id as found in the catalog's JSON (a number or its text).
std::string building_name(const Catalog& cat, const Json& building_id);

// Names through the item's `loca_id`, or the kind word and the id ("Resource 12").
std::string resource_name(const Catalog& cat, int64_t resource_id);
std::string officer_name(const Catalog& cat, int64_t officer_id);
std::string research_name(const Catalog& cat, int64_t research_id);
std::string ship_name(const Catalog& cat, int64_t hull_id);  // the ship summary is keyed by hull

// A number from the catalog's JSON as text: whole numbers in decimal, other numbers in their
// shortest form, text unchanged, anything else as compact JSON.
std::string value_text(const Json& value);

}  // namespace quenlow::data
