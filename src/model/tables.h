// The small shared tables of game codes that many views use. The ids are the game's own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quenlow::data {

// A short table that keeps its listed order and answers lookups by key. The tables hold a
// handful of rows each, so a linear search beats any hashing.
template <typename K, typename V>
class CodeTable {
 public:
  using Entry = std::pair<K, V>;
  CodeTable(std::initializer_list<Entry> rows) : rows_(rows) {}

  const V* find(const K& key) const {
    for (const auto& row : rows_)
      if (row.first == key) return &row.second;
    return nullptr;
  }
  bool contains(const K& key) const { return find(key) != nullptr; }
  // The value for `key`, or `fallback` when the table lacks it.
  V get(const K& key, V fallback) const {
    const V* v = find(key);
    return v ? *v : fallback;
  }
  size_t size() const { return rows_.size(); }
  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }

 private:
  std::vector<Entry> rows_;
};

// Faction id to name.
extern const CodeTable<int64_t, std::string_view> FACTIONS;

// The reward type whose `resource_id` is a mission that the reward unlocks.
inline constexpr int64_t REWARD_UNLOCKS_MISSION = 5;

// The `job_type` of a timer record.
extern const CodeTable<int64_t, std::string_view> JOB_TYPES;

// The resources shown first, in this order.
extern const std::vector<std::string_view> KEY_RESOURCES;

// Mission task `type` to its short description.
extern const CodeTable<int64_t, std::string_view> TASK_KINDS;

// Building `section` to its group.
extern const CodeTable<int64_t, std::string_view> SECTIONS;

// Research tree type.
extern const CodeTable<int64_t, std::string_view> TREE_TYPES;

// Research tree weight.
extern const CodeTable<std::string_view, int> PRIORITY_TREES;

extern const CodeTable<int64_t, std::string_view> OFFICER_CLASS;
extern const CodeTable<int64_t, std::string_view> RARITY;
extern const CodeTable<int64_t, std::string_view> HULL_TYPES;

// The order of the main factions.
extern const std::vector<std::string_view> FACTION_ORDER;

// Activity name to the words that mark an officer ability as useful for it, in this order.
extern const CodeTable<std::string_view, std::vector<std::string_view>> ACTIVITIES;

}  // namespace quenlow::data
