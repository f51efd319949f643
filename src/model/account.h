// The synced account state as the snapshots read it, and small helpers over the state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "util/json.h"

namespace quenlow::data {

// A state object together with its identity: a number that differs from every earlier state
// object's in this process, even when the content is the same.
struct StateRef {
  std::shared_ptr<const Json> json;
  uint64_t identity = 0;
};

// The account state. Read-only and shared by every request.
class State {
 public:
  // The cached copy of state.json, re-read when the file's modification time or size changed (a
  // missing file gives the empty state). An unchanged file gives the same object. Throws when
  // state.json can't be parsed.
  static std::shared_ptr<const Json> get();
  // The same, with the object's identity (for cache keys).
  static StateRef current();
};

// The `updated_at` of State::get(), or null.
Json synced_at();

// A number no state, history or gates object of this process had before (for cache keys).
uint64_t new_identity();

// The whole numbers found in `field` of every stored record of `type` (e.g. the completed
// missions: "mission", "mid").
std::unordered_set<int64_t> _ids(const Json& state, std::string_view type, std::string_view field);

// Calls `visit` with every record of one type that is an object, in stored order.
template <typename F>
void each_record(const Json& state, const char* type, F&& visit) {
  const Json& records = json::field(json::field(state, "records"), type);
  if (!records.is_object()) return;
  for (const auto& [key, record] : records.items())
    if (record.is_object()) visit(record);
}

// The player's Operations level: the profile's level when set and not 0, else the level of
// the stored `module` record "0" (building 0 is Operations) when set and not 0, else 1.
int64_t ops_level(const Json& state);

// A file's modification time as a number for comparisons (nanoseconds on its clock); 0 when missing.
int64_t file_mtime(const std::filesystem::path& path);

}  // namespace quenlow::data
