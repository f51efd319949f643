// Folding sync records into the account state: the record classes, keys and battle slimming.
// Pure functions over JSON; no locking here (callers that share a state hold the store's lock).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "util/json.h"

namespace quenlow::receiver {

// Keyed types: record type -> key fields, in order.
extern const std::map<std::string, std::vector<std::string>, std::less<>> KEYS;

// Removal types: record type -> the keyed type it deletes from and the key fields.
struct Removal {
  std::string target;
  std::vector<std::string> fields;
};
extern const std::map<std::string, Removal, std::less<>> REMOVALS;

extern const std::set<std::string, std::less<>> SINGLETONS;
extern const std::set<std::string, std::less<>> APPEND_ONLY;
inline constexpr size_t MAX_APPEND = 200;
// Every other type keeps this many of its latest records.
inline constexpr size_t MAX_OTHER = 200;
inline constexpr bool MISSION_COMPLETES_ACTIVE = true;

// How many object records of each type a list held, in order of first appearance.
using Counts = std::vector<std::pair<std::string, int64_t>>;

// The empty state: updated_at null, records and other empty.
Json empty_state();

// The record's type name: its `type` text; "unknown" when missing or null; the compact JSON text
// of any other value (so `5` and "5" share a name, which no real record relies on).
std::string type_of(const Json& record);

// The record key: each key field's value as text, joined with ":". Text is taken as is, whole
// numbers in decimal; any other value (float, bool, object, array) as its compact JSON text,
// which is stable across runs. Nothing when a field is missing or null.
std::optional<std::string> key_of(const Json& record, const std::vector<std::string>& fields);

// Drops the full fleet snapshots from a battle record's journal, in place.
void slim_battle(Json& record);
Json slim_battle(Json record, std::nullptr_t);  // copying form

// Slims and marks (`_slim` = 1) every element of a stored append-only list that lacks a true `_slim`;
// battle records are slimmed, other types only marked. Gives whether anything changed.
bool convert_unslimmed(const std::string& type, Json& list);

// Lookup index over records[type]: key -> position in the ordered object. Kept beside a large
// in-memory state because the ordered object's own lookup is a linear scan.
class KeyIndex {
 public:
  // Position of `key` in `object`, building the type's index on first use.
  std::optional<size_t> find(const std::string& type, const Json& object, const std::string& key);
  void added(const std::string& type, const std::string& key, size_t position);
  void erased(const std::string& type);  // positions shift: rebuild on next use
  void clear() { by_type_.clear(); }

 private:
  std::unordered_map<std::string, std::unordered_map<std::string, size_t>> by_type_;
};

// What a merge touched, for callers that re-serialise only what changed.
struct MergeTrace {
  std::set<std::string> changed;  // types whose stored data changed
  // Keyed type -> keys stored or deleted, in the batch's order (a key may appear more than once).
  std::unordered_map<std::string, std::vector<std::string>> keys;
  // Array types in `other` -> how many elements were appended at the end.
  std::unordered_map<std::string, size_t> appended;
  // Array types whose older elements were rewritten too (old battle records slimmed).
  std::set<std::string> rewritten;
};

// Folds `records` into `state` in place. `changed` (optional) collects the types whose stored data
// really changed. Returns the counts of object records per type.
Counts merge(Json& state, const Json& records, std::set<std::string>* changed = nullptr);
Counts merge(Json& state, const Json& records, MergeTrace& trace, KeyIndex* index);
// The same, moving the records into the state; `records` is left in a valid but unspecified state.
Counts merge(Json& state, Json&& records, MergeTrace& trace, KeyIndex* index);

// The records of a posted body: an array as is, any other value as a one-element list.
Json as_records(Json payload);

// Whole-value JSON equality with objects compared as unordered (as JSON defines them).
bool same_json(const Json& a, const Json& b);

// "resource=3, officer=2"; "no records" when empty.
std::string render_counts(const Counts& counts);

}  // namespace quenlow::receiver
